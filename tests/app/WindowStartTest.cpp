/*
 * Starts the built window program as a separate process without a usable display and checks its
 * exit code and output. The help and version options alone must succeed; the other starts tried
 * must end with exit code 1 and a message that names the batch command. Both tests go through
 * runWindow, which sets the environment, waits for the end and gathers both streams.
 */
#include "support/BuildPrograms.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// The exit code stays -1 if the program does not start or finish in time, and is -2 after a crash;
// neither can pass for the 0 or 1 the tests expect.
struct Ended {
    int exitCode = -1;
    QString out;
    QString err;
};

// The window program with the desktop's display variables as given (empty:
// unset) and no platform named, as a start from a shell or a menu.
Ended runWindow(const QStringList& arguments, const QString& display = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed from the copied environment, so the result does not depend on the desktop or test
    // runner that started the tests.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QDir(kl::test::buildDir()).filePath(QStringLiteral("kontrollliste")), arguments);
    Ended ended;
    if (!process.waitForFinished(30000)) {
        // Ended and waited for here, so that no running process is left when the QProcess object
        // is destroyed.
        process.kill();
        process.waitForFinished();
        return ended;
    }
    ended.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    ended.out = QString::fromUtf8(process.readAllStandardOutput());
    ended.err = QString::fromUtf8(process.readAllStandardError());
    return ended;
}

TEST(WindowStart, HelpAndVersionNeedNoDisplay)
{
    const Ended help = runWindow({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("Aufruf: kontrollliste [VERBINDUNG|")))
        << help.out.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("/etc/xdg/tremsil-kontrollliste/brisvane.ini")));

    const Ended version = runWindow({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("kontrollliste (Tremsil-Kontrollliste) ")))
        << version.out.toStdString();
}

TEST(WindowStart, WithoutADisplayEveryOtherStartEndsWithAGermanMessage)
{
    const QString noDisplay = QStringLiteral("Kein Bildschirm gefunden");
    const QString batch = QStringLiteral("kontrollliste-batch");
    // No display at all; a display that cannot be reached (Qt would abort).
    const std::pair<QStringList, QString> cases[] = {
        {{}, QString()},
        {{QStringLiteral("Provider=SQLite;Data Source=x.sqlite")}, QString()},
        {{QStringLiteral("--help"), QStringLiteral("x")}, QString()},
        {{}, QStringLiteral(":97531")},
    };
    // The case of --help with a further argument shows that help is given without a display only
    // when it stands alone.
    for (const auto& [arguments, display] : cases) {
        const Ended ended = runWindow(arguments, display);
        EXPECT_EQ(ended.exitCode, 1) << arguments.join(' ').toStdString() << " on "
                                     << display.toStdString() << ": " << ended.err.toStdString();
        EXPECT_TRUE(ended.err.startsWith(noDisplay)) << ended.err.toStdString();
        EXPECT_TRUE(ended.err.contains(batch));
    }
}

} // namespace
