#pragma once

#include <QString>

namespace kl {

class MessageSink;

// GetIniValue(key, path): the value of key in the configuration file, read
// afresh for every call; the empty text for a missing key; "Error" after the
// message "Brisvane.ini konnte nicht geöffnet werden!" went to messages when
// the file cannot be opened. An empty path means "brisvane.ini" in the
// program's own directory.
QString GetIniValue(const QString& key, const QString& path, MessageSink& messages);

// The default configuration file: "brisvane.ini" in the program's directory.
QString defaultIniPath();

} // namespace kl
