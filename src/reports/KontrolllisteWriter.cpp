/*
 * Builds the whole sheet: clears what an earlier report left, then stacks one block per list
 * number with client, heading, lot rows and totals. Lists are read in chunks that grow while
 * earlier ones are written, and each block starts from the row offset that the one before it left.
 * The block's rows are counted from that offset and go through checkedRow, so a report that is too
 * long ends in a WorkbookError.
 */
#include "reports/KontrolllisteSteps.h"
#include "reports/ListSet.h"
#include "reports/Writers.h"
#include "workbook/WorkbookError.h"
#include "workbook/Worksheet.h"

#include <algorithm>

namespace kl {

namespace {

constexpr int kFirstDataRow = 9;
constexpr qsizetype kFirstListsPerRead = 64;
constexpr int kTemplateDataEnd = 800;

void resetSheet(Worksheet& sheet)
{
    sheet.merge(CellRange::parse(QStringLiteral("A1:F1")));
    const CellRange dataArea = CellRange::parse(QStringLiteral("A9:T800"));
    // The loop relies on Excel's border indexes being consecutive, from the left edge (7) to the
    // inside horizontals (12).
    for (int index = xl::xlEdgeLeft; index <= xl::xlInsideHorizontal; ++index)
        sheet.setBorderLineStyle(dataArea, index, xl::xlNone);
    // Every used row below the headings goes, so that nothing of an earlier,
    // longer report remains under the new blocks.
    sheet.deleteRows(kFirstDataRow, std::max(kTemplateDataEnd, sheet.lastUsedRow()));
}

void writeListHeader(KontrolllisteBlock& block)
{
    Worksheet& sheet = block.context.sheet;
    const int r = checkedRow(block.rowOffset + 5);
    const CellRange header = rowRange(r, 1, 5);
    sheet.merge(header);
    sheet.setNumberFormat(header, QStringLiteral("0"));
    sheet.setFontBold(header, true);
    sheet.setFontSize(header, 10);
    // The heading shows the number as the sheet always has, without its
    // apostrophes; the queries use the number itself.
    sheet.setValue(r, 1,
                   QStringLiteral("HAB: ") + QString(block.listNumber).remove(QLatin1Char('\'')));
}

void writeClient(KontrolllisteBlock& block, const KontrolllisteClient& client)
{
    Worksheet& sheet = block.context.sheet;
    const int nameRow = checkedRow(block.rowOffset + 2);
    const CellRange name = rowRange(nameRow, 1, 9);
    sheet.merge(name);
    sheet.setFontBold(name, true);
    sheet.setFontName(name, QStringLiteral("Arial"));
    sheet.setFontSize(name, 14);
    sheet.setValue(nameRow, 1, client.name);

    // The line spans A to T, wider than the merged name, and keeps only its top border, which sets
    // the block off from the one above.
    const CellRange line = rowRange(nameRow, 1, 20);
    sheet.setBorderLineStyle(line, xl::xlEdgeLeft, xl::xlNone);
    sheet.setBorderLineStyle(line, xl::xlEdgeTop, xl::xlContinuous);
    sheet.setBorderColorIndex(line, xl::xlEdgeTop, xl::xlColorIndexAutomatic);
    sheet.setBorderWeight(line, xl::xlEdgeTop, xl::xlMedium);
    for (int index :
         {xl::xlEdgeBottom, xl::xlEdgeRight, xl::xlInsideVertical, xl::xlInsideHorizontal})
        sheet.setBorderLineStyle(line, index, xl::xlNone);

    const int addressRow = checkedRow(block.rowOffset + 3);
    sheet.merge(rowRange(addressRow, 1, 5));
    sheet.setValue(addressRow, 1, client.address);
}

void writeList(KontrolllisteBlock& block, KontrolllisteSource& source, qsizetype list)
{
    ReportContext& context = block.context;
    Worksheet& sheet = context.sheet;
    context.status(QStringLiteral("Erstelle ") + block.listNumber);

    writeListHeader(block);
    // The first list has offset 0 and uses the column headings already in rows 7 and 8; each later
    // block gets a copy of them.
    if (block.rowOffset > 1) {
        const int r = checkedRow(block.rowOffset + 7);
        checkedRow(r + 1);
        sheet.copyRows(7, 8, r);
    }
    sheet.setValue(1, 20, printDateText(context.today));
    writeClient(block, source.client(list));

    for (KontrolllisteLot& lot : source.lots(list)) {
        // Offset 0 puts the first lot in row 9. The row is checked before the source completes the
        // lot, so an overflow stops the run ahead of that work.
        const int r = checkedRow(block.rowOffset + 9);
        source.complete(list, lot);
        writeLotHead(block, lot, r);
        writeVolumes(block, lot, r);
        writeParties(block, lot, r);
        ++block.rowOffset;
    }
    writeTotals(block);
    // With three lots from offset 0, the lots fill rows 9 to 11 and the totals rows 13 to 16; the
    // offset becomes 15, and the next client name goes to row 17.
    block.rowOffset += 12;
}

} // namespace

int checkedRow(int row)
{
    if (row > xl::kMaxRows)
        throw WorkbookError(QStringLiteral("Die Kontrollliste reicht über die letzte Zeile des "
                                           "Tabellenblatts (%1) hinaus.")
                                .arg(xl::kMaxRows));
    return row;
}

CellRange rowRange(int row, int firstColumn, int lastColumn)
{
    return {row, firstColumn, row, lastColumn};
}

void Kontrollliste_Erstellen(ReportContext& context, const QStringList& listNumbers)
{
    const std::unique_ptr<KontrolllisteSource> source =
        context.statements == StatementSource::Exact
            ? exactKontrolllisteSource(context.database, context.listType)
            : batchedKontrolllisteSource(context.database, context.listType);
    writeKontrollliste(context, listNumbers, *source);
}

void writeKontrollliste(ReportContext& context, const QStringList& listNumbers,
                        KontrolllisteSource& source)
{
    resetSheet(context.sheet);
    int rowOffset = 0;
    // The first chunk is small, so that writing begins soon; each next one
    // twice the last, up to the source's own, reads while the last is
    // written.
    const qsizetype largest = source.listsPerRead();
    qsizetype chunk = std::min<qsizetype>(kFirstListsPerRead, largest);
    for (qsizetype first = 0; first < listNumbers.size(); first += chunk) {
        // With 300 lists and a source limit of 256, the chunks start at 0, 64 and 192 and hold 64,
        // 128 and 108 lists.
        chunk = first == 0 ? chunk : std::min(2 * chunk, largest);
        const QStringList lists = listNumbers.mid(first, chunk);
        source.readAhead(lists);
        // The size passed here must follow the same rule as the chunk of the next pass, or the
        // lists read ahead would not be the ones asked for next.
        if (first + chunk < listNumbers.size())
            source.readNext(listNumbers.mid(first + chunk, std::min(2 * chunk, largest)));
        // The source is given a list's position in the current chunk, not in the whole selection.
        for (qsizetype list = 0; list < lists.size(); ++list) {
            // The totals and the average start from 0 for every list.
            KontrolllisteBlock block{context, lists.at(list), rowOffset};
            writeList(block, source, list);
            rowOffset = block.rowOffset;
        }
    }
    context.sheet.autoFitColumns();
}

} // namespace kl
