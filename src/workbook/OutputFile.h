#pragma once

#include "common/PendingCleanup.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace kl {

// Where a save writes: the file that gets the new content. For a link to a
// regular file that is the file it points to, so that the link stays.
// Throws WorkbookError when the path may not be written: an existing thing
// that is no regular file (a device, a pipe, a folder), a dangling link, a
// missing folder, or the same file (device and inode, so links count) as one
// of `protectedFiles`. `refusal` phrases the message: %1 is the path, %2
// the reason.
QString checkedOutputFile(
    const QString& path, const QStringList& protectedFiles,
    const QString& refusal = QStringLiteral("Die Arbeitsmappe kann nicht als „%1“ gespeichert "
                                            "werden: %2"));

// The new content of an output file, written into a private folder beside
// it and put in place by commit(): the target's name never holds a
// half-written file, and a program ended meanwhile (see PendingCleanup)
// leaves nothing beside it. Without commit() the folder goes with this
// object and an existing target stays as it was.
class ReplacementFile {
public:
    // `file` as checkedOutputFile() gives it. Every failure throws
    // WorkbookError with `failureMessage`.
    ReplacementFile(const QString& file, const QString& failureMessage);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Where the new content is to be written.
    QString temporaryPath() const { return m_temporaryPath; }

    // The written file takes the target's permissions (a new file the usual
    // ones), is flushed to disk and renamed over the target.
    void commit();

private:
    QString m_file;
    QString m_message;
    // Released after the folder is gone, so that no moment lacks either.
    PendingCleanup m_cleanup;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_temporaryPath;
};

} // namespace kl
