#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace kl {

// The bytes of a small text file: nothing when the path names no regular
// file (a pipe or a device would block or never end), cannot be read, or is
// larger than maxBytes.
std::optional<QByteArray> readSmallFile(const QString& path, qint64 maxBytes);

// The text of a file from a Windows PC: UTF-8 when the bytes are valid UTF-8
// (a byte order mark is dropped), otherwise Windows-1252.
QString decodeWindowsText(const QByteArray& bytes);

// The lines of a text, ending at LF, CRLF or CR.
QStringList splitLines(const QString& text);

} // namespace kl
