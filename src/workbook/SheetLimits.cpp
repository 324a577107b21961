/*
 * Checks 1-based row and column numbers against the format's limits and throws a WorkbookError at
 * the first violation, with ranges checked by way of their two corner cells.
 */
#include "workbook/SheetLimits.h"

#include "workbook/ExcelConstants.h"
#include "workbook/WorkbookError.h"

namespace kl {

void checkRow(int row)
{
    if (row > xl::kMaxRows)
        throw WorkbookError(
            QStringLiteral("Zeile %1 liegt jenseits der letzten Zeile des Formats (%2).")
                .arg(row)
                .arg(xl::kMaxRows));
    if (row < 1)
        throw WorkbookError(QStringLiteral("Zeile %1 ist keine gültige Zeilennummer.").arg(row));
}

void checkColumn(int column)
{
    if (column > xl::kMaxColumns)
        throw WorkbookError(
            QStringLiteral("Spalte %1 liegt jenseits der letzten Spalte des Formats (%2).")
                .arg(column)
                .arg(xl::kMaxColumns));
    if (column < 1)
        throw WorkbookError(
            QStringLiteral("Spalte %1 ist keine gültige Spaltennummer.").arg(column));
}

// The row comes first, so a cell with both numbers out of range is reported by its row.
void checkCell(int row, int column)
{
    checkRow(row);
    checkColumn(column);
}

void checkRange(const CellRange& range)
{
    checkCell(range.firstRow, range.firstColumn);
    checkCell(range.lastRow, range.lastColumn);
    // Both corners are valid cells by now, so this catches only a reversed order: rows 5 to 3
    // fail, while a single cell, with first equal to last, passes.
    if (range.firstRow > range.lastRow || range.firstColumn > range.lastColumn)
        throw WorkbookError(QStringLiteral("Ungültiger Zellbereich (Zeilen %1 bis %2, Spalten %3 "
                                           "bis %4).")
                                .arg(range.firstRow)
                                .arg(range.lastRow)
                                .arg(range.firstColumn)
                                .arg(range.lastColumn));
}

} // namespace kl
