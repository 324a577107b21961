#pragma once

#include <QString>

namespace kl {

// The text the spreadsheet shows for a number in the given format code, as
// far as the width of a column depends on it: "0.000" gives "12.345",
// "General" up to 11 significant characters, date codes their digits.
QString numberText(double value, const QString& formatCode);

} // namespace kl
