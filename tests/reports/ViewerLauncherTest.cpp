#include "reports/ViewerLauncher.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace kl {
namespace {

// Alive and not a zombie waiting for its parent.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray fields = stat.readAll();
    const qsizetype close = fields.lastIndexOf(')');
    return close > 0 && fields.mid(close + 2, 1) != "Z";
}

// The spreadsheet program runs as the child of a starter: ending what was
// started must end both.
TEST(ViewerLauncher, StopTrackedEndsTheStarterAndItsChildren)
{
    QTemporaryDir dir;
    const QString pids = dir.filePath(QStringLiteral("pids"));
    ViewerLauncher launcher;
    ASSERT_FALSE(launcher.findProgram(QStringLiteral("sh")).isEmpty());
    ASSERT_TRUE(launcher.startTracked(
        launcher.findProgram(QStringLiteral("sh")),
        {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $$ $! > '%1'; wait").arg(pids)}));

    QList<qint64> started;
    for (int attempt = 0; attempt < 100 && started.size() < 2; ++attempt) {
        QThread::msleep(50);
        QFile file(pids);
        if (file.open(QIODevice::ReadOnly)) {
            started.clear();
            for (const QByteArray& pid : file.readAll().simplified().split(' '))
                if (pid.toLongLong() > 0)
                    started << pid.toLongLong();
        }
    }
    ASSERT_EQ(started.size(), 2);
    for (qint64 pid : started)
        EXPECT_TRUE(running(pid)) << pid;

    launcher.stopTracked();
    for (int attempt = 0; attempt < 100 && (running(started[0]) || running(started[1])); ++attempt)
        QThread::msleep(50);
    for (qint64 pid : started)
        EXPECT_FALSE(running(pid)) << pid;
}

TEST(ViewerLauncher, ProgramThatCannotStartOrEndsAtOnce)
{
    ViewerLauncher launcher;
    EXPECT_TRUE(launcher.findProgram(QStringLiteral("kein-solches-programm-xyz")).isEmpty());
    EXPECT_FALSE(launcher.startTracked(QStringLiteral("/nicht/vorhanden"), {}));
    // A spreadsheet program without a user interface aborts at start.
    const QString sh = launcher.findProgram(QStringLiteral("sh"));
    EXPECT_FALSE(launcher.startTracked(sh, {QStringLiteral("-c"), QStringLiteral("exit 134")}));
    EXPECT_FALSE(launcher.startTracked(sh, {QStringLiteral("-c"), QStringLiteral("exit 0")}));
}

} // namespace
} // namespace kl
