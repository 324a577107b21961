#pragma once

#include "workbook/CellStyle.h"
#include "workbook/Interner.h"
#include "workbook/MergedRanges.h"
#include "workbook/Worksheet.h"

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace kl {

enum class CellKind : uint8_t { Empty, Number, Boolean, Text, Formula };

// 16 bytes a cell: a million cells stay well inside the memory a report may
// take. Texts and formulas are indexes into the sheet's string pool; a
// column (at most 16,384) fits in 16 bits.
struct Cell {
    union {
        double number = 0;
        uint32_t text;
    };
    uint32_t style = 0;
    uint16_t column = 0;
    CellKind kind = CellKind::Empty;
};
static_assert(sizeof(Cell) == 16);

struct Row {
    std::vector<Cell> cells; // sorted by column
    // Points, when set by hand (customHeight); other rows take their height
    // from their cells (AutoRowHeight).
    double height = 0;
    bool customHeight = false;
    bool hidden = false;

    Cell* find(int column);
    const Cell* find(int column) const;
    Cell& touch(int column);
    bool isBlank() const; // no cell with a value or a style, default height
};

// A run of columns that share a width and a style, as <col> stores them.
struct ColumnSpec {
    int first = 1;
    int last = 1;
    double width = 0; // 0: the sheet's default width
    bool customWidth = false;
    bool hidden = false;
    uint32_t style = 0;
};

// The two rows looked up last, as cells are mostly written row by row and
// a border joins a row to the next. A copy starts empty: it would point into
// the other sheet's rows.
struct RowCache {
    struct Slot {
        int number = 0;
        Row* row = nullptr;
    };
    Slot recent, before;
    RowCache() = default;
    RowCache(const RowCache&) {}
    RowCache& operator=(const RowCache&)
    {
        recent = before = {};
        return *this;
    }
};

struct Worksheet::Data {
    QString name;
    std::map<int, Row> rows; // after erasing or moving rows, call forgetCachedRow()
    Interner<QString> strings;
    StyleTable styles;
    MergedRanges merges;
    std::vector<ColumnSpec> columns; // sorted, not overlapping
    double defaultColumnWidth = 9.140625;
    double defaultRowHeight = 15; // points
    int formulaCount = 0;

    // What the model does not understand, kept verbatim around the parts it
    // writes itself, in the format's order.
    QString xmlBeforeDimension; // sheetPr
    QString xmlBeforeColumns;   // sheetViews, sheetFormatPr
    QString xmlBeforeMerges;    // sheetCalcPr ... customSheetViews
    QString xmlAfterMerges;     // phoneticPr ... pageSetup, headerFooter, drawing, extLst
    QString rootNamespaces;     // the root element's xmlns and mc attributes
    QString partName;           // the package path it was read from; empty for new sheets
    QString state;              // "hidden" or "veryHidden"; empty when shown

    // Set by the workbook: rewrites defined names and other sheets' formulas
    // after rows of this sheet were deleted.
    std::function<void(const QString& sheet, int firstRow, int lastRow)> rowsDeleted;
    // Told when setValue() cut a text at the format's limit; the message names
    // the cell.
    std::function<void(const QString& message)> textCut;

    uint32_t internString(const QString& text);
    Row* findRow(int row) const;
    void forgetCachedRow() const { m_cachedRow = {}; }
    Cell* find(int row, int column);
    const Cell* find(int row, int column) const;
    Cell& touch(int row, int column);
    QString text(const Cell& cell) const { return strings[cell.text]; }
    double columnWidth(int column) const;
    // The style a new cell of the column takes.
    uint32_t columnStyle(int column) const;
    void setColumnWidth(int column, double width);

private:
    mutable RowCache m_cachedRow;
};

inline Worksheet::Data& sheetData(Worksheet& sheet)
{
    return *sheet.m_data;
}

inline const Worksheet::Data& sheetData(const Worksheet& sheet)
{
    return *sheet.m_data;
}

} // namespace kl
