#include "reports/ViewerLauncher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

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

// Runs the event loop, through which the ends are reported.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    return done();
}

// The spreadsheet program runs as the child of a starter: ending what was
// started must end both, and that end is not reported as the viewer's own.
TEST(ViewerLauncher, StopTrackedEndsTheStarterAndItsChildren)
{
    QTemporaryDir dir;
    const QString pids = dir.filePath(QStringLiteral("pids"));
    ViewerLauncher launcher;
    ASSERT_FALSE(launcher.findProgram(QStringLiteral("sh")).isEmpty());
    int ends = 0;
    ASSERT_TRUE(launcher.startTracked(
        launcher.findProgram(QStringLiteral("sh")),
        {QStringLiteral("-c"), QStringLiteral("sleep 60 & echo $$ $! > '%1'; wait").arg(pids)}, {},
        [&ends](bool) { ++ends; }));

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
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 0);
}

// Watched for the whole run: a failure long after the start counts, and a
// start that ends at once with success (a hand-over to a running instance)
// is a success.
TEST(ViewerLauncher, ReportsHowATrackedProgramEnds)
{
    struct Case {
        const char* script;
        bool normalEnd;
    };
    const Case cases[] = {
        {"exit 0", true},
        {"sleep 3; exit 1", false},
        {"exit 134", false},
        {"kill -SEGV $$", false},
        {"test \"$TMPDIR\" = /viewer/tmp && test -n \"$HOME\"", true},
    };
    ViewerLauncher launcher;
    const QString sh = launcher.findProgram(QStringLiteral("sh"));
    std::vector<std::optional<bool>> ends(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(
            launcher.startTracked(sh, {QStringLiteral("-c"), QString::fromUtf8(cases[i].script)},
                                  {QStringLiteral("TMPDIR=/viewer/tmp")},
                                  [&ends, i](bool normalEnd) { ends[i] = normalEnd; }))
            << cases[i].script;
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(ends.begin(), ends.end(),
                           [](const auto& end) { return end.has_value(); });
    }));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(*ends[i], cases[i].normalEnd) << cases[i].script;
}

TEST(ViewerLauncher, ProgramThatCannotStart)
{
    ViewerLauncher launcher;
    EXPECT_TRUE(launcher.findProgram(QStringLiteral("kein-solches-programm-xyz")).isEmpty());
    int ends = 0;
    EXPECT_FALSE(launcher.startTracked(QStringLiteral("/nicht/vorhanden"), {}, {},
                                       [&ends](bool) { ++ends; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 0);
}

} // namespace
} // namespace kl
