#pragma once

#include <QString>

namespace kl {

class MessageSink;

// A configuration file larger than this is not read.
inline constexpr qint64 kMaxIniFileBytes = 1024 * 1024;

// GetIniValue(key, path): the value of key in the configuration file, read
// afresh for every call; the empty text for a missing key; "Error" after the
// message "Brisvane.ini konnte nicht geöffnet werden!" went to messages when
// the file cannot be opened (also when it is no regular file or larger than
// kMaxIniFileBytes). An empty path means "brisvane.ini" in the
// program's own directory.
QString GetIniValue(const QString& key, const QString& path, MessageSink& messages);

// The default configuration file: "brisvane.ini" in the program's directory.
QString defaultIniPath();

} // namespace kl
