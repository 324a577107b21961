#include "workbook/OutputFile.h"

#include "workbook/ReplacementFolder.h"
#include "workbook/WorkbookError.h"
#include "workbook/WriteFailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {

namespace {

bool statOf(const QString& path, struct stat& info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// The new content on disk before it takes the target's name, and the name
// change on disk after: a crash right after the save loses neither.
bool syncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          (folder ? (O_RDONLY | O_DIRECTORY) : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

QString checkedOutputFile(const QString& path, const QStringList& protectedFiles,
                          const QString& refusal)
{
    const QString shown = QDir::toNativeSeparators(path);
    const auto refuse = [&](const QString& why) { throw WorkbookError(refusal.arg(shown, why)); };
    if (path.isEmpty())
        refuse(QStringLiteral("Es ist kein Dateiname angegeben."));
    const QFileInfo given(path);
    struct stat target {};
    const bool exists = statOf(path, target);
    if (!exists && given.isSymLink())
        refuse(QStringLiteral("Die Verknüpfung zeigt auf keine vorhandene Datei."));
    if (exists && !S_ISREG(target.st_mode))
        refuse(S_ISDIR(target.st_mode) ? QStringLiteral("Das ist ein Ordner.")
                                       : QStringLiteral("Das ist keine gewöhnliche Datei."));
    if (exists) {
        for (const QString& other : protectedFiles) {
            struct stat info {};
            if (statOf(other, info) && info.st_dev == target.st_dev && info.st_ino == target.st_ino)
                refuse(QStringLiteral("Das ist dieselbe Datei wie „%1“, die nicht überschrieben "
                                      "wird.")
                           .arg(QDir::toNativeSeparators(other)));
        }
    }
    // A link keeps pointing where it did; its file gets the new content.
    QString file =
        exists && given.isSymLink() ? given.canonicalFilePath() : given.absoluteFilePath();
    const QFileInfo resolved(file);
    const QFileInfo folder(resolved.absolutePath());
    if (folder.exists() && !folder.isDir())
        refuse(QStringLiteral("„%1“ ist kein Ordner.")
                   .arg(QDir::toNativeSeparators(resolved.absolutePath())));
    if (!folder.exists())
        refuse(QStringLiteral("Der Ordner „%1“ fehlt.")
                   .arg(QDir::toNativeSeparators(resolved.absolutePath())));
    return file;
}

ReplacementFile::ReplacementFile(const QString& file, const QString& failureMessage)
    : m_file(file), m_message(failureMessage)
{
    const QFileInfo target(file);
    removeAbandonedReplacementFolders(target);
    const CleanupHold hold;
    m_folder = std::make_unique<QTemporaryDir>(replacementFolderTemplate(target));
    if (!m_folder->isValid())
        throw writeFailure(m_message, errno);
    m_cleanup = PendingCleanup::path(m_folder->path());
    m_temporaryPath = m_folder->filePath(target.fileName());
}

void ReplacementFile::commit()
{
    const QByteArray temporary = QFile::encodeName(m_temporaryPath);
    struct stat existing {};
    if (statOf(m_file, existing)) {
        // The file keeps its permissions, and its owner where that is allowed
        // (as root); a refused chown leaves the saver's own, as a new file has.
        ::chmod(temporary.constData(), existing.st_mode & 07777);
        if (::chown(temporary.constData(), existing.st_uid, existing.st_gid) != 0)
            ::chmod(temporary.constData(), existing.st_mode & 0777);
    } else {
        // The usual permissions of a saved document, as the umask allows.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::chmod(temporary.constData(), 0666 & ~mask);
    }
    if (!syncPath(m_temporaryPath, false))
        throw writeFailure(m_message, errno);
    if (std::rename(temporary.constData(), QFile::encodeName(m_file).constData()) != 0)
        throw writeFailure(m_message, errno);
    // The file is in place by now; a folder that cannot be flushed (some
    // file systems refuse it) changes nothing of its content.
    syncPath(QFileInfo(m_file).absolutePath(), true);
}

} // namespace kl
