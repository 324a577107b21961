/*
 * Names the private folder of a save after the process that makes it, and uses that name later to
 * find folders whose process has ended. The template holds this process's id and start time; the
 * sweep reads both back from each folder beside the target and compares them with the process
 * table. The template and the sweep's pattern describe the same name, so one cannot change without
 * the other.
 */
#include "workbook/ReplacementFolder.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {

namespace {

// Field 22 of /proc/PID/stat, the start in clock ticks after boot; empty
// when there is no such process.
QByteArray startOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The command name, in parentheses, may hold blanks and parentheses.
    const qsizetype nameEnd = text.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    // Skips the parenthesis and the blank behind it, so index 0 is field 3, the state, and index
    // 19 is field 22.
    const QList<QByteArray> fields = text.mid(nameEnd + 2).split(' ');
    // Fields from the state on: the start time is the 20th of them.
    return fields.size() > 19 ? fields[19] : QByteArray();
}

// An id taken over by a later process shows another start time and so counts as gone, as does an
// id without a process.
bool isGone(qint64 pid, const QByteArray& start)
{
    return pid > 0 && pid != ::getpid() && startOf(pid) != start;
}

} // namespace

QString replacementFolderTemplate(const QFileInfo& target)
{
    return target.absoluteDir().filePath(QStringLiteral(".%1.%2-%3.XXXXXX")
                                             .arg(target.fileName())
                                             .arg(::getpid())
                                             .arg(QString::fromLatin1(startOf(::getpid()))));
}

void removeAbandonedReplacementFolders(const QFileInfo& target)
{
    const QDir folder = target.absoluteDir();
    const QRegularExpression name(QStringLiteral("^\\.%1\\.([0-9]+)-([0-9]+)\\.[A-Za-z0-9]{6}$")
                                      .arg(QRegularExpression::escape(target.fileName())));
    const QStringList candidates =
        folder.entryList({u'.' + target.fileName() + QStringLiteral(".*")},
                         QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& candidate : candidates) {
        const QRegularExpressionMatch match = name.match(candidate);
        if (!match.hasMatch() ||
            !isGone(match.captured(1).toLongLong(), match.captured(2).toLatin1()))
            continue;
        const QString path = folder.filePath(candidate);
        // lstat looks at the entry itself instead of following a link, and folders of another user
        // are left alone.
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        const QDir abandoned(path);
        const QStringList held = abandoned.entryList(QDir::AllEntries | QDir::Hidden |
                                                     QDir::System | QDir::NoDotAndDotDot);
        if (held.size() > 1 || (held.size() == 1 && held.first() != target.fileName()))
            continue;
        if (held.size() == 1)
            QFile::remove(abandoned.filePath(held.first()));
        folder.rmdir(candidate);
    }
}

} // namespace kl
