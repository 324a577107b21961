#include "workbook/SheetLimits.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"

namespace kl {

namespace {

int oppositeEdge(int edge)
{
    switch (edge) {
    case xl::xlEdgeLeft:
        return xl::xlEdgeRight;
    case xl::xlEdgeRight:
        return xl::xlEdgeLeft;
    case xl::xlEdgeTop:
        return xl::xlEdgeBottom;
    default:
        return xl::xlEdgeTop;
    }
}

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

void setSide(Worksheet::Data& d, Cell& cell, int edge, const BorderSide& side)
{
    if (d.styles.at(cell.style).side(edge) == side)
        return;
    cell.style = d.styles.withSide(cell.style, edge, side);
}

void changeBoundary(Worksheet::Data& d, int row, int column, int edge,
                    const std::function<void(BorderLine&)>& change)
{
    // Each cell is looked up once; restyling a cell moves no other.
    Cell* own = d.find(row, column);
    Cell* other = neighbourCell(d, row, column, edge);
    const int facing = oppositeEdge(edge);
    const bool onOwn = own && !d.styles.at(own->style).side(edge).isNone();
    const bool onOther = other && !d.styles.at(other->style).side(facing).isNone();
    const BorderLine before = onOwn   ? d.styles.lineAt(own->style, edge)
                              : other ? d.styles.lineAt(other->style, facing)
                                      : BorderLine{};
    BorderLine line = before;
    change(line);
    // A line moving over from the neighbour keeps its own kind (dashed, ...).
    BorderSide side = !onOwn && other ? d.styles.at(other->style).side(facing) : BorderSide{};
    // Taking a side's line away goes through the same table as any line.
    if (onOther)
        other->style = d.styles.withLine(other->style, facing, {});
    if (line.lineStyle == xl::xlNone) {
        if (own)
            own->style = d.styles.withLine(own->style, edge, {});
        return;
    }
    if (onOwn) {
        // The line stays on this cell; unchanged, it is left alone.
        if (!(line == before))
            own->style = d.styles.withLine(own->style, edge, line);
        return;
    }
    side.setLine(line);
    setSide(d, own ? *own : d.touch(row, column), edge, side);
}

// The spreadsheet's border properties, one at a time: a colour or a weight
// given to a side without a line draws a continuous line (thin unless the
// weight says otherwise), as setting them in the spreadsheet does.
void drawIfNone(BorderLine& line)
{
    if (line.lineStyle == xl::xlNone)
        line = {xl::xlContinuous, xl::xlThin, xl::xlColorIndexAutomatic};
}

} // namespace

void Worksheet::changeBorder(const CellRange& requested, int index,
                             const std::function<void(BorderLine&)>& change)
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
    switch (index) {
    case xl::xlEdgeLeft:
    case xl::xlEdgeRight: {
        const int column = index == xl::xlEdgeLeft ? range.firstColumn : range.lastColumn;
        for (int r = range.firstRow; r <= range.lastRow; ++r)
            changeBoundary(d, r, column, index, change);
        break;
    }
    case xl::xlEdgeTop:
    case xl::xlEdgeBottom: {
        const int row = index == xl::xlEdgeTop ? range.firstRow : range.lastRow;
        for (int c = range.firstColumn; c <= range.lastColumn; ++c)
            changeBoundary(d, row, c, index, change);
        break;
    }
    case xl::xlInsideVertical:
        for (int r = range.firstRow; r <= range.lastRow; ++r)
            for (int c = range.firstColumn; c < range.lastColumn; ++c)
                changeBoundary(d, r, c, xl::xlEdgeRight, change);
        break;
    case xl::xlInsideHorizontal:
        for (int r = range.firstRow; r < range.lastRow; ++r)
            for (int c = range.firstColumn; c <= range.lastColumn; ++c)
                changeBoundary(d, r, c, xl::xlEdgeBottom, change);
        break;
    }
}

void Worksheet::setBorderLineStyle(const CellRange& range, int index, int lineStyle)
{
    changeBorder(range, index, [lineStyle](BorderLine& line) {
        if (lineStyle == xl::xlNone) {
            line = {};
            return;
        }
        drawIfNone(line);
        line.lineStyle = xl::xlContinuous;
    });
}

void Worksheet::setBorderWeight(const CellRange& range, int index, int weight)
{
    changeBorder(range, index, [weight](BorderLine& line) {
        drawIfNone(line);
        line.weight = weight;
    });
}

void Worksheet::setBorderColorIndex(const CellRange& range, int index, int colorIndex)
{
    changeBorder(range, index, [colorIndex](BorderLine& line) {
        drawIfNone(line);
        line.colorIndex = colorIndex;
    });
}

void Worksheet::setBorder(const CellRange& range, int index, const BorderLine& line)
{
    changeBorder(range, index, [&line](BorderLine& side) {
        if (line.lineStyle == xl::xlNone)
            side = {};
        else
            side = {xl::xlContinuous, line.weight, line.colorIndex};
    });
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
