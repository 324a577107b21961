/*
 * Fills the parts of a usage-proof sheet that do not depend on how its rows are grouped: heading,
 * volume columns, sum row and frame, plus the text of a forest location. The functions keep no
 * state; the caller carries the row numbers from one to the next. Clearing comes before any body
 * row is written, and the sum row needs the data rows to stand without a gap from kFirstBodyRow to
 * just above it.
 */
#include "reports/NutzungsnachweisSheet.h"

#include "database/RowSet.h"
#include "reports/ListSet.h"
#include "workbook/Worksheet.h"

#include <algorithm>

namespace kl::nutzungsnachweis {

namespace {

constexpr int kHeadingTopRow = 12;
constexpr int kClearedThroughRow = 800;
constexpr int kLastClearedColumn = 18; // R
constexpr int kFirstVolumeColumn = 2;  // B
constexpr int kLastVolumeColumn = 6;   // F
const QString kVolumeFormat = QStringLiteral("0.000");

} // namespace

// Counts the characters to chop from the joined text, one per slash left over: with the third
// level first empty, "a/b////" loses 4 and becomes "a/b".
int locationCutCount(const LocationLevels& levels)
{
    // Only the first empty level decides; wo1 and wo2 cut alike.
    static constexpr std::array<int, 6> cutForEmptyLevel = {5, 5, 4, 3, 2, 1};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].isEmpty())
            return cutForEmptyLevel[i];
    }
    return 0;
}

QString locationText(const LocationLevels& levels)
{
    QString text = levels[0];
    for (std::size_t i = 1; i < levels.size(); ++i)
        text += QLatin1Char('/') + levels[i];
    text.chop(locationCutCount(levels));
    return text;
}

void writeListHeading(Worksheet& sheet, const QStringList& listNumbers)
{
    sheet.setValue(8, 1, QStringLiteral("HAB: ") + listNumbersForHeading(listNumbers));
    sheet.setNumberFormat(CellRange::cell(8, 1), QStringLiteral("0"));
}

void writePrintDate(Worksheet& sheet, int column, const QDate& today)
{
    sheet.setValue(6, column, printDateText(today));
}

void clearBody(Worksheet& sheet)
{
    // A longer earlier run may have written past row 800; its rows go too.
    const int lastRow = std::max(kClearedThroughRow, sheet.lastUsedRow());
    const CellRange body{kFirstBodyRow, 1, lastRow, kLastClearedColumn};
    // Runs through the four edges and both inside lines, while the range still covers the rows
    // about to be deleted.
    for (int index = xl::xlEdgeLeft; index <= xl::xlInsideHorizontal; ++index)
        sheet.setBorderLineStyle(body, index, xl::xlNone);
    sheet.deleteRows(kFirstBodyRow, lastRow);
}

void writeVolumes(Worksheet& sheet, int row, const RowSet& rows)
{
    // The order fixes the columns, planm in B through flaeche in F, and must match the headings
    // and the sums.
    static const std::array<QString, 5> fields = {QStringLiteral("planm"), QStringLiteral("ze"),
                                                  QStringLiteral("nh"), QStringLiteral("gesamt"),
                                                  QStringLiteral("flaeche")};
    int column = kFirstVolumeColumn;
    for (const QString& field : fields) {
        sheet.setNumberFormat(CellRange::cell(row, column), kVolumeFormat);
        sheet.setValue(row, column, rows.field(field));
        ++column;
    }
}

void writeSumRow(Worksheet& sheet, int sumRow)
{
    for (int column = kFirstVolumeColumn; column <= kLastVolumeColumn; ++column)
        sheet.setNumberFormat(CellRange::cell(sumRow, column), kVolumeFormat);
    sheet.setValue(sumRow, 1, QStringLiteral("Summe"));
    const bool hasDataRows = sumRow > kFirstBodyRow;
    for (int column = kFirstVolumeColumn; column <= kLastVolumeColumn; ++column) {
        // Without data rows the range would end above its start and take in the sum cell itself, a
        // circular reference.
        if (!hasDataRows) {
            sheet.setValue(sumRow, column, 0.0);
            continue;
        }
        const QString letter = columnName(column);
        sheet.setFormula(
            sumRow, column,
            QStringLiteral("=SUM(%1%2:%1%3)").arg(letter).arg(kFirstBodyRow).arg(sumRow - 1));
    }
}

void writeFrame(Worksheet& sheet, int sumRow, bool insideHorizontal)
{
    const CellRange frame{kHeadingTopRow, 1, sumRow, kLastVolumeColumn};
    // xlInsideHorizontal is the last index, so stopping one earlier drops just the lines between
    // rows.
    const int lastIndex = insideHorizontal ? xl::xlInsideHorizontal : xl::xlInsideVertical;
    for (int index = xl::xlEdgeLeft; index <= lastIndex; ++index)
        sheet.setBorder(frame, index, {xl::xlContinuous, xl::xlThin, 0});
}

} // namespace kl::nutzungsnachweis
