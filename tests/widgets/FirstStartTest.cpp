#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kBuild = QStringLiteral(KL_BINARY_DIR);
const QString kSource = QStringLiteral(KL_SOURCE_DIR);

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The build's rule for the configuration file beside the programs, run on a
// folder of its own.
int runIniRule(const QString& folder)
{
    return QProcess::execute(QStringLiteral("cmake"),
                             {"-DSOURCE=" + kSource + "/cmake/brisvane.ini",
                              "-DTARGET=" + QDir(folder).filePath("brisvane.ini"), "-P",
                              kSource + "/cmake/BrisvaneIni.cmake"});
}

// The README's first start on a fresh clone: from the clone's folder,
//   build/kontrollliste "Provider=SQLite;Data Source=build/demo.sqlite"
// with the build's brisvane.ini and the demo database, and nothing of the
// user's: the window comes up and stays until it is closed.
TEST(FirstStart, TheReadmesStartOnAFreshClone)
{
    QTemporaryDir clone;
    const QString build = clone.filePath("build");
    ASSERT_TRUE(QDir().mkpath(build));
    for (const char* name : {"kontrollliste", "Kontrollliste.xltx"})
        ASSERT_TRUE(QFile::copy(QDir(kBuild).filePath(name), QDir(build).filePath(name))) << name;
    QFile::setPermissions(QDir(build).filePath("kontrollliste"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(runIniRule(build), 0);
    const QString ini = QDir(build).filePath("brisvane.ini");
    EXPECT_TRUE(readAll(ini).contains("\nPathTemplates=\n"));
    ASSERT_EQ(QProcess::execute(QDir(kBuild).filePath("kl-demo-db"),
                                {QDir(build).filePath("demo.sqlite")}),
              0);

    const QString runtime = clone.filePath("run");
    ASSERT_TRUE(QDir().mkpath(runtime));
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("HOME", clone.filePath("home"));
    environment.insert("XDG_CONFIG_HOME", clone.filePath("config"));
    environment.insert("XDG_DATA_HOME", clone.filePath("data"));
    environment.insert("XDG_RUNTIME_DIR", runtime);
    // Shown, pictured and closed by the program itself after half a second;
    // a refused start would stop at a message box and never end.
    const QString picture = clone.filePath("window.png");
    environment.insert("KL_SCREENSHOT", picture);

    QProcess window;
    window.setWorkingDirectory(clone.path());
    window.setProcessEnvironment(environment);
    window.start("build/kontrollliste", {"Provider=SQLite;Data Source=build/demo.sqlite"});
    ASSERT_TRUE(window.waitForStarted());
    const bool ended = window.waitForFinished(60000);
    if (!ended)
        window.kill();
    ASSERT_TRUE(ended) << "the window did not come up";
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 0) << window.readAllStandardError().toStdString();
    EXPECT_EQ(QImage(picture).size(), QSize(484, 565));

    // Built again, the rule leaves an edited file alone.
    QFile edited(ini);
    ASSERT_TRUE(edited.open(QIODevice::Append));
    edited.write("; edited\n");
    edited.close();
    ASSERT_EQ(runIniRule(build), 0);
    EXPECT_TRUE(readAll(ini).endsWith("PathTemplates=\n; edited\n"));
}

} // namespace
