#pragma once

#include <QString>

namespace kl {

// A database text for one field of a line on a terminal: control characters
// (C0, DEL, C1, and the Unicode line and paragraph separators) are written as
// escapes ("\t", "\n", "\r", "\x1b", "\u2028"), and a backslash as "\\", so
// that no text can move the cursor, change colours or forge fields or lines.
QString escapedControls(const QString& text);

} // namespace kl
