/*
 * Checks that a cleanup run removes the files and folders and ends the process groups registered
 * at that moment, and nothing else. A registration lasts as long as its PendingCleanup object
 * unless it is released, so the tests keep the objects alive until the cleanup has run. A
 * CleanupHold makes a cleanup on another thread wait.
 */
#include "common/PendingCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace kl {
namespace {

TEST(PendingCleanup, RemovesWhatIsRegisteredAndNothingReleased)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("teile"));
    QDir().mkpath(folder + QStringLiteral("/innen"));
    QFile(folder + QStringLiteral("/innen/sheet1.xml")).open(QIODevice::WriteOnly);
    const QString file = dir.filePath(QStringLiteral(".Bericht.xlsx.tmp"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString kept = dir.filePath(QStringLiteral("Bericht.xlsx"));
    QFile(kept).open(QIODevice::WriteOnly);

    QProcess child;
    // Makes the child the leader of a group of its own, whose id equals its process id; otherwise
    // it would share the test's group.
    child.setChildProcessModifier([] { ::setpgid(0, 0); });
    child.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(child.waitForStarted());

    const PendingCleanup folderEntry = PendingCleanup::path(folder);
    const PendingCleanup fileEntry = PendingCleanup::path(file);
    const PendingCleanup processEntry = PendingCleanup::processGroup(child.processId());
    PendingCleanup released = PendingCleanup::path(kept);
    released.release();
    {
        // Gone with its owner before the end: not cleaned.
        const PendingCleanup scoped = PendingCleanup::path(dir.path());
    }
    runPendingCleanup();

    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_FALSE(QFileInfo::exists(file));
    // This also covers the scoped entry: had it stayed registered, the whole directory would be
    // gone, this file with it.
    EXPECT_TRUE(QFileInfo::exists(kept));
    // The child would sleep for 60 seconds, so an end within 5 by a signal shows that the cleanup
    // killed it.
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
}

// A program ended while a temporary folder is being made: the cleanup waits
// until the folder is registered, then removes it.
TEST(PendingCleanup, WaitsForAFolderBeingMadeUnderAHold)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral(".Bericht.xlsx.abc"));
    std::thread cleaner;
    // Declared outside the block, so that the registration outlives the hold.
    PendingCleanup entry;
    {
        const CleanupHold hold;
        cleaner = std::thread([] { runPendingCleanup(); });
        QThread::msleep(50);
        ASSERT_TRUE(QDir().mkpath(folder));
        entry = PendingCleanup::path(folder);
    }
    // Joined only after the hold has ended: the cleaner waits for it, and joining inside the block
    // would never return.
    cleaner.join();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

} // namespace
} // namespace kl
