#pragma once

#include "outside/workbook/WorkbookData.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace kl {

// Collects the cell formats of all sheets into the file's cellXfs, each
// distinct format once, and writes the styles part from them.
class StyleRegistry {
public:
    explicit StyleRegistry(const CellStyle& defaultStyle);

    // The xf index of a format.
    int xfIndex(const CellStyle& style);
    std::string stylesXml(const Workbook::Data& workbook) const;

private:
    std::vector<CellStyle> m_xfs;
    std::unordered_multimap<size_t, int> m_index; // hash -> xf index
};

// The XML of one border side (<left .../>), escaped.
std::string borderSideXml(const char* element, const BorderSide& side);

} // namespace kl
