#include "workbook/SheetLimits.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"

namespace kl {

namespace {

// The cell across the given side; false when that is off the sheet.
bool neighbour(int row, int column, int edge, int& nRow, int& nColumn)
{
    nRow = row;
    nColumn = column;
    switch (edge) {
    case xl::xlEdgeLeft:
        --nColumn;
        break;
    case xl::xlEdgeRight:
        ++nColumn;
        break;
    case xl::xlEdgeTop:
        --nRow;
        break;
    default:
        ++nRow;
        break;
    }
    return nRow >= 1 && nRow <= xl::kMaxRows && nColumn >= 1 && nColumn <= xl::kMaxColumns;
}

const BorderSide kNoSide;

// A cell's side and its neighbour's facing side are one line on screen. The
// model keeps that line on one of the two cells (the one set last) and reads
// it from either, so that border(r, c, right) == border(r, c + 1, left).
const BorderSide& boundaryOf(const Worksheet::Data& d, const Cell* own, const Cell* other, int edge)
{
    if (own) {
        const BorderSide& side = d.styles.at(own->style).side(edge);
        if (!side.isNone())
            return side;
    }
    return other ? d.styles.at(other->style).side(oppositeEdge(edge)) : kNoSide;
}

// The cell across the given side, if it exists.
template <typename Data> auto neighbourCell(Data& d, int row, int column, int edge)
{
    int nRow = 0;
    int nColumn = 0;
    return neighbour(row, column, edge, nRow, nColumn) ? d.find(nRow, nColumn)
                                                       : decltype(d.find(0, 0)){};
}

BorderSide readBoundary(const Worksheet::Data& d, int row, int column, int edge)
{
    return boundaryOf(d, d.find(row, column), neighbourCell(d, row, column, edge), edge);
}

// The cells of one row while a border call runs along it: the row is found
// once, not per cell. Rows stay where they are while borders change.
class RowCursor {
public:
    RowCursor(Worksheet::Data& d, int number) : m_sheet(d), m_number(number) {}

