/*
 * Checks how SpreadsheetApplication keeps a workbook made from a template and hands it to a
 * viewer, without starting a program. The fixture saves a small template in a temporary folder,
 * and application() builds the object under test around a FakeLauncher that claims to find just
 * the given programs. What would be started is read from the launcher's records, while the files
 * the application writes are real and are checked on disk. With Calc those files go away on quit;
 * with the desktop default they stay.
 */
#include "reports/SpreadsheetApplication.h"
#include "outside/workbook/Workbook.h"
#include "outside/workbook/WorkbookError.h"
#include "reports/ViewerLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kl {
namespace {

unsigned modeOf(const QString& path)
{
    struct stat status {};
    // The failure value lies outside 0 to 0777, so a missing file can never equal an expected
    // mode.
    if (::stat(path.toLocal8Bit().constData(), &status) != 0)
        return 0xFFFF;
    return status.st_mode & 0777;
}

// Gives an empty array both for an empty file and for one that cannot be opened; a caller that
// compares contents must rule out empty first.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records what would be started; knows only the programs it is given.
class FakeLauncher : public ViewerLauncher {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    QStringList installed;
    std::vector<Call> tracked;
    std::vector<Call> detached;
    int stops = 0;

    QString findProgram(const QString& name) const override
    {
        // An empty string stands for a program that is not installed.
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    bool startTracked(const QString& program, const QStringList& arguments) override
    {
        // A start is recorded and reported as successful, so a false from show() in these tests
        // does not come from a failed start.
        tracked.push_back({program, arguments});
        return true;
    }
    bool startDetached(const QString& program, const QStringList& arguments) override
    {
        detached.push_back({program, arguments});
        return true;
    }
    void stopTracked() override { ++stops; }
};

class SpreadsheetApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The template is a real file, because addWorkbook takes a path and reads it.
        auto workbook = Workbook::createEmpty({QStringLiteral("Kontrollliste")});
        workbook->activeSheet().setValue(2, 1, QStringLiteral("Anna Forst"));
        m_template = m_folder.filePath(QStringLiteral("Vorlage.xlsx"));
        workbook->save(m_template);
    }

    // Not owned: it points to the launcher inside the application made last and is valid only as
    // long as that application lives.
    FakeLauncher* m_launcher = nullptr;
    QTemporaryDir m_folder;
    QString m_template;

    std::unique_ptr<SpreadsheetApplication> application(QStringList installed)
    {
        auto launcher = std::make_unique<FakeLauncher>();
        launcher->installed = std::move(installed);
        // The pointer has to be taken before the move below, which leaves launcher empty.
        m_launcher = launcher.get();
        return std::make_unique<SpreadsheetApplication>(
            std::move(launcher), m_folder.filePath(QStringLiteral("Berichte")));
    }
};

TEST_F(SpreadsheetApplicationTest, WorkbookFromTemplateKeepsTheOldOneOnFailure)
{
    auto app = application({});
    EXPECT_EQ(app->workbooksCount(), 0);
    EXPECT_EQ(app->activeWorkbook(), nullptr);
    EXPECT_THROW(app->addWorkbook(m_folder.filePath(QStringLiteral("fehlt.xltx"))), WorkbookError);
    EXPECT_EQ(app->workbooksCount(), 0);
    Workbook& workbook = app->addWorkbook(m_template);
    EXPECT_EQ(app->activeWorkbook(), &workbook);
    // With a workbook already open, a failed load must leave that same object active, not just
    // some workbook; hence the comparison of addresses.
    EXPECT_THROW(app->addWorkbook(m_folder.filePath(QStringLiteral("fehlt.xltx"))), WorkbookError);
    EXPECT_EQ(app->activeWorkbook(), &workbook);
    app->closeWorkbook();
    EXPECT_EQ(app->workbooksCount(), 0);
    EXPECT_FALSE(app->show());
}

TEST_F(SpreadsheetApplicationTest, CalcOpensAPrivateCopyInAnInstanceOfItsOwn)
{
    auto app = application({QStringLiteral("soffice"), QStringLiteral("xdg-open")});
    const QByteArray templateBytes = contents(m_template);
    // Two unreadable files would both give empty contents and make the comparison at the end pass
    // for nothing.
    ASSERT_FALSE(templateBytes.isEmpty());
    // The change exists only in memory, so finding it in the opened file proves that the current
    // workbook was saved and not the template copied.
    app->addWorkbook(m_template).activeSheet().setValue(3, 1, QStringLiteral("neu"));
    ASSERT_TRUE(app->show());
    ASSERT_EQ(m_launcher->tracked.size(), 1u);
    EXPECT_TRUE(m_launcher->detached.empty());

    // A reference into the tracked vector, which the second show() may reallocate. What is needed
    // after that is copied into profileArgument and file, and call is not used again.
    const FakeLauncher::Call& call = m_launcher->tracked.front();
    EXPECT_EQ(call.program, QStringLiteral("/usr/bin/soffice"));
    ASSERT_EQ(call.arguments.size(), 6);
    const QString profileArgument = call.arguments.at(0);
    ASSERT_TRUE(profileArgument.startsWith(QStringLiteral("-env:UserInstallation=file:///")));
    const QString profile = QUrl(profileArgument.section(QLatin1Char('='), 1)).toLocalFile();
    EXPECT_TRUE(QFileInfo(profile).isDir());
    EXPECT_EQ(call.arguments.mid(1, 4), (QStringList{"--nologo", "--norestore", "--calc", "-n"}));

    const QString file = call.arguments.at(5);
    // Only the owner may read the copy or enter its folder.
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(file).absolutePath()), 0700u);
    EXPECT_EQ(Workbook::fromTemplate(file)->activeSheet().value(3, 1),
              QVariant(QStringLiteral("neu")));

    // A second showing gets a file of its own in the same instance's profile.
    ASSERT_TRUE(app->show());
    ASSERT_EQ(m_launcher->tracked.size(), 2u);
    EXPECT_NE(m_launcher->tracked.back().arguments.at(5), file);
    EXPECT_EQ(m_launcher->tracked.back().arguments.at(0), profileArgument);

    app->quit();
    // The template is only read.
    EXPECT_EQ(contents(m_template), templateBytes);
    // At least one stop is asked for, so stopping more than once is allowed.
    EXPECT_GE(m_launcher->stops, 1);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(profile));
    EXPECT_EQ(app->workbooksCount(), 0);
}

TEST_F(SpreadsheetApplicationTest, DesktopDefaultGetsACopyThatIsNeverCleaned)
{
    auto app = application({QStringLiteral("xdg-open")});
    app->addWorkbook(m_template);
    ASSERT_TRUE(app->show());
    ASSERT_TRUE(app->show());
    // xdg-open is started detached, and the launcher's stopTracked is only for tracked programs.
    // The application cannot tell when such a viewer is done with its file, so the copies must
    // outlive quit().
    ASSERT_EQ(m_launcher->detached.size(), 2u);
    // value(0) gives an empty string if there is no argument, where at(0) would be out of range.
    const QString first = m_launcher->detached.front().arguments.value(0);
    const QString second = m_launcher->detached.back().arguments.value(0);
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), m_folder.filePath(QStringLiteral("Berichte")));
    app->quit();
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
}

TEST_F(SpreadsheetApplicationTest, NoProgramToShowIt)
{
    auto app = application({});
    // A workbook is open here, so the missing program is the only reason left for show() to fail.
    app->addWorkbook(m_template);
    EXPECT_FALSE(app->show());
}

} // namespace
} // namespace kl
