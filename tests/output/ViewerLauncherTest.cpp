#include "output/ViewerLauncher.h"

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
        [&ends](bool, qint64) { ++ends; }));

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
        bool ranLong;
    };
    const Case cases[] = {
        {"exit 0", true, false},
        {"sleep 3; exit 1", false, true},
        {"exit 134", false, false},
        {"kill -SEGV $$", false, false},
        {"sleep 3; kill -SEGV $$", false, true},
        {"test \"$TMPDIR\" = /viewer/tmp && test -n \"$HOME\"", true, false},
    };
    ViewerLauncher launcher;
    const QString sh = launcher.findProgram(QStringLiteral("sh"));
    std::vector<std::optional<bool>> ends(std::size(cases));
    std::vector<qint64> ran(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(
            launcher.startTracked(sh, {QStringLiteral("-c"), QString::fromUtf8(cases[i].script)},
                                  {QStringLiteral("TMPDIR=/viewer/tmp")},
                                  [&ends, &ran, i](bool normalEnd, qint64 milliseconds) {
                                      ends[i] = normalEnd;
                                      ran[i] = milliseconds;
                                  }))
            << cases[i].script;
    ASSERT_TRUE(waitUntil([&] {
        return std::all_of(ends.begin(), ends.end(),
                           [](const auto& end) { return end.has_value(); });
    }));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(*ends[i], cases[i].normalEnd) << cases[i].script;
        EXPECT_EQ(ran[i] >= 3000, cases[i].ranLong) << cases[i].script << ": " << ran[i];
    }
}

TEST(ViewerLauncher, ProgramThatCannotStart)
{
    ViewerLauncher launcher;
    EXPECT_TRUE(launcher.findProgram(QStringLiteral("kein-solches-programm-xyz")).isEmpty());
    int ends = 0;
    EXPECT_FALSE(launcher.startTracked(QStringLiteral("/nicht/vorhanden"), {}, {},
                                       [&ends](bool, qint64) { ++ends; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 0);
}

// The build of LibreOffice without windows has no GUI plugin beside soffice;
// soffice itself is mostly a link into that folder.
TEST(ViewerLauncher, CalcWithoutGuiPluginsShowsNoWindows)
{
    QTemporaryDir dir;
    const QDir root(dir.path());
    for (const char* folder : {"nogui/program", "full/program", "bin"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
    const auto touch = [&root](const QString& name) {
        QFile file(root.filePath(name));
        return file.open(QIODevice::WriteOnly);
    };
    for (const char* file :
         {"nogui/program/soffice", "nogui/program/libvcllo.so", "full/program/soffice",
          "full/program/libvcllo.so", "full/program/libvclplug_gtk3lo.so"})
        ASSERT_TRUE(touch(QString::fromLatin1(file)));
    ASSERT_TRUE(QFile::link(root.filePath("full/program/soffice"), root.filePath("bin/soffice")));
    const ViewerLauncher launcher;
    EXPECT_FALSE(launcher.canShowWindows(root.filePath("nogui/program/soffice")));
    EXPECT_TRUE(launcher.canShowWindows(root.filePath("full/program/soffice")));
    EXPECT_TRUE(launcher.canShowWindows(root.filePath("bin/soffice")));
    EXPECT_FALSE(launcher.canShowWindows(root.filePath("bin/fehlt")));
}

// An opener counts as having shown the file only when a program took it up:
// named it on its command line, held it open or locked it as LibreOffice
// does. One that fails, or ends at once leaving nobody with the file, showed
// nothing.
TEST(ViewerLauncher, AnOpenerHasShownTheFileOnlyWhenAProgramTookItUp)
{
    struct Case {
        const char* what;
        const char* script; // $1 is the file
        bool shown;
    };
    const Case cases[] = {
        {"no method available", "exit 3", false},
        {"success at once, no program", "exit 0", false},
        {"a viewer named on its command line", "sh -c 'sleep 20; :' viewer \"$1\" & exit 0", true},
        {"a viewer holding it open", "(exec 3<\"$1\"; sleep 20) & exit 0", true},
        {"LibreOffice's lock file",
         "sleep 1; touch \"$(dirname \"$1\")/.~lock.$(basename \"$1\")#\"; exit 0", true},
    };
    QTemporaryDir dir;
    ViewerLauncher launcher;
    const QString sh = launcher.findProgram(QStringLiteral("sh"));
    std::vector<std::optional<bool>> shown(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const QString file = dir.filePath(QStringLiteral("Bericht-%1.xlsx").arg(i));
        QFile(file).open(QIODevice::WriteOnly);
        ASSERT_TRUE(launcher.startOpener(
            sh, {QStringLiteral("-c"), QString::fromUtf8(cases[i].script), sh, file}, file,
            [&shown, i](bool wasShown) { shown[i] = wasShown; }))
            << cases[i].what;
    }
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::all_of(shown.begin(), shown.end(),
                               [](const auto& result) { return result.has_value(); });
        },
        30000));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(*shown[i], cases[i].shown) << cases[i].what;
}

} // namespace
} // namespace kl
