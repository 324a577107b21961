#pragma once

#include "workbook/CellRange.h"

#include <algorithm>
#include <map>
#include <vector>

namespace kl {

// The merged areas of a sheet in the order they were made, which is the order
// the file lists them, with an index by row: a new merge finds the areas it
// overlaps without going through all of them, as a long report makes
// thousands.
class MergedRanges {
public:
    using const_iterator = std::vector<CellRange>::const_iterator;

    const_iterator begin() const { return m_ranges.begin(); }
    const_iterator end() const { return m_ranges.end(); }
    size_t size() const { return m_ranges.size(); }
    bool empty() const { return m_ranges.empty(); }
    const std::vector<CellRange>& ranges() const { return m_ranges; }

    void add(const CellRange& range);
    void assign(std::vector<CellRange> ranges);
    template <typename Test> void removeIf(Test test)
    {
        if (std::erase_if(m_ranges, test) > 0)
            reindex();
    }
    // Whether any of the areas shares a cell with area.
    bool overlaps(const CellRange& area) const;

private:
    void reindex();
    void enter(const CellRange& range);

    std::vector<CellRange> m_ranges;
    std::multimap<int, CellRange> m_byFirstRow;
    int m_tallest = 0; // the rows the tallest area spans, less one
};

} // namespace kl
