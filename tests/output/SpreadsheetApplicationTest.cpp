/*
 * Tests how SpreadsheetApplication shows a workbook and what becomes of the copies it writes.
 * FakeLauncher takes the place of the real launcher: it starts nothing, records each call and
 * keeps the callbacks, so a test plays the end of a program by calling onEnd or onShown itself, in
 * the order it wants. Calc is a tracked start with a private profile and files that go when it
 * ends; the desktop's opener gets a copy that stays unless nothing showed it. Tests that expect
 * failures set a handler before show() and compare the rescued reports with contents read earlier.
 */
#include "output/SpreadsheetApplication.h"
#include "office/OfficeProgram.h"
#include "output/CalcProfile.h"
#include "output/RescuedReport.h"
#include "output/ViewerLauncher.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kl {
namespace {

unsigned modeOf(const QString& path)
{
    struct stat status {};
    // A failed stat gives a value outside the range 0 to 0777, so it cannot equal any mode a test
    // expects.
    if (::stat(path.toLocal8Bit().constData(), &status) != 0)
        return 0xFFFF;
    return status.st_mode & 0777;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the same empty result as an empty one, so compare against contents
    // known not to be empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Records what would be started; knows only the programs it is given.
class FakeLauncher : public ViewerLauncher {
public:
    struct Call {
        QString program;
        QStringList arguments;
        QStringList environment;
        // The callbacks are kept and not called here; a test that calls neither leaves the program
        // running as far as the application knows.
        EndHandler onEnd;
        ShownHandler onShown;
    };
    QStringList installed;
    bool calcHasWindows = true;
    std::vector<Call> tracked;
    std::vector<Call> detached;
    int stops = 0;

    QString findProgram(const QString& name) const override
    {
        // Gives a path for a listed name and a null string otherwise. Since installed is read at
        // each call, a test can take a program away between two showings.
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    }
    bool canShowWindows(const QString&) const override { return calcHasWindows; }
    bool startTracked(const QString& program, const QStringList& arguments,
                      const QStringList& environment, EndHandler onEnd) override
    {
        tracked.push_back({program, arguments, environment, std::move(onEnd), {}});
        return true;
    }
    bool startOpener(const QString& program, const QStringList& arguments, const QString& file,
                     ShownHandler onShown) override
    {
        // The file has to be the one and only argument, so a test can read the copy's path from
        // arguments.
        EXPECT_EQ(arguments, QStringList{file});
        detached.push_back({program, arguments, {}, {}, std::move(onShown)});
        return true;
    }
    void stopTracked() override { ++stops; }
};

class SpreadsheetApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto workbook = Workbook::createEmpty({QStringLiteral("Kontrollliste")});
        workbook->activeSheet().setValue(2, 1, QStringLiteral("Anna Forst"));
        m_template = m_folder.filePath(QStringLiteral("Vorlage.xlsx"));
        workbook->save(m_template);
    }

    // The application owns the launcher; this pointer is valid while the last one made by
    // application() lives.
    FakeLauncher* m_launcher = nullptr;
    QTemporaryDir m_folder;
    QString m_template;

    std::unique_ptr<SpreadsheetApplication> application(QStringList installed)
    {
        auto launcher = std::make_unique<FakeLauncher>();
        launcher->installed = std::move(installed);
        // Taken before the move below, after which the local pointer is empty.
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
    // Once with no workbook and once with one open: a template that cannot be read must leave the
    // state as it was in both cases.
    EXPECT_THROW(app->addWorkbook(m_folder.filePath(QStringLiteral("fehlt.xltx"))), WorkbookError);
    EXPECT_EQ(app->workbooksCount(), 0);
    Workbook& workbook = app->addWorkbook(m_template);
    EXPECT_EQ(app->activeWorkbook(), &workbook);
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
    ASSERT_FALSE(templateBytes.isEmpty());
    app->addWorkbook(m_template).activeSheet().setValue(3, 1, QStringLiteral("neu"));
    ASSERT_TRUE(app->show());
    ASSERT_EQ(m_launcher->tracked.size(), 1u);
    EXPECT_TRUE(m_launcher->detached.empty());

    // This refers into a vector that the second show() may reallocate, so the values needed after
    // that are copied into strings first.
    const FakeLauncher::Call& call = m_launcher->tracked.front();
    EXPECT_EQ(call.program, QStringLiteral("/usr/bin/soffice"));
    ASSERT_EQ(call.arguments.size(), 6);
    const QString profileArgument = call.arguments.at(0);
    ASSERT_TRUE(profileArgument.startsWith(QStringLiteral("-env:UserInstallation=file:///")));
    const QString profile = QUrl(profileArgument.section(QLatin1Char('='), 1)).toLocalFile();
    EXPECT_TRUE(QFileInfo(profile).isDir());
    EXPECT_EQ(call.arguments.mid(1, 4), (QStringList{"--nologo", "--norestore", "--calc", "-n"}));

    const QString file = call.arguments.at(5);
    // Both the file and its folder are closed to other users, as a report can hold personal data.
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(QFileInfo(file).absolutePath()), 0700u);
    // The copy is opened again to show that it holds the change made in memory, which the template
    // does not have.
    EXPECT_EQ(Workbook::fromTemplate(file)->activeSheet().value(3, 1),
              QVariant(QStringLiteral("neu")));

