/*
 * Tests the claim on a local socket by which one instance keeps later ones from running beside it.
 * The first tests work inside this process, with a socket path in a temporary folder and leftovers
 * made by hand. The fixture tests start the real program several times with shared private runtime
 * and configuration folders, and connect to its socket to learn whether a run is up.
 */
#include "single_instance/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Keeps the event loop turning while it waits, since both instances of the in-process test live on
// this thread and their socket traffic is handled there. The last call of done also counts a
// condition met in the final round.
bool processEventsUntil(const std::function<bool()>& done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(SingleInstance, ALaterStartAsksTheFirstToComeToTheFront)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    kl::SingleInstance first(name);
    int activations = 0;
    QObject::connect(&first, &kl::SingleInstance::activationRequested, [&] { ++activations; });
    ASSERT_TRUE(first.claim());

    kl::SingleInstance second(name);
    // The refused claim is also what sends the request; the first instance only notices it once
    // events are processed.
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(processEventsUntil([&] { return activations == 1; }));
}

TEST(SingleInstance, ASocketLeftByACrashDoesNotBlock)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("instance"));
    {
        // What a crashed instance leaves: a bound socket file that nobody answers.
        const QByteArray path = QFile::encodeName(name);
        // A plain socket is used because QLocalServer would remove its file on closing.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zeroed address supplies the null byte that ends the path.
        std::memcpy(address.sun_path, path.constData(), path.size());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
        // Closing the descriptor does not remove the file that bind created, so the name is still
        // taken.
        ASSERT_TRUE(QFile::exists(name));
    }
    kl::SingleInstance next(name);
    EXPECT_TRUE(next.claim());
}

TEST(SingleInstance, TheSocketFolderMustBeTheUsersAlone)
{
    QTemporaryDir dir;
    // Does not exist yet: the first call must create it, the second accept it as it is.
    const QString made = dir.filePath(QStringLiteral("neu"));
    EXPECT_EQ(kl::ownPrivateFolder(made), made);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(kl::ownPrivateFolder(made), made); // found again as it was left

    const QString open = dir.filePath(QStringLiteral("offen"));
    ASSERT_TRUE(QDir().mkdir(open));
    // Mode 0705: others may read and enter the folder, which is reason enough to refuse it.
    ASSERT_TRUE(QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther));
    const QString file = dir.filePath(QStringLiteral("datei"));
    QFile(file).open(QIODevice::WriteOnly);
    const QString link = dir.filePath(QStringLiteral("verweis"));
    ASSERT_TRUE(QFile::link(made, link));
    // The link leads to the folder accepted above, so it can only be refused for being a link.
    for (const QString& refused : {open, file, link})
        EXPECT_EQ(kl::ownPrivateFolder(refused), QString()) << refused.toStdString();
}

// Two real program runs: the second ends without a window and still records
// its window position; a killed first run does not block the next one.
class TwoPrograms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A build folder named in the environment wins over the compiled-in one; an empty value
        // counts as unset.
        const QString build = qEnvironmentVariable("KL_BUILD_DIR");
        m_program = QDir(build.isEmpty() ? QStringLiteral(KL_BINARY_DIR) : build)
                        .filePath(QStringLiteral("kontrollliste"));
        // A skip in SetUp also keeps the test body from running.
        if (!QFile::exists(m_program))
            GTEST_SKIP() << "program not built: " << m_program.toStdString();
        ASSERT_TRUE(QDir().mkpath(m_home.filePath("runtime")));
        QFile::setPermissions(m_home.filePath("runtime"), QFileDevice::ReadOwner |
                                                              QFileDevice::WriteOwner |
                                                              QFileDevice::ExeOwner);
        QFile ini(m_home.filePath("brisvane.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("PathTemplates=" + m_home.path().toUtf8() + "\n");
    }
    // Each run gets the same folders, so that the runs meet at one socket and settings file. The
    // caller owns the process, and QProcess kills a program still running when it is destroyed.
    std::unique_ptr<QProcess> start()
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", m_home.filePath("runtime"));
        env.insert("XDG_CONFIG_HOME", m_home.filePath("config"));
        process->setProcessEnvironment(env);
        // No database: the window stays open and empty, which is enough here.
        process->start(m_program, {"Provider=SQLite;Data Source=" + m_home.filePath("fehlt.db") +
                                   "|" + m_home.filePath("brisvane.ini")});
        return process;
    }
    // Connecting proves that a live process listens; a socket file left behind would refuse.
    bool listening() const
    {
        QLocalSocket socket;
        socket.connectToServer(m_home.filePath("runtime/tremsil-kontrollliste"));
        return socket.waitForConnected(200);
    }
    QString m_program;
    QTemporaryDir m_home;
};

TEST_F(TwoPrograms, TheSecondEndsAndTheFirstRunsOn)
{
    auto first = start();
    ASSERT_TRUE(first->waitForStarted());
    // The second must not start earlier, or it could win the claim itself.
    ASSERT_TRUE(processEventsUntil([&] { return listening(); }));

    auto second = start();
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);
    QSettings written(m_home.filePath("config/Drosmel_exe/Drosmel_exe.conf"), QSettings::IniFormat);
    // A missing key also reads as 0, so only a written, non-zero position passes.
    EXPECT_NE(written.value("FormPos/X").toInt(), 0);
    EXPECT_NE(written.value("FormPos/Y").toInt(), 0);

    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    // SIGKILL gives the first run no chance to tidy up its socket. Waiting for its end ensures
    // that whoever answers below is the third run.
    first->waitForFinished();
    auto third = start();
    ASSERT_TRUE(third->waitForStarted());
    EXPECT_TRUE(processEventsUntil([&] { return listening(); }));
    EXPECT_EQ(third->state(), QProcess::Running);
    third->kill();
    third->waitForFinished();
}

} // namespace
