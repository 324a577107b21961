#include "workbook/MergedRanges.h"

namespace kl {

void MergedRanges::add(const CellRange& range)
{
    m_ranges.push_back(range);
    enter(range);
}

void MergedRanges::assign(std::vector<CellRange> ranges)
{
    m_ranges = std::move(ranges);
    reindex();
}

bool MergedRanges::overlaps(const CellRange& area) const
{
    // An area that shares a row with this one starts at most the tallest
    // height above it.
    for (auto it = m_byFirstRow.lower_bound(area.firstRow - m_tallest);
         it != m_byFirstRow.end() && it->first <= area.lastRow; ++it)
        if (it->second.intersects(area))
            return true;
    return false;
}

void MergedRanges::reindex()
{
    m_byFirstRow.clear();
    m_tallest = 0;
    for (const CellRange& range : m_ranges)
        enter(range);
}

void MergedRanges::enter(const CellRange& range)
{
    m_byFirstRow.emplace(range.firstRow, range);
    m_tallest = std::max(m_tallest, range.lastRow - range.firstRow);
}

} // namespace kl