    Cell* find(int column)
    {
        if (!m_looked) {
            m_row = m_sheet.findRow(m_number);
            m_looked = true;
        }
        return m_row ? m_row->find(column) : nullptr;
    }
    Cell& touch(int column)
    {
        Cell& cell = m_sheet.touch(m_number, column);
        m_looked = false;
        return cell;
    }

private:
    Worksheet::Data& m_sheet;
    int m_number;
    Row* m_row = nullptr;
    bool m_looked = false;
};

// Neighbouring cells mostly share their styles: the last answer is asked
// again before the table is.
struct LastBoundary {
    bool known = false;
    BoundaryChange change;
    BoundaryStyles styles;
};

// One boundary of a border call: the cell at ownColumn of ownRow and its
// neighbour across `edge` at otherColumn of otherRow (none off the sheet).
void changeBoundary(Worksheet::Data& d, RowCursor& ownRow, int column, RowCursor* otherRow,
                    int otherColumn, int edge, const BorderChange& change, LastBoundary& last)
{
    // Each cell is looked up once; restyling a cell moves no other.
    Cell* own = ownRow.find(column);
    Cell* other = otherRow ? otherRow->find(otherColumn) : nullptr;
    BoundaryChange boundary;
    boundary.change = change;
    boundary.edge = edge;
    boundary.hasOwn = own != nullptr;
    boundary.ownStyle = own ? own->style : d.columnStyle(column);
    boundary.hasOther = other != nullptr;
    boundary.otherStyle = other ? other->style : 0;
    if (!last.known || !(last.change == boundary))
        last = {true, boundary, d.styles.boundaryAfter(boundary)};
    const BoundaryStyles& after = last.styles;
    if (other)
        other->style = after.otherStyle;
    if (own)
        own->style = after.ownStyle;
    else if (after.makeOwn)
        ownRow.touch(column).style = after.ownStyle;
}

} // namespace

void Worksheet::changeBorder(const CellRange& requested, int index, const BorderChange& change)
{
    checkRange(requested);
    if (index < xl::xlEdgeLeft || index > xl::xlInsideHorizontal)
        throw WorkbookError(
            QStringLiteral("Ungültiger Rahmenindex %1 (erlaubt sind 7 bis 12).").arg(index));
    Data& d = *m_data;
    CellRange range = requested;
    if (isUnbounded(range)) {
        range.lastRow = std::min(range.lastRow, lastUsedRow() + 1);
        range.lastColumn = std::min(range.lastColumn, lastUsedColumn() + 1);
        if (range.lastRow < range.firstRow || range.lastColumn < range.firstColumn)
            return;
    }
    LastBoundary last;
    // A side along the row: the neighbour is in the same row.
    const auto alongRow = [&](RowCursor& row, int column, int edge) {
        const int otherColumn = edge == xl::xlEdgeLeft ? column - 1 : column + 1;
        const bool onSheet = otherColumn >= 1 && otherColumn <= xl::kMaxColumns;
        changeBoundary(d, row, column, onSheet ? &row : nullptr, otherColumn, edge, change, last);
    };
    // A side across rows: the neighbour is in the row above or below.
    const auto acrossRows = [&](int r, int firstColumn, int lastColumn, int edge) {
        const int otherNumber = edge == xl::xlEdgeTop ? r - 1 : r + 1;
        const bool onSheet = otherNumber >= 1 && otherNumber <= xl::kMaxRows;
        RowCursor row(d, r);
        RowCursor other(d, otherNumber);
        for (int c = firstColumn; c <= lastColumn; ++c)
            changeBoundary(d, row, c, onSheet ? &other : nullptr, c, edge, change, last);
    };
    switch (index) {
    case xl::xlEdgeLeft:
    case xl::xlEdgeRight: {
        const int column = index == xl::xlEdgeLeft ? range.firstColumn : range.lastColumn;
        for (int r = range.firstRow; r <= range.lastRow; ++r) {
            RowCursor row(d, r);
            alongRow(row, column, index);
        }
        break;
    }
    case xl::xlEdgeTop:
    case xl::xlEdgeBottom:
        acrossRows(index == xl::xlEdgeTop ? range.firstRow : range.lastRow, range.firstColumn,
                   range.lastColumn, index);
        break;
    case xl::xlInsideVertical:
        for (int r = range.firstRow; r <= range.lastRow; ++r) {
            RowCursor row(d, r);
            for (int c = range.firstColumn; c < range.lastColumn; ++c)
                alongRow(row, c, xl::xlEdgeRight);
        }
        break;
    case xl::xlInsideHorizontal:
        for (int r = range.firstRow; r < range.lastRow; ++r)
            acrossRows(r, range.firstColumn, range.lastColumn, xl::xlEdgeBottom);
        break;
    }
}

void Worksheet::setBorderLineStyle(const CellRange& range, int index, int lineStyle)
{
    BorderLine value;
    value.lineStyle = lineStyle;
    changeBorder(range, index, {BorderChange::Property::LineStyle, value});
}

void Worksheet::setBorderWeight(const CellRange& range, int index, int weight)
{
    BorderLine value;
    value.weight = weight;
    changeBorder(range, index, {BorderChange::Property::Weight, value});
}

void Worksheet::setBorderColorIndex(const CellRange& range, int index, int colorIndex)
{
    BorderLine value;
    value.colorIndex = colorIndex;
    changeBorder(range, index, {BorderChange::Property::ColorIndex, value});
}

void Worksheet::setBorder(const CellRange& range, int index, const BorderLine& line)
{
    changeBorder(range, index, {BorderChange::Property::Line, line});
}

BorderLine Worksheet::border(int row, int column, int edgeIndex) const
{
    checkCell(row, column);
    if (edgeIndex < xl::xlEdgeLeft || edgeIndex > xl::xlEdgeRight)
        throw WorkbookError(
            QStringLiteral("Ungültige Zellseite %1 (erlaubt sind 7 bis 10).").arg(edgeIndex));
    return readBoundary(*m_data, row, column, edgeIndex).line();
}

} // namespace kl
