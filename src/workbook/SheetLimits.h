#pragma once

#include "workbook/CellRange.h"

namespace kl {

// Throw WorkbookError naming the row, column or range outside the format.
void checkRow(int row);
void checkColumn(int column);
void checkCell(int row, int column);
void checkRange(const CellRange& range);

// Whole rows, whole columns or the whole sheet: operations on such a range
// touch only the cells that exist.
inline bool isUnbounded(const CellRange& range)
{
    return range.lastColumn == 16384 || range.lastRow == 1048576;
}

} // namespace kl
