#include "workbook/WorksheetData.h"

#include <algorithm>

namespace kl {

namespace {

template <typename Cells> auto findIn(Cells& cells, int column) -> decltype(&cells[0])
{
    // Most rows hold a run of neighbouring columns: the cell sits at its
    // distance from the first.
    if (!cells.empty() && column >= cells.front().column) {
        const auto at = static_cast<size_t>(column - cells.front().column);
        if (at < cells.size() && cells[at].column == column)
            return &cells[at];
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell& c, int col) { return c.column < col; });
    if (it == cells.end() || it->column != column)
        return nullptr;
    return &*it;
}

} // namespace

Cell* Row::find(int column)
{
    return findIn(cells, column);
}

const Cell* Row::find(int column) const
{
    return findIn(cells, column);
}

Cell& Row::touch(int column)
{
    // Cells arrive mostly left to right: appending is the common case.
    if (cells.empty() || cells.back().column < column) {
        cells.push_back(Cell{});
        cells.back().column = static_cast<uint16_t>(column);
        return cells.back();
    }
    auto it = std::lower_bound(cells.begin(), cells.end(), column,
                               [](const Cell& c, int col) { return c.column < col; });
    if (it != cells.end() && it->column == column)
        return *it;
    Cell cell;
    cell.column = static_cast<uint16_t>(column);
    return *cells.insert(it, cell);
}

bool Row::isBlank() const
{
    if (customHeight || hidden)
        return false;
    return std::all_of(cells.begin(), cells.end(),
                       [](const Cell& c) { return c.kind == CellKind::Empty && c.style == 0; });
}

uint32_t Worksheet::Data::internString(const QString& text)
{
    return strings.intern(text);
}

Row* Worksheet::Data::findRow(int row) const
{
    RowCache& cache = m_cachedRow;
    if (cache.recent.row && cache.recent.number == row)
        return cache.recent.row;
    if (cache.before.row && cache.before.number == row) {
        std::swap(cache.recent, cache.before);
        return cache.recent.row;
    }
    const auto it = rows.find(row);
    if (it == rows.end())
        return nullptr;
    cache.before = cache.recent;
    // The rows belong to this sheet; only the const of the lookup is dropped.
    cache.recent = {row, const_cast<Row*>(&it->second)};
    return cache.recent.row;
}

Cell* Worksheet::Data::find(int row, int column)
{
    Row* r = findRow(row);
    return r ? r->find(column) : nullptr;
}

const Cell* Worksheet::Data::find(int row, int column) const
{
    const Row* r = findRow(row);
    return r ? r->find(column) : nullptr;
}

Cell& Worksheet::Data::touch(int row, int column)
{
    Row* found = findRow(row);
    if (!found) {
        // A new row mostly gets as many cells as the one written before it.
        const Row* previous = m_cachedRow.recent.row;
        found = &rows[row];
        if (previous)
            found->cells.reserve(previous->cells.size());
        m_cachedRow.before = m_cachedRow.recent;
        m_cachedRow.recent = {row, found};
    }
    Row& r = *found;
    if (r.cells.empty() || r.cells.back().column < column) {
        // Cells arrive mostly left to right: a new one at the end, found
        // without a search.
        Cell& cell = r.cells.emplace_back();
        cell.column = static_cast<uint16_t>(column);
        // A new cell takes its column's style, as the spreadsheet shows it.
        cell.style = columnStyle(column);
        return cell;
    }
    if (Cell* existing = r.find(column))
        return *existing;
    Cell& cell = r.touch(column);
    cell.style = columnStyle(column);
    return cell;
}

uint32_t Worksheet::Data::columnStyle(int column) const
{
    for (const ColumnSpec& spec : columns)
        if (column >= spec.first && column <= spec.last)
            return spec.style;
    return 0;
}

double Worksheet::Data::columnWidth(int column) const
{
    for (const ColumnSpec& spec : columns)
        if (column >= spec.first && column <= spec.last && spec.width > 0)
            return spec.width;
    return defaultColumnWidth;
}

void Worksheet::Data::setColumnWidth(int column, double width)
{
    auto it = std::find_if(columns.begin(), columns.end(), [&](const ColumnSpec& s) {
        return column >= s.first && column <= s.last;
    });
    if (it == columns.end()) {
        ColumnSpec spec;
        spec.first = spec.last = column;
        spec.width = width;
        spec.customWidth = true;
        columns.insert(std::lower_bound(columns.begin(), columns.end(), column,
                                        [](const ColumnSpec& s, int c) { return s.last < c; }),
                       spec);
        return;
    }
    // Split the run so that only this column changes.
    ColumnSpec before = *it;
    ColumnSpec after = *it;
    ColumnSpec self = *it;
    before.last = column - 1;
    after.first = column + 1;
    self.first = self.last = column;
    self.width = width;
    self.customWidth = true;
    it = columns.erase(it);
    std::vector<ColumnSpec> parts;
    if (before.first <= before.last)
        parts.push_back(before);
    parts.push_back(self);
    if (after.first <= after.last)
        parts.push_back(after);
    columns.insert(it, parts.begin(), parts.end());
}

} // namespace kl
