#pragma once

#include <QString>

namespace kl {

// A rectangle of cells, rows and columns counted from 1 (column A = 1).
struct CellRange {
    int firstRow = 1;
    int firstColumn = 1;
    int lastRow = 1;
    int lastColumn = 1;

    static CellRange cell(int row, int column) { return {row, column, row, column}; }
    // Whole rows, as "7:8" addresses them.
    static CellRange rows(int firstRow, int lastRow);
    // Every cell of the sheet (Cells).
    static CellRange all();

    // "A14:R800", "C20", "7:8", "A:C"; letters in any case. Throws
    // WorkbookError naming the address when it is not a valid address
    // within the format's limits.
    static CellRange parse(const QString& address);

    bool contains(int row, int column) const;
    bool intersects(const CellRange& other) const;
    bool operator==(const CellRange&) const = default;

    // The A1 text: "A5:E5", or "A5" for a single cell.
    QString address() const;
};

// 1 -> "A", 26 -> "Z", 27 -> "AA"; throws WorkbookError outside 1..16384.
QString columnName(int column);
// "A" -> 1; 0 when the text is no column name.
int columnNumber(const QString& letters);

} // namespace kl
