#pragma once

#include <QByteArray>
#include <QString>

namespace kl {

// The strict check of XML 1.0 well-formedness with namespaces that a
// spreadsheet applies when it opens a package. Qt's reader lets some faults
// through (a NUL or a backtick in a name, an unclosed token in a kept part),
// and a part written back verbatim with such a fault makes the whole file
// unreadable for the spreadsheet. A document type declaration is refused:
// package parts never have one.
//
// Returns an empty text for a sound document, otherwise what is wrong and at
// which character, for a message.
QString xmlWellFormednessFault(const QByteArray& document);

} // namespace kl
