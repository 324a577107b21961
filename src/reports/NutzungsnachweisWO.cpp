/*
 * Fills the location sheet: heading and print date, then one body row per result row from row 14
 * down, a sum row and the frame. The old body is cleared before the first row is written, and the
 * row at which the loop stops becomes the sum row, on which the formulas and the frame depend.
 */
#include "database/Database.h"
#include "reports/NutzungsnachweisBatchedRows.h"
#include "reports/NutzungsnachweisSheet.h"
#include "reports/NutzungsnachweisStatements.h"
#include "reports/UsageProofsAhead.h"
#include "reports/Writers.h"
#include "workbook/Worksheet.h"

namespace kl {

namespace {
constexpr int kPrintDateColumn = 7; // G6
} // namespace

void NutzungsnachweisWO_Erstellen(ReportContext& context, const QStringList& listNumbers)
{
    using namespace nutzungsnachweis;
    Worksheet& sheet = context.sheet;

    writeListHeading(sheet, listNumbers);
    writePrintDate(sheet, kPrintDateColumn, context.today);
    clearBody(sheet);

    // Only Exact runs the single statement. Otherwise the rows come from the statements started
    // ahead, or are read in batches on the spot when there are none.
    RowSet rows =
        context.statements == StatementSource::Exact
            ? context.database.execute(nutzungsnachweisWOStatement(context.listType, listNumbers))
        : context.usageProofs
            ? context.usageProofs->locationRows(context.database, context.listType, listNumbers)
            : batchedLocationRows(context.database, context.listType, listNumbers);
    static const LocationLevels levelNames = {QStringLiteral("wo1"), QStringLiteral("wo2"),
                                              QStringLiteral("wo3"), QStringLiteral("wo4"),
                                              QStringLiteral("wo5"), QStringLiteral("wo6")};
    int row = kFirstBodyRow;
    for (; !rows.eof(); rows.moveNext(), ++row) {
        LocationLevels levels;
        for (std::size_t i = 0; i < levels.size(); ++i)
            levels[i] = rows.field(levelNames[i]).toString();
        sheet.setValue(row, 1, locationText(levels));
        writeVolumes(sheet, row, rows);
    }
    // Three result rows fill 14 to 16 and give sum row 17; an empty result gives 14, so the sum
    // row takes the place of the first body row.
    const int sumRow = row;
    const int resultRows = sumRow - kFirstBodyRow;
    writeSumRow(sheet, sumRow);
    rows.close();

    // A single location gets no line between it and the sum row.
    writeFrame(sheet, sumRow, resultRows != 1);
}

} // namespace kl
