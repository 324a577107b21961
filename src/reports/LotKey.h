#pragma once

#include <QString>

namespace kl {

// The number a lot key stands for on the sheet, read as the office's old
// tools read numbers out of text: blanks, tabs and line feeds are ignored
// wherever they stand; a sign, digits, one "." and an exponent (E or D), or
// the prefixes &H and &O for hexadecimal and octal digits; reading stops at
// the first character that cannot continue the number. "12a" gives 12,
// "a12" and "<leer>" give 0.
double lotKeyValue(const QString& key);

} // namespace kl
