#include "app/IniFile.h"

#include "app/MessageSink.h"
#include "app/SpaceTrim.h"
#include "app/TextFile.h"

#include <QCoreApplication>
#include <QFile>

namespace kl {

QString defaultIniPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/brisvane.ini");
}

QString GetIniValue(const QString& key, const QString& path, MessageSink& messages)
{
    QFile file(path.isEmpty() ? defaultIniPath() : path);
    if (!file.open(QIODevice::ReadOnly)) {
        messages.showMessage(QStringLiteral("Brisvane.ini konnte nicht geöffnet werden!"));
        return QStringLiteral("Error");
    }
    const QStringList lines = splitLines(decodeWindowsText(file.readAll()));
    file.close();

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
