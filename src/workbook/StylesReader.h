#pragma once

#include "workbook/WorkbookData.h"

namespace kl {

// The cell formats of a styles part, one CellStyle per cellXfs entry (the
// index a cell's s attribute gives), and the parts of it kept verbatim.
// `ok` turns false when the part is no well-formed XML.
std::vector<CellStyle> readStyles(const QString& stylesXml, Workbook::Data& workbook, bool& ok);

// The code of a built-in number format id; empty when the id is none.
QString builtinNumberFormat(int id);

} // namespace kl