    // A second showing gets a file of its own in the same instance's profile.
    ASSERT_TRUE(app->show());
    ASSERT_EQ(m_launcher->tracked.size(), 2u);
    EXPECT_NE(m_launcher->tracked.back().arguments.at(5), file);
    EXPECT_EQ(m_launcher->tracked.back().arguments.at(0), profileArgument);

    // The checks below cover all that quit() has to do: stop the tracked program, remove files and
    // profile, and close the workbook.
    app->quit();
    // The template is only read.
    EXPECT_EQ(contents(m_template), templateBytes);
    EXPECT_GE(m_launcher->stops, 1);
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(profile));
    EXPECT_EQ(app->workbooksCount(), 0);
}

// A socket file as LibreOffice leaves its pipe behind.
bool makeSocketFile(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    // sun_path has a fixed size and needs room for a closing zero, so a name that would just fill
    // it is refused too.
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    // No zero is copied: the structure was zeroed at the start, so the rest of sun_path already
    // ends the name.
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    // bind() made the file, and closing the socket does not remove it, which gives the stale pipe
    // the test needs.
    if (fd >= 0)
        ::close(fd);
    return bound;
}

// What a rescued report holds while the failure is being handled: its
// contents, read from its file, and its label.
struct Rescued {
    QByteArray contents;
    QString description;
    // Lets whole vectors of reports be compared, so their number and order are checked along with
    // the contents.
    bool operator==(const Rescued&) const = default;
};

std::vector<Rescued> readRescued(const std::vector<RescuedReport>& reports)
{
    std::vector<Rescued> read;
    // The contents are read here, inside the handler, because the files are gone once it has
    // returned.
    for (const RescuedReport& report : reports)
        read.push_back({report.contents(), report.label().description});
    return read;
}

// Running times in milliseconds, passed to onEnd: one that counts as ending at once and one that
// counts as a real session.
constexpr qint64 kAtOnce = 1000;
constexpr qint64 kAMinute = 60000;

