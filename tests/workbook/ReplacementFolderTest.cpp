/*
 * Checks which leftover folders a save clears away beside its output. The test lays out folders
 * whose names carry the output's file name, a process id with a start time, and a random ending,
 * then replaces the output once through ReplacementFile and looks at what is left. Process ids are
 * used again by the system, so the start time decides whether a folder's owner still runs.
 */
#include "workbook/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kl {
namespace {

// Reads the process's start time, field 22 of its stat line. The program name in field 2 may
// itself hold spaces and brackets, so counting starts behind the last closing bracket: the state,
// field 3, becomes index 0 and field 22 index 19. The result is empty if there is no such process.
QByteArray startOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ').value(19);
}

// A process that has ended: its id is free.
qint64 goneProcess()
{
    QProcess child;
    child.start(QStringLiteral("/bin/true"), {});
    child.waitForFinished();
    return child.processId() > 0 ? child.processId() : 999999;
}

// An empty list of files gives an empty folder, as a save killed before its first write would
// leave.
void makeFolder(const QDir& dir, const QString& name, const QStringList& files)
{
    ASSERT_TRUE(dir.mkdir(name)) << name.toStdString();
    for (const QString& file : files) {
        QFile f(dir.filePath(name + u'/' + file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK half");
    }
}

// A save killed halfway leaves its folder beside the output; the next save
// of that file removes it, and only such: not one of a process that still
// runs, not one that holds anything but the output's file, and nothing of
// another name.
TEST(ReplacementFolder, ASaveRemovesTheFoldersOfKilledSaves)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString target = folder.filePath(QStringLiteral("Bericht.xlsx"));
    // The parent serves as a process that is running during the test and whose start time can be
    // read.
    const QString parent = QString::number(::getppid());
    const QString parentStart = QString::fromLatin1(startOf(::getppid()));
    ASSERT_FALSE(parentStart.isEmpty());
    const QString gone = QString::number(goneProcess());

    const QString killed =
        QStringLiteral(".Bericht.xlsx.") + gone + QStringLiteral("-12345.Ab3dEf");
    const QString killedEmpty =
        QStringLiteral(".Bericht.xlsx.") + gone + QStringLiteral("-12345.Zz9yXx");
    // The id is that of a running process but the start time is not, so the folder belongs to an
    // earlier process and has to go.
    const QString reused = QStringLiteral(".Bericht.xlsx.") + parent + QStringLiteral("-1.Qw3rTy");
    const QString running =
        QStringLiteral(".Bericht.xlsx.") + parent + u'-' + parentStart + QStringLiteral(".As5dFg");
    const QString more = QStringLiteral(".Bericht.xlsx.") + gone + QStringLiteral("-12345.Mo7reXx");
    // Has no process id and start time in its name, so nothing tells whether its owner still runs;
    // it stays.
    const QString oldStyle = QStringLiteral(".Bericht.xlsx.AbCdEf");
    const QString otherFile =
        QStringLiteral(".Anderes.xlsx.") + gone + QStringLiteral("-12345.Ab3dEf");
    makeFolder(folder, killed, {QStringLiteral("Bericht.xlsx")});
    makeFolder(folder, killedEmpty, {});
    makeFolder(folder, reused, {QStringLiteral("Bericht.xlsx")});
    makeFolder(folder, running, {QStringLiteral("Bericht.xlsx")});
    makeFolder(folder, more, {QStringLiteral("Bericht.xlsx"), QStringLiteral("notiz.txt")});
    makeFolder(folder, oldStyle, {QStringLiteral("Bericht.xlsx")});
    makeFolder(folder, otherFile, {QStringLiteral("Anderes.xlsx")});

    {
        ReplacementFile replacement(target, QStringLiteral("nicht gespeichert"));
        QFile file(replacement.temporaryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK new");
        file.close();
        // The file is closed first, so that all its bytes are written before it takes the output's
        // place.
        replacement.commit();
    }

    const QStringList left =
        folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_FALSE(left.contains(killed));
    EXPECT_FALSE(left.contains(killedEmpty));
    EXPECT_FALSE(left.contains(reused)) << "another process of that id";
    EXPECT_TRUE(left.contains(running));
    EXPECT_TRUE(left.contains(more));
    EXPECT_TRUE(left.contains(oldStyle));
    EXPECT_TRUE(left.contains(otherFile));
    // The four kept folders and no other, so the replacement's own temporary folder may not remain
    // either.
    EXPECT_EQ(left.size(), 4) << left.join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo(target).isFile());
}

} // namespace
} // namespace kl
