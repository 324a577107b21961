#pragma once

#include "workbook/WorksheetData.h"

#include <map>
#include <utility>
#include <vector>

namespace kl {

// Points one line of text in a font takes in a row, as the spreadsheet sizes
// rows: the face's Windows ascent and descent in whole pixels at 96 dpi, and
// two pixels of spacing.
double lineHeightPoints(const FontStyle& font);

// The height the spreadsheet gives a row that has no height of its own: its
// tallest cell, at least the sheet's default height. Merged cells take part
// with their font only (one line), and not at all when the merge spans
// several rows, as in the spreadsheet's row fitting.
class AutoRowHeight {
public:
    explicit AutoRowHeight(const Worksheet::Data& sheet);

    // Points; 0 when the row shows at the sheet's default height.
    double of(int rowNumber, const Row& row);

private:
    struct MergedSpan {
        int firstColumn;
        int lastColumn;
        bool withinOneRow;
    };
    const MergedSpan* mergeAt(int rowNumber, int column) const;
    double lineHeight(uint32_t style);

    const Worksheet::Data& m_sheet;
    std::vector<double> m_lineHeights;                      // per style; 0 until measured
    std::map<int, std::vector<MergedSpan>> m_mergedColumns; // row -> merged column spans
};

} // namespace kl
