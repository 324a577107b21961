/*
 * Closes a list block with the sums that the lot steps gathered in KontrolllisteBlock. It reads
 * the row cursor but leaves moving it to writeList, so it must run after the list's last lot.
 */
#include "reports/KontrolllisteSteps.h"
#include "workbook/Worksheet.h"

namespace kl {

void writeTotals(KontrolllisteBlock& block)
{
    Worksheet& sheet = block.context.sheet;
    const int t1 = block.rowOffset + 10;
    // Checking the last of the four rows first keeps a half-written total block off the sheet.
    checkedRow(t1 + 3);
    sheet.merge(rowRange(t1, 3, 5));

    const struct {
        double total;
        const char* label;
    } rows[] = {
        {block.sumFmoR, "FmoR"},
        {block.sumRm, "RM"},
        {block.sum100Stk, "100Stk"},
        {block.sumAtro, "Atro"},
    };
    int row = t1;
    for (const auto& total : rows) {
        sheet.setNumberFormat(CellRange::cell(row, 6), QStringLiteral("0.000"));
        sheet.setValue(row, 6, total.total);
        sheet.setValue(row, 7, QString::fromLatin1(total.label));
        sheet.setValue(row, 3, QStringLiteral("Summe "));
        ++row;
    }
    sheet.setValue(t1, 8, QStringLiteral("Summe Kubatur"));
    sheet.setNumberFormat(CellRange::cell(t1 + 1, 8), QStringLiteral("0.000"));
    sheet.setValue(t1 + 1, 8, block.sumKubatur);
}

} // namespace kl
