#pragma once

#include "workbook/WorksheetData.h"

namespace kl {

// Width in pixels (96 dpi) of one line of text in a font.
double textWidthPixels(const QString& line, const FontStyle& font);

// Cells.EntireColumn.AutoFit: each column becomes as wide as its widest
// shown content; merged cells take no part, and a column with nothing to fit
// keeps its width.
void fitColumns(Worksheet::Data& sheet);

// The stored column width (in characters of the default font's maximum digit
// width, 7 px for Calibri 11 and Arial 10) that shows `pixels` of content.
double columnWidthForPixels(double pixels);

} // namespace kl
