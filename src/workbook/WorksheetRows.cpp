/*
 * Changes a sheet's row structure and merged areas, and answers how far its cells reach and how
 * large its rows and columns are. Merging, deleting and copying check their rows first, then edit
 * the row map and the merge list in the shared Data side by side, since neither follows the other
 * by itself. Deleting and copying also drop the row cache before erasing and rewrite formula texts
 * for the new positions. The used extents are worked out from rows and merges at each call, not
 * stored.
 */
#include "workbook/AutoRowHeight.h"
#include "workbook/ColumnFitter.h"
#include "workbook/FormulaReferences.h"
#include "workbook/SheetLimits.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"

#include <algorithm>

namespace kl {

namespace {

CellRange boundingRange(const CellRange& a, const CellRange& b)
{
    return {std::min(a.firstRow, b.firstRow), std::min(a.firstColumn, b.firstColumn),
            std::max(a.lastRow, b.lastRow), std::max(a.lastColumn, b.lastColumn)};
}

// Empties the value but leaves the style, so borders and fonts survive. The formula count has to
// be adjusted while the kind still says Formula.
void clearValue(Worksheet::Data& d, Cell& cell)
{
    if (cell.kind == CellKind::Formula)
        --d.formulaCount;
    cell.kind = CellKind::Empty;
    cell.number = 0;
}

} // namespace

void Worksheet::merge(const CellRange& range)
{
    checkRange(range);
    if (range.firstRow == range.lastRow && range.firstColumn == range.lastColumn)
        return;
    Data& d = *m_data;
    // Overlapped merges join the new one; the joined area may reach further
    // merges, so grow until nothing more overlaps.
    CellRange area = range;
    if (d.merges.overlaps(area)) {
        // Rows 2-3, columns 2-3 over a merge of rows 1-2, columns 1-2 grow to rows 1-3, columns
        // 1-3. That now meets a merge at row 1, columns 3-4, and the area ends as rows 1-3,
        // columns 1-4. A pass that grew the area needs another, as a merge passed over earlier may
        // overlap by now.
        for (bool grown = true; grown;) {
            grown = false;
            for (const CellRange& m : d.merges) {
                if (m.intersects(area)) {
                    const CellRange joined = boundingRange(area, m);
                    if (!(joined == area)) {
                        area = joined;
                        grown = true;
                    }
                }
            }
        }
        d.merges.removeIf([&](const CellRange& m) { return m.intersects(area); });
    }
    // Only the top left cell keeps its value. The loop visits stored cells alone, so merging blank
    // rows creates none.
    for (auto it = d.rows.lower_bound(area.firstRow);
         it != d.rows.end() && it->first <= area.lastRow; ++it)
        for (Cell& cell : it->second.cells)
            if (area.contains(it->first, cell.column) &&
                !(it->first == area.firstRow && cell.column == area.firstColumn))
                clearValue(d, cell);
    d.merges.add(area);
}

std::vector<CellRange> Worksheet::mergedRanges() const
{
    return m_data->merges.ranges();
}

void Worksheet::deleteRows(int firstRow, int lastRow)
{
    checkRow(firstRow);
    checkRow(lastRow);
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    Data& d = *m_data;
    const int count = lastRow - firstRow + 1;
    // The cache holds row numbers with raw pointers: erasing would leave them dangling, re-keying
    // would make the numbers wrong.
    d.forgetCachedRow();
    d.rows.erase(d.rows.lower_bound(firstRow), d.rows.upper_bound(lastRow));
    // Moving the nodes re-keys the rows below without copying their cells.
    for (auto it = d.rows.upper_bound(firstRow - 1); it != d.rows.end();) {
        // Going upwards in row order keeps each new key free: the gap is empty and nearer rows
        // have already moved. The iterator steps on before its node is taken out.
        auto node = d.rows.extract(it++);
        node.key() -= count;
        d.rows.insert(std::move(node));
    }
    std::vector<CellRange> merges;
    for (CellRange m : d.merges) {
        if (m.lastRow < firstRow) {
            merges.push_back(m);
            continue;
        }
        // Deleting rows 4-6 turns a merge of rows 5-8 into 4-5: its top falls to the first deleted
        // row, its bottom moves up by 3. A merge wholly inside the deleted rows gets a bottom
        // above its top and is dropped.
        const int top = m.firstRow < firstRow
                            ? m.firstRow
                            : (m.firstRow > lastRow ? m.firstRow - count : firstRow);
        const int bottom = m.lastRow < firstRow
                               ? m.lastRow
                               : (m.lastRow > lastRow ? m.lastRow - count : firstRow - 1);
        if (bottom < top)
            continue;
        m.firstRow = top;
        m.lastRow = bottom;
        if (m.firstRow != m.lastRow || m.firstColumn != m.lastColumn)
            merges.push_back(m);
    }
    d.merges.assign(std::move(merges));
    if (d.formulaCount > 0) {
        for (auto& [r, row] : d.rows)
            for (Cell& cell : row.cells)
                if (cell.kind == CellKind::Formula)
                    cell.text = d.internString(
                        formulaAfterRowDelete(d.text(cell), d.name, true, firstRow, lastRow));
    }
    // Called last, when this sheet is already in its new state; the row numbers passed are those
    // from before the deletion.
    if (d.rowsDeleted)
        d.rowsDeleted(d.name, firstRow, lastRow);
}

void Worksheet::copyRows(int firstRow, int lastRow, int targetRow)
{
    checkRow(firstRow);
    checkRow(lastRow);
    if (firstRow > lastRow)
        std::swap(firstRow, lastRow);
    const int count = lastRow - firstRow + 1;
    checkRow(targetRow);
    checkRow(targetRow + count - 1);
    const int delta = targetRow - firstRow;
    if (delta == 0)
        return;
    Data& d = *m_data;
    // Copied before anything is erased, because the target may overlap the source: rows 1-3 copied
    // to row 2 overwrite rows 2-4.
    std::vector<std::pair<int, Row>> source(d.rows.lower_bound(firstRow),
                                            d.rows.upper_bound(lastRow));
    std::vector<CellRange> sourceMerges;
    // Only merges lying wholly within the copied rows go along.
    for (const CellRange& m : d.merges)
        if (m.firstRow >= firstRow && m.lastRow <= lastRow)
            sourceMerges.push_back(m);

    const int targetLast = targetRow + count - 1;
    // Formulas about to be overwritten leave the count here; the pasted ones are added below.
    for (auto it = d.rows.lower_bound(targetRow); it != d.rows.end() && it->first <= targetLast;
         ++it)
        for (const Cell& cell : it->second.cells)
            if (cell.kind == CellKind::Formula)
                --d.formulaCount;
    d.forgetCachedRow();
    d.rows.erase(d.rows.lower_bound(targetRow), d.rows.upper_bound(targetLast));
    d.merges.removeIf(
        [&](const CellRange& m) { return m.lastRow >= targetRow && m.firstRow <= targetLast; });
    for (auto& [r, row] : source) {
        for (Cell& cell : row.cells) {
            if (cell.kind == CellKind::Formula) {
                cell.text = d.internString(formulaMoved(d.text(cell), delta, 0));
                ++d.formulaCount;
            }
        }
        // The whole row moves in, with styles, height and hidden flag. A source row that isn't
        // stored leaves its target row blank.
        d.rows[r + delta] = std::move(row);
    }
    for (CellRange m : sourceMerges) {
        m.firstRow += delta;
        m.lastRow += delta;
        d.merges.add(m);
    }
}

void Worksheet::autoFitColumns()
{
    fitColumns(*m_data);
}

double Worksheet::columnWidth(int column) const
{
    checkColumn(column);
    return m_data->columnWidth(column);
}

double Worksheet::rowHeight(int row) const
{
    checkRow(row);
    const auto it = m_data->rows.find(row);
    if (it == m_data->rows.end())
        return 0;
    if (it->second.customHeight)
        return it->second.height;
    return AutoRowHeight(*m_data).of(row, it->second);
}

int Worksheet::lastUsedRow() const
{
    int last = 0;
    // Stored rows can be blank, hence the search from the end. A row that is hidden or has a
    // height set by hand counts as used even without cells.
    for (auto it = m_data->rows.rbegin(); it != m_data->rows.rend(); ++it) {
        if (!it->second.isBlank()) {
            last = it->first;
            break;
        }
    }
    for (const CellRange& m : m_data->merges)
        last = std::max(last, m.lastRow);
    return last;
}

int Worksheet::lastUsedColumn() const
{
    int last = 0;
    for (const auto& [r, row] : m_data->rows)
        for (auto it = row.cells.rbegin(); it != row.cells.rend(); ++it)
            if (it->kind != CellKind::Empty || it->style != 0) {
                last = std::max<int>(last, it->column);
                break;
            }
    for (const CellRange& m : m_data->merges)
        last = std::max(last, m.lastColumn);
    return last;
}

} // namespace kl
