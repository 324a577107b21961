/*
 * Turns the XML of a worksheet part and of the shared strings into sheet data in one forward pass.
 * Cells, columns and merges are parsed into structures; most other elements are kept as raw XML,
 * sorted by where they stand relative to the cell data and the merges, so that they can be written
 * back in order. Each branch consumes its element by text, raw, skip or a loop over its children
 * before the scanner moves on. Shared formulas are resolved during the pass, which works only when
 * the defining cell comes before the cells that refer to it.
 */
#include "workbook/SheetReader.h"

#include "workbook/FormulaReferences.h"
#include "workbook/XmlScanner.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

namespace kl {

namespace {

// Children of <worksheet> that stand between sheetData and mergeCells.
bool precedesMerges(QStringView name)
{
    static const QSet<QString> names = {
        QStringLiteral("sheetCalcPr"),     QStringLiteral("sheetProtection"),
        QStringLiteral("protectedRanges"), QStringLiteral("scenarios"),
        QStringLiteral("autoFilter"),      QStringLiteral("sortState"),
        QStringLiteral("dataConsolidate"), QStringLiteral("customSheetViews")};
    return names.contains(name.toString());
}

// "B12" -> row 12, column 2; false for anything else.
bool splitReference(QStringView ref, int& row, int& column)
{
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter())
        ++i;
    column = columnNumber(ref.left(i).toString());
    bool ok = false;
    row = ref.mid(i).toInt(&ok);
    return ok && column > 0 && row > 0;
}

// The defining formula of a shared group, without its equals sign, and the cell it stands in. The
// other cells of the group shift its references by their distance from that cell.
struct SharedFormula {
    QString text;
    int row = 0;
    int column = 0;
};

// The texts of <t> in an <si> or <is>, runs joined, phonetic hints left out.
QString readRichText(XmlScanner& x)
{
    QString text;
    while (x.nextChild()) {
        if (x.name() == u"t") {
            text += x.text();
        } else if (x.name() == u"r") {
            // A run's formatting is dropped; only its text is kept.
            while (x.nextChild()) {
                if (x.name() == u"t")
                    text += x.text();
                else
                    x.skip();
            }
        } else {
            x.skip();
        }
    }
    return decodedOoxmlText(text);
}

// Gathers value, formula and inline text first and settles the kind afterwards: a non-empty
// formula wins over the cached value beside it, and otherwise the type attribute decides. A cell
// with nothing usable still gets its entry and style, but no kind is set.
void readCell(XmlScanner& x, int row, int column, const QStringList& sharedStrings,
              QHash<QString, SharedFormula>& shared, Worksheet::Data& sheet)
{
    // Read before the loop, because in it attribute() refers to the child element.
    const QString type = x.attribute(u"t");
    const QString styleText = x.attribute(u"s");
    QString value;
    QString formula;
    bool hasFormula = false;
    QString inlineText;
    bool hasInline = false;
    while (x.nextChild()) {
        const QStringView n = x.name();
        if (n == u"v") {
            value = x.text();
        } else if (n == u"f") {
            const QString si = x.attribute(u"si");
            const bool isShared = x.attribute(u"t") == u"shared";
            formula = decodedOoxmlText(x.text());
            hasFormula = true;
            // The defining cell carries the text, the others only the group's number. With A2*2
            // defined in B2, the cell B5 is 3 rows and 0 columns away and gets A5*2. When the
            // group is unknown, hasFormula goes back to false and the cached value is used
            // instead.
            if (isShared && !formula.isEmpty()) {
                shared.insert(si, {formula, row, column});
            } else if (isShared) {
                const auto it = shared.constFind(si);
                if (it == shared.constEnd())
                    hasFormula = false;
                else
                    formula =
                        formulaMoved(u'=' + it->text, row - it->row, column - it->column).mid(1);
            }
        } else if (n == u"is") {
            inlineText = readRichText(x);
            hasInline = true;
        } else {
            x.skip();
        }
    }
    const uint32_t style = styleText.toUInt();
    Cell& cell = sheet.touch(row, column);
    // An index outside the style table falls back to 0, and so does text that is no number, which
    // toUInt turns into 0.
    cell.style = style < sheet.styles.size() ? style : 0;
    if (hasFormula && !formula.isEmpty()) {
        cell.kind = CellKind::Formula;
        cell.text = sheet.internString(u'=' + formula);
        ++sheet.formulaCount;
    } else if (type == u"s") {
        const qsizetype index = value.toLongLong();
        // An index past the table leaves the cell without a kind instead of failing the whole
        // sheet.
        if (index >= 0 && index < sharedStrings.size()) {
            cell.kind = CellKind::Text;
            cell.text = sheet.internString(sharedStrings[index]);
        }
    } else if (type == u"inlineStr" || hasInline) {
        cell.kind = CellKind::Text;
        cell.text = sheet.internString(inlineText);
    } else if (type == u"str") {
        cell.kind = CellKind::Text;
        cell.text = sheet.internString(decodedOoxmlText(value));
    } else if (type == u"b") {
        if (!value.isEmpty()) {
            cell.kind = CellKind::Boolean;
            cell.number = value.toDouble();
        }
    } else if (type == u"d") {
        // An ISO date, as some writers store dates: the serial of that day.
        const QDateTime date = QDateTime::fromString(value, Qt::ISODate);
        if (date.isValid()) {
            cell.kind = CellKind::Number;
            // Days are counted from 30 December 1899 and the time is added as a fraction of a day:
            // 2024-01-01T12:00:00 gives 45292 + 0.5.
            cell.number = static_cast<double>(QDate(1899, 12, 30).daysTo(date.date())) +
                          date.time().msecsSinceStartOfDay() / 86400000.0;
        }
    } else if (type != u"e" && !value.isEmpty()) {
        bool ok = false;
        const double number = value.toDouble(&ok);
        if (ok) {
            cell.kind = CellKind::Number;
            cell.number = number;
        }
    }
}

void readSheetData(XmlScanner& x, const QStringList& sharedStrings, Worksheet::Data& sheet)
{
    // One table for the whole sheet, since a shared formula can reach over many rows.
    QHash<QString, SharedFormula> shared;
    int rowNumber = 0;
    while (x.nextChild()) {
        if (x.name() != u"row") {
            x.skip();
            continue;
        }
        const QString r = x.attribute(u"r");
        // A row without a number follows the one before it, so 8 comes after 7. Text that is no
        // number gives 0 and is dropped by the range check.
        rowNumber = r.isEmpty() ? rowNumber + 1 : r.toInt();
        if (rowNumber < 1 || rowNumber > xl::kMaxRows) {
            x.skip();
            continue;
        }
        // Even a row element without cells gets an entry, which keeps its height and hidden flag.
        Row& row = sheet.rows[rowNumber];
        row.customHeight =
            x.attribute(u"customHeight") == u"1" || x.attribute(u"customHeight") == u"true";
        // Only a height set by hand is taken over; the writer works out the others afresh.
        if (row.customHeight)
            row.height = x.attribute(u"ht").toDouble();
        row.hidden = x.attribute(u"hidden") == u"1" || x.attribute(u"hidden") == u"true";
        int column = 0;
        while (x.nextChild()) {
            if (x.name() != u"c") {
                x.skip();
                continue;
            }
            int cellRow = rowNumber;
            // A cell without a reference takes the column after the previous cell, so D follows C.
            const QString ref = x.attribute(u"r");
            if (ref.isEmpty() || !splitReference(ref, cellRow, column))
                ++column;
            // A reference that names another row than the enclosing one drops the cell rather than
            // placing it elsewhere.
            if (column < 1 || column > xl::kMaxColumns || cellRow != rowNumber) {
                x.skip();
                continue;
            }
            readCell(x, rowNumber, column, sharedStrings, shared, sheet);
        }
    }
}

} // namespace

