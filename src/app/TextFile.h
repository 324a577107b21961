#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kl {

// The text of a file from a Windows PC: UTF-8 when the bytes are valid UTF-8
// (a byte order mark is dropped), otherwise Windows-1252.
QString decodeWindowsText(const QByteArray& bytes);

// The lines of a text, ending at LF, CRLF or CR.
QStringList splitLines(const QString& text);

} // namespace kl