// Each start of Calc is watched to its end. A start that hands its report to
// the running instance ends at once with success; a failure end, however
// late, hands back the reports that instance held, and only when no Calc
// runs any more do its files, temporary folder and pipe go. A rescued
// report's file stays while the failure is handled.
TEST_F(SpreadsheetApplicationTest, AReportStaysUntilCalcHasEndedNormally)
{
    auto app = application({QStringLiteral("soffice")});
    std::vector<std::vector<Rescued>> failures;
    app->setViewerFailureHandler([&](const std::vector<RescuedReport>& reports) {
        failures.push_back(readRescued(reports));
    });
    Workbook& workbook = app->addWorkbook(m_template);
    QStringList files;
    QList<Rescued> written;
    for (const char* text : {"erster", "zweiter", "dritter"}) {
        workbook.activeSheet().setValue(1, 1, QString::fromUtf8(text));
        ASSERT_TRUE(app->show({QString::fromUtf8(text), QStringLiteral("bericht.xlsx")}));
        files << m_launcher->tracked.back().arguments.at(5);
        // Read now, since the file will have been removed by the time the rescued contents are
        // compared.
        written << Rescued{contents(files.back()), QString::fromUtf8(text)};
    }
    const FakeLauncher::Call& first = m_launcher->tracked.front();
    const QString profile = QUrl(first.arguments.at(0).section(QLatin1Char('='), 1)).toLocalFile();

    // LibreOffice's temporary folder lies in the program's private folder.
    ASSERT_EQ(first.environment.size(), 1);
    ASSERT_TRUE(first.environment.first().startsWith(QStringLiteral("TMPDIR=")));
    const QString calcTemp = first.environment.first().section(QLatin1Char('='), 1);
    // The temporary folder and the reports are siblings in one folder.
    EXPECT_EQ(QFileInfo(calcTemp).absolutePath(), QFileInfo(files.first()).absolutePath());
    ASSERT_TRUE(QFileInfo(calcTemp).isDir());
    // With a file in it the folder cannot be removed as an empty one; it has to go with its
    // contents.
    QFile leftover(QDir(calcTemp).filePath(QStringLiteral("lu1234.tmp")));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    const QString pipe = officePipePaths(profile).first();
    ASSERT_TRUE(makeSocketFile(pipe)) << pipe.toStdString();

    // The first start still runs, so the second report now belongs to that instance. Its file must
    // stay, although the process started for it has ended.
    m_launcher->tracked.at(1).onEnd(true, kAtOnce);   // handed over
    m_launcher->tracked.at(2).onEnd(false, kAMinute); // failed while the first runs
    ASSERT_EQ(failures.size(), 1u);
    // Just the third report comes back: the other two are held by the instance that is still
    // running, and so is the pipe.
    EXPECT_EQ(failures.back(), std::vector<Rescued>{written.at(2)});
    EXPECT_FALSE(QFileInfo::exists(files.at(2)));
    EXPECT_TRUE(QFileInfo::exists(files.at(0)));
    EXPECT_TRUE(QFileInfo::exists(files.at(1)));
    EXPECT_TRUE(QFileInfo::exists(pipe));

    m_launcher->tracked.at(0).onEnd(false, kAMinute); // crashed, holding two reports
    ASSERT_EQ(failures.size(), 2u);
    // The first start failed with two reports in hand, its own and the one handed over, and both
    // come back in the order they were shown.
    EXPECT_EQ(failures.back(), (std::vector<Rescued>{written.at(0), written.at(1)}));
    for (const QString& file : files)
        EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_FALSE(QFileInfo::exists(calcTemp));
    EXPECT_FALSE(QFileInfo::exists(pipe));

    // The next start gets a fresh temporary folder; a normal end loses nothing.
    ASSERT_TRUE(app->show());
    EXPECT_TRUE(QFileInfo(calcTemp).isDir());
    const QString next = m_launcher->tracked.back().arguments.at(5);
    m_launcher->tracked.back().onEnd(true, kAMinute);
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(next));
    EXPECT_FALSE(QFileInfo::exists(calcTemp));

    // A Calc that ends at once with success, with no instance to hand its
    // report to, has shown nothing.
    ASSERT_TRUE(app->show({QStringLiteral("vierter"), QStringLiteral("b.xlsx")}));
    // The same quick success that meant a handover above is a failure here, because no other start
    // is running. The contents are read before the end removes the file.
    const QByteArray fourth = contents(m_launcher->tracked.back().arguments.at(5));
    m_launcher->tracked.back().onEnd(true, kAtOnce);
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures.back(), (std::vector<Rescued>{{fourth, QStringLiteral("vierter")}}));
}

// A LibreOffice without windows is passed over for the desktop's default.
TEST_F(SpreadsheetApplicationTest, CalcWithoutWindowsIsPassedOver)
{
    auto app = application({QStringLiteral("soffice"), QStringLiteral("xdg-open")});
    m_launcher->calcHasWindows = false;
    app->addWorkbook(m_template);
    ASSERT_TRUE(app->show());
    EXPECT_TRUE(m_launcher->tracked.empty());
    EXPECT_EQ(m_launcher->detached.size(), 1u);
    // With the opener gone too, Calc is still not used as a last resort, and show() reports that
    // nothing was started.
    m_launcher->installed = QStringList{QStringLiteral("soffice")};
    EXPECT_FALSE(app->show());
}

