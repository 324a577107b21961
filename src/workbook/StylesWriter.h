#pragma once

#include "workbook/Interner.h"
#include "workbook/WorkbookData.h"

#include <string>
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
    Interner<CellStyle, int, CellStyleHash, SameCellStyle> m_xfs;
};

// The XML of one border side (<left .../>), escaped.
std::string borderSideXml(const char* element, const BorderSide& side);

} // namespace kl