// Cells refer to a string by its position, so even an empty <si> adds an entry. When the scanner
// fails, ok is false and the strings read up to then are still returned.
QStringList readSharedStrings(const QString& xml, bool& ok)
{
    XmlScanner x(xml);
    QStringList strings;
    if (x.nextChild()) {
        while (x.nextChild()) {
            if (x.name() == u"si")
                strings << readRichText(x);
            else
                x.skip();
        }
    }
    ok = !x.failed();
    return strings;
}

// A failure in the middle of the XML shows only at the end, so sheet may already be partly filled
// when this returns false.
bool readSheet(const QString& sheetXml, const QStringList& sharedStrings, Worksheet::Data& sheet)
{
    XmlScanner x(sheetXml);
    if (!x.nextChild() || x.name() != u"worksheet")
        return false;
    // The raw fragments kept below may use prefixes declared on the root, so its attributes have
    // to go along with them.
    sheet.rootNamespaces = x.rootAttributes();
    bool afterData = false;
    bool afterMerges = false;
    while (x.nextChild()) {
        const QStringView n = x.name();
        if (n == u"sheetPr") {
            sheet.xmlBeforeDimension += x.raw();
        } else if (n == u"dimension") {
            // Not kept, since the writer derives the dimension from the cells.
            x.skip();
        } else if (n == u"sheetViews") { // NOLINT(bugprone-branch-clone)
            // Before the columns even where a writer put them after the data.
            sheet.xmlBeforeColumns += x.raw();
        } else if (n == u"sheetFormatPr") {
            // The defaults are read for use elsewhere, while the element itself is kept raw and
            // written back that way.
            const QString width = x.attribute(u"defaultColWidth");
            if (!width.isEmpty())
                sheet.defaultColumnWidth = width.toDouble();
            const double height = x.attribute(u"defaultRowHeight").toDouble();
            if (height > 0)
                sheet.defaultRowHeight = height;
            sheet.xmlBeforeColumns += x.raw();
        } else if (n == u"cols") {
            while (x.nextChild()) {
                ColumnSpec spec;
                // Both ends are forced into the sheet and into order: a missing min becomes 1, and
                // min 5 with max 3 becomes 5 to 5.
                spec.first = std::clamp(x.attribute(u"min").toInt(), 1, xl::kMaxColumns);
                spec.last = std::clamp(x.attribute(u"max").toInt(), spec.first, xl::kMaxColumns);
                spec.width = x.attribute(u"width").toDouble();
                spec.customWidth =
                    x.attribute(u"customWidth") == u"1" || x.attribute(u"customWidth") == u"true";
                spec.hidden = x.attribute(u"hidden") == u"1" || x.attribute(u"hidden") == u"true";
                const uint32_t style = x.attribute(u"style").toUInt();
                spec.style = style < sheet.styles.size() ? style : 0;
                // Keeps the columns ascending and free of overlap. After a spec for 2 to 5, one
                // that starts at 4 is dropped whole, not trimmed.
                if (sheet.columns.empty() || sheet.columns.back().last < spec.first)
                    sheet.columns.push_back(spec);
                x.skip();
            }
        } else if (n == u"sheetData") {
            readSheetData(x, sharedStrings, sheet);
            afterData = true;
        } else if (n == u"mergeCells") {
            while (x.nextChild()) {
                try {
                    const CellRange range = CellRange::parse(x.attribute(u"ref"));
                    // A merge of a single cell joins nothing and is not stored.
                    if (!(range.firstRow == range.lastRow && range.firstColumn == range.lastColumn))
                        sheet.merges.add(range);
                } catch (const std::exception&) {
                    // A merge the format cannot address is dropped, as a
                    // spreadsheet would not show it either.
                }
                x.skip();
            }
            afterMerges = true;
        } else if (!afterData) {
            sheet.xmlBeforeColumns += x.raw();
        } else if (!afterMerges && precedesMerges(n)) {
            // The writer puts <mergeCells> between these two fragments. Without this case an
            // autoFilter in the file would come out behind the merges, against the order the
            // schema fixes.
            sheet.xmlBeforeMerges += x.raw();
        } else {
            sheet.xmlAfterMerges += x.raw();
        }
    }
    return !x.failed();
}

} // namespace kl