// The desktop's opener tells whether a program took up the copy; one that
// nothing showed is rescued with its label and goes after that.
TEST_F(SpreadsheetApplicationTest, ACopyThatNothingShowedIsRescued)
{
    auto app = application({QStringLiteral("xdg-open")});
    std::vector<std::vector<Rescued>> failures;
    app->setViewerFailureHandler([&](const std::vector<RescuedReport>& reports) {
        failures.push_back(readRescued(reports));
    });
    app->addWorkbook(m_template);
    ASSERT_TRUE(app->show({QStringLiteral("gezeigt"), QStringLiteral("a.xlsx")}));
    ASSERT_TRUE(app->show({QStringLiteral("verloren"), QStringLiteral("b.xlsx")}));
    ASSERT_EQ(m_launcher->detached.size(), 2u);
    const QString shown = m_launcher->detached.front().arguments.value(0);
    const QString lost = m_launcher->detached.back().arguments.value(0);
    const QByteArray lostContents = contents(lost);
    m_launcher->detached.front().onShown(true);
    EXPECT_TRUE(failures.empty());
    m_launcher->detached.back().onShown(false);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures.back(), (std::vector<Rescued>{{lostContents, QStringLiteral("verloren")}}));
    // The copy that was shown stays, since the program that took it up may still be using it.
    EXPECT_TRUE(QFileInfo::exists(shown));
    EXPECT_FALSE(QFileInfo::exists(lost));
}

// Calc keeps a document window's state in its profile: the private profile
// starts with Calc's window maximised.
TEST_F(SpreadsheetApplicationTest, TheProfileOpensCalcMaximised)
{
    auto app = application({QStringLiteral("soffice")});
    app->addWorkbook(m_template);
    ASSERT_TRUE(app->show());
    const QString profile =
        QUrl(m_launcher->tracked.front().arguments.at(0).section(QLatin1Char('='), 1))
            .toLocalFile();
    const QString settings = calcProfileSettingsPath(profile);
    EXPECT_EQ(settings, QDir(profile).filePath(QStringLiteral("user/registrymodifications.xcu")));
    const QString text = QString::fromUtf8(contents(settings));
    // The value has the form "x,y,width,height;state;...": four numbers, then the state, which is
    // the one captured group. The pieces of the pattern are joined into one string without breaks.
    const QRegularExpression item(QStringLiteral(
        R"(<item oor:path="/org\.openoffice\.Setup/Office/Factories/)"
        R"(org\.openoffice\.Setup:Factory\['com\.sun\.star\.sheet\.SpreadsheetDocument'\]">)"
        R"(<prop oor:name="ooSetupFactoryWindowAttributes" oor:op="fuse">)"
        R"(<value>\d+,\d+,\d+,\d+;(\d+);[^<]*</value></prop></item>)"));
    const QRegularExpressionMatch match = item.match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    // The maximised flag of LibreOffice's window state.
    EXPECT_TRUE(match.captured(1).toInt() & 4) << match.captured(1).toStdString();
    // Start and end are checked so that a file cut short or without its closing tag is noticed.
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml")));
    EXPECT_TRUE(text.trimmed().endsWith(QStringLiteral("</oor:items>")));
}

TEST_F(SpreadsheetApplicationTest, DesktopDefaultGetsACopyThatIsNeverCleaned)
{
    auto app = application({QStringLiteral("xdg-open")});
    app->addWorkbook(m_template);
    ASSERT_TRUE(app->show());
    ASSERT_TRUE(app->show());
    ASSERT_EQ(m_launcher->detached.size(), 2u);
    const QString first = m_launcher->detached.front().arguments.value(0);
    const QString second = m_launcher->detached.back().arguments.value(0);
    // Two showings of one workbook must not share a file, or the second would overwrite what the
    // first program has open.
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), m_folder.filePath(QStringLiteral("Berichte")));
    app->quit();
    // The opener's program is not tracked, so quit() cannot know whether it still needs the copies
    // and leaves both.
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
}

TEST_F(SpreadsheetApplicationTest, NoProgramToShowIt)
{
    // A workbook is open here, so the false comes from the missing programs and not from having
    // nothing to show.
    auto app = application({});
    app->addWorkbook(m_template);
    EXPECT_FALSE(app->show());
}

} // namespace
} // namespace kl
