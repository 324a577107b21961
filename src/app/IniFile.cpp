#include "app/IniFile.h"

#include "app/MessageSink.h"
#include "app/SpaceTrim.h"
#include "app/TextFile.h"

#include <QCoreApplication>

namespace kl {

QString defaultIniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/brisvane.ini");
}

QString GetIniValue(const QString& key, const QString& path, MessageSink& messages)
{
    // A pipe, a device or an endless file counts as a file that cannot be
    // opened: reading it would hang or fill the memory.
    const std::optional<QByteArray> bytes =
        readSmallFile(path.isEmpty() ? defaultIniPath() : path, kMaxIniFileBytes);
    if (!bytes) {
        messages.showMessage(QStringLiteral("Brisvane.ini konnte nicht geöffnet werden!"));
        return QStringLiteral("Error");
    }
    const QStringList lines = splitLines(decodeWindowsText(*bytes));

    const QString wanted = trimSpaces(key).toUpper();
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        if (trimSpaces(line.left(equals).toUpper()) == wanted)
            return trimSpaces(line.mid(equals + 1));
    }
    return QString();
}

} // namespace kl
