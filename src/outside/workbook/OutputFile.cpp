/*
 * Decides which file a save writes to, and throws a WorkbookError that tells the user why when
 * there is none. The checks go from the name to the kind of target and then to its identity; only
 * after that is a link resolved and the folder looked for. A path where nothing exists yet passes
 * if its folder is there.
 */
#include "outside/workbook/OutputFile.h"

#include "outside/workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

namespace kl {

namespace {

bool statOf(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

} // namespace

QString checkedOutputFile(const QString& path, const QStringList& protectedFiles)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Throws whenever it is called, so the code after each call can rely on the check before it.
    const auto refuse = [&shown](const QString& why) {
        throw WorkbookError(
            QStringLiteral("Die Arbeitsmappe kann nicht als „%1“ gespeichert werden: %2")
                .arg(shown, why));
    };
    if (path.isEmpty())
        refuse(QStringLiteral("Es ist kein Dateiname angegeben."));
    const QFileInfo given(path);
    struct stat target {};
    const bool exists = statOf(path, target);
    // stat follows links, so a dangling link looks just like a file still to be created;
    // isSymLink() tells them apart.
    if (!exists && given.isSymLink())
        refuse(QStringLiteral("Die Verknüpfung zeigt auf keine vorhandene Datei."));
    if (exists && !S_ISREG(target.st_mode))
        refuse(S_ISDIR(target.st_mode) ? QStringLiteral("Das ist ein Ordner.")
                                       : QStringLiteral("Das ist keine gewöhnliche Datei."));
    if (exists) {
        for (const QString& other : protectedFiles) {
            struct stat info {};
            // A protected file for which stat fails is passed over, as it has no device and inode
            // to compare.
            if (statOf(other, info) && info.st_dev == target.st_dev && info.st_ino == target.st_ino)
                refuse(QStringLiteral("Das ist dieselbe Datei wie „%1“, die nicht überschrieben "
                                      "wird.")
                           .arg(QDir::toNativeSeparators(other)));
        }
    }
    // A link keeps pointing where it did; its file gets the new content.
    const QString file =
        exists && given.isSymLink() ? given.canonicalFilePath() : given.absoluteFilePath();
    const QFileInfo resolved(file);
    if (!resolved.absoluteDir().exists())
        throw WorkbookError(QStringLiteral("Der Ordner „%1“ für die Arbeitsmappe fehlt.")
                                .arg(QDir::toNativeSeparators(resolved.absolutePath())));
    return file;
}

} // namespace kl
