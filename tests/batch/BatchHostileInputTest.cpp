// The batch command given what a careless user or a hostile database gives
// it: each case ends in a clear refusal without an output file, or in a
// sound report.

#include "support/BuildPrograms.h"
#include "support/SqliteFixture.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kl {
namespace {

using test::SqliteFixture;

// One list, 101, with the rows it refers to by id. The cases ask for 101 where the command must
// find a list and for 999 where it must not.
const QString kData = QStringLiteral(R"sql(
INSERT INTO waldort VALUES (1, '12', '3', NULL, NULL, NULL, NULL);
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name, plz, ort, strasse) VALUES
  (1, 'Anna', 'Forst', '12345', 'Eichstadt', 'Waldweg 1');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort,
                  stk, kubatur, kubrm) VALUES
  (1, '101', '2026-10-06', 1, 1, '7', 1, 1, 4, 2.0, 3.0);
)sql");

using test::batchProgram;

// Two negative codes tell the runs without an exit code of their own apart: -1 as below, and -2
// for a program that a signal or crash ended. Neither can equal a code that a test expects.
struct Result {
    int exitCode = -1; // -1: did not end in time
    QString out;
    QString err;
};

// Runs the command to its end and collects both streams. A program that cannot be started comes
// back as -1 as well, because waitForFinished() then returns false too.
Result runBatch(const QStringList& arguments)
{
    QProcess process;
    process.start(batchProgram(), arguments);
    Result result;
    // The limit of 30 seconds turns a command that hangs, say on a pipe that nobody serves, into a
    // failed case instead of a test run that never ends.
    if (!process.waitForFinished(30000)) {
        process.kill();
        // Collects the killed child before the QProcess is destroyed. Both texts stay empty, so a
        // check for a message fails along with the one for the code.
        process.waitForFinished();
        return result;
    }
    // exitCode() only means something after a normal exit, hence the -2 for the other kind.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Gives each test a temporary folder of its own with a saved template in it; the folder goes with
// the fixture, along with whatever the test put there.
class BatchHostileInput : public testing::Test {
protected:
    void SetUp() override
    {
        // Three sheets without any content are enough of a template here, as the tests look at
        // refusals and at single cells.
        auto workbook = Workbook::createEmpty({QStringLiteral("Kontrollliste"),
                                               QStringLiteral("NutzungsnachweisWO"),
                                               QStringLiteral("NutzungsnachweisNA")});
        workbook->save(m_template);
    }
    // The beginning of a command line that the tests share. A test appends what it varies, and may
    // append a second --template: the cases that do so expect the later one to count.
    QStringList run(const SqliteFixture& fixture) const
    {
        return {"--connection", fixture.connectionText(),
                "--rel-column", "",
                "--year",       "",
                "--template",   m_template};
    }
    QString file(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Makes a named pipe and returns its path. Nothing here opens the other end, so a command that
    // simply opened the pipe would block until runBatch() gives up. The check is an EXPECT because
    // an ASSERT cannot be used in a function that returns a value.
    QString fifo(const char* name) const
    {
        const QString path = file(name);
        EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        return path;
    }

    // Must stay ahead of the two paths below: members are initialised in the order of their
    // declaration, and both paths are built from this folder.
    QTemporaryDir m_dir;
    QString m_template = m_dir.filePath(QStringLiteral("Vorlage.xlsx"));
    // SetUp() does not create this file, so if it exists after a run, the command has written it.
    QString m_output = m_dir.filePath(QStringLiteral("Bericht.xlsx"));
};

// A missing or unreadable file reads as empty. The wait for the process number further down relies
// on this, as it polls a file that is not there at first.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each case is a process of its own, checked for its code, a part of its message and the absence
// of a report. Code 2 is expected where the arguments themselves are refused, code 1 where a file
// or the wanted list is the trouble.
TEST_F(BatchHostileInput, RefusedWithAClearMessageAndNoOutput)
{
    const SqliteFixture fixture(kData);
    // Taken before the first run, to be compared after the last one: some cases name these very
    // files as their output.
    const QByteArray databaseBytes = contentOf(fixture.path());
    const QByteArray templateBytes = contentOf(m_template);
    const QString templateLink = file("Vorlage-Verweis.xlsx");
    // A symbolic link on Unix. The check after the loop wants it to be a link still, not a report
    // written in its place.
    QFile::link(m_template, templateLink);
    const QString bigIni = file("gross.ini");
    {
        // The first line is a proper entry of 15 bytes, and 1,048,576 semicolons follow, so the
        // file is 15 bytes larger than 1 MiB. The block closes the file, which puts all of it on
        // disk before a command reads it.
        QFile ini(bigIni);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("DATABASENAME=x\n");
        ini.write(QByteArray(qsizetype{1024} * 1024, ';'));
    }
    const QString older = file("alt.xlsx");
    // Opening the temporary QFile creates the empty file, and the end of the statement closes it.
    // The link made next then points at a file that exists.
    QFile(older).open(QIODevice::WriteOnly);
    const QString pdfLink = file("Bericht.pdf");
    QFile::link(older, pdfLink);
    const QStringList list = {"--list", "101", "--output", m_output};
    // Writes a configuration file that names the given template folder and returns its path. The
    // QFile closes on return, so the text is complete when the command starts.
    const auto iniNaming = [this](const char* name, const QString& folder) {
        const QString path = file(name);
        QFile ini(path);
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("PathTemplates=" + folder.toUtf8() + "\n");
        return path;
    };
    const QString ini = iniNaming("brisvane.ini", QString());
    const QByteArray iniBytes = contentOf(ini);
    const QString emptyFolder = file("leer");
    QDir().mkpath(emptyFolder);
    // Without --template, so that the folder named in the configuration file decides where the
    // template is looked for.
    const QStringList withoutTemplate = {"--connection", fixture.connectionText(),
                                         "--rel-column", "",
                                         "--year",       "",
                                         "--list",       "101",
                                         "--output",     m_output};
    const QString linkedFolder = file("Verweis");
    // The link leads back to the test folder itself, so Verweis/Bericht.xlsx and m_output are one
    // file. That file does not exist yet, so the two can only be matched by resolving the folder.
    QFile::link(m_dir.path(), linkedFolder);
    // The whole table is built before the loop starts, so the pipes and configuration files made
    // inside it are there for the first case already.
    const struct {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString messagePart;
    } cases[] = {
        {"output is the database",
         run(fixture) + QStringList{"--list", "101", "--output", fixture.path()}, 1,
         "dieselbe Datei wie"},
        {"output links to the template",
         run(fixture) + QStringList{"--list", "101", "--output", templateLink}, 1,
         "dieselbe Datei wie"},
        {"output is a pipe", run(fixture) + QStringList{"--list", "101", "--output", fifo("aus")},
         1, "keine gewöhnliche Datei"},
        {"output is a folder",
         run(fixture) + QStringList{"--list", "101", "--output", m_dir.path()}, 1, "ein Ordner"},
        {"pdf is the template", run(fixture) + QStringList{"--list", "101", "--pdf", m_template}, 1,
         "kann nicht geschrieben werden: Das ist dieselbe Datei wie"},
        {"pdf is a device", run(fixture) + QStringList{"--list", "101", "--pdf", "/dev/full"}, 1,
         "„/dev/full“ kann nicht geschrieben werden: Das ist keine gewöhnliche Datei"},
        {"pdf links to the output",
         run(fixture) + QStringList{"--list", "101", "--output", older, "--pdf", pdfLink}, 1,
         "Das ist dieselbe Datei wie"},
        {"output is the configuration file",
         run(fixture) + QStringList{"--ini", ini, "--list", "101", "--output", ini}, 1,
         "dieselbe Datei wie"},
        {"pdf is the output through a linked folder",
         run(fixture) + list + QStringList{"--pdf", QDir(linkedFolder).filePath("Bericht.xlsx")}, 2,
         "--output und --pdf nennen dieselbe Datei."},
        {"template missing", run(fixture) + list + QStringList{"--template", file("fehlt.xltx")}, 1,
         "„" + file("fehlt.xltx") + "“ gibt es nicht"},
        {"template folder missing",
         withoutTemplate + QStringList{"--ini", iniNaming("ordner.ini", file("fehlt"))}, 1,
         "(PathTemplates) ist kein lesbarer Ordner"},
        {"no template in the folder",
         withoutTemplate + QStringList{"--ini", iniNaming("leer.ini", emptyFolder)}, 1,
         "Keine Exelvorlage (Kontrollliste.xlt) vorhanden!"},
        {"template is a pipe", run(fixture) + list + QStringList{"--template", fifo("vorlage")}, 1,
         "keine lesbare Arbeitsmappe"},
        {"ini is a pipe",
         {"--ini", fifo("ini"), "--print-lists"},
         1,
         "Brisvane.ini konnte nicht geöffnet werden!"},
        {"ini is too big",
         {"--ini", bigIni, "--print-lists"},
         1,
         "Brisvane.ini konnte nicht geöffnet werden!"},
        {"list not found", run(fixture) + QStringList{"--list", "999", "--output", m_output}, 1,
         "„999“ wurde nicht gefunden"},
        {"to without from", run(fixture) + list + QStringList{"--to", "31.12.2026"}, 2,
         "--to nur zusammen mit --from"},
        {"stray connection text",
         run(fixture) + list + QStringList{"Provider=SQLOLEDB;User ID=u;Password=geheim"}, 2,
         "Unbekanntes Argument: Provider=SQLOLEDB;User ID=u;Password=***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = runBatch(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains(c.messagePart)) << result.err.toStdString();
        // Only the last case carries this password, and its message must show the stars instead.
        EXPECT_FALSE(result.err.contains(QStringLiteral("geheim")));
        // Cases that write to another path are covered by the comparisons after the loop.
        EXPECT_FALSE(QFileInfo::exists(m_output));
    }
    EXPECT_EQ(contentOf(fixture.path()), databaseBytes);
    EXPECT_EQ(contentOf(m_template), templateBytes);
    EXPECT_TRUE(QFileInfo(templateLink).isSymLink());
    EXPECT_EQ(contentOf(older), QByteArray());
    EXPECT_EQ(contentOf(ini), iniBytes);
}

TEST_F(BatchHostileInput, PrintedListsEscapeControlCharacters)
{
    SqliteFixture fixture(kData);
    // SQLite knows no backslash escapes, so the list name is stored as a, tab, b, line feed, c,
    // escape, "[31m" and one backslash.
    fixture.exec(QStringLiteral(
        "UPDATE logs SET liste = 'a' || char(9) || 'b' || char(10) || 'c' || char(27) || '[31m\\';"
        "UPDATE personal SET name = 'F' || char(13) || char(127);"));
    const Result result = runBatch(run(fixture) + QStringList{"--print-lists"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // One list gives one line: the line feed inside its name must not start a second one.
    EXPECT_EQ(result.out.count(u'\n'), 1) << result.out.toStdString();
    const QStringList fields = result.out.trimmed().split(u'\t');
    // A raw tab from the name would make a fourth field.
    ASSERT_EQ(fields.size(), 3) << result.out.toStdString();
    // In the output the tab is the two characters \t, and the single stored backslash comes out
    // doubled, so that the escaped form stays unambiguous.
    EXPECT_EQ(fields.at(0), QStringLiteral("a\\tb\\nc\\x1b[31m\\\\"));
    EXPECT_TRUE(fields.at(2).endsWith(QStringLiteral("F\\r\\x7f")));

    // The progress line of a report names the list just as escaped.
    const Result report = runBatch(
        run(fixture) + QStringList{"--all", "--reports", "kontrollliste", "--output", m_output});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    // The real line feed at the end of the expected text shows that the progress line stops right
    // after the name.
    EXPECT_TRUE(report.err.contains(QStringLiteral("Erstelle a\\tb\\nc\\x1b[31m\\\\\n")))
        << report.err.toStdString();
    EXPECT_FALSE(report.err.contains(QChar(0x1b)));
}

// A database text beginning with "=" stays a text, and one beyond the cell
// limit is cut with a warning instead of losing the report.
TEST_F(BatchHostileInput, DatabaseTextsStayDataAndLongOnesAreCut)
{
    SqliteFixture fixture(kData);
    // Its two single quotes are doubled for the SQL literal only; the stored text has each of them
    // once.
    const QString formula = QStringLiteral("=cmd|' /C calc'!A0");
    // The client's name row holds first name and name: "=cmd|..." and then
    // far more than a cell takes.
    fixture.exec(
        QStringLiteral("UPDATE personal SET vorname = '%1', name = '%2';")
            .arg(QString(formula).replace(u'\'', QStringLiteral("''")), QString(40000, u'v')));
    const Result result =
        runBatch(run(fixture) +
                 QStringList{"--list", "101", "--reports", "kontrollliste", "--output", m_output});
    ASSERT_EQ(result.exitCode, 0) << result.err.left(2000).toStdString();
    // The formula has 18 characters, so with the blank and the 40000 letters the text is 40019
    // long, and the cut takes 7252 off.
    EXPECT_TRUE(result.err.contains(QStringLiteral("Der Text für Zelle A2 im Blatt "
                                                   "„Kontrollliste“ ist %1 Zeichen lang; er "
                                                   "wurde auf 32767 Zeichen gekürzt.")
                                        .arg(formula.size() + 1 + 40000)))
        << result.err.toStdString();
    const auto workbook = Workbook::fromTemplate(m_output);
    Worksheet& sheet = workbook->activate(QStringLiteral("Kontrollliste"));
    // Row 2, column 1 is the cell A2 of the warning.
    EXPECT_FALSE(sheet.isFormula(2, 1));
    EXPECT_TRUE(sheet.value(2, 1).toString().startsWith(formula + u' '));
    // Exactly the limit: nothing is added to mark the cut.
    EXPECT_EQ(sheet.value(2, 1).toString().size(), 32767);
}

// Ended while LibreOffice converts a legacy template: the conversion and its
// temporary profile go with the program.
TEST_F(BatchHostileInput, EndedDuringAConversionLeavesNothingBehind)
{
    const SqliteFixture fixture(kData);
    const QString tmp = file("tmp");
    const QString bin = file("bin");
    QDir().mkpath(tmp);
    QDir().mkpath(bin);
    const QString pidFile = file("soffice.pid");
    {
        QFile fake(QDir(bin).filePath(QStringLiteral("soffice")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        // A stand-in that starts a helper of its own and works for long.
        fake.write(
            QStringLiteral("#!/bin/sh\nsleep 120 &\necho $! > '%1'\nwait\n").arg(pidFile).toUtf8());
        // Without the right to execute, the search along PATH would pass over the script.
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString legacy = file("Kontrollliste.xlt");
    {
        QFile xlt(legacy);
        ASSERT_TRUE(xlt.open(QIODevice::WriteOnly));
        // 8 and 504 bytes make 512. The script that stands in for LibreOffice never reads them.
        xlt.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Qt takes its temporary folder from TMPDIR on Unix. A folder used by this one run alone can
    // be checked for leftovers.
    environment.insert(QStringLiteral("TMPDIR"), tmp);
    // The script's folder comes first, so that it is found ahead of an installed LibreOffice.
    environment.insert(QStringLiteral("PATH"), bin + u':' + environment.value("PATH"));
    process.setProcessEnvironment(environment);
    process.start(batchProgram(), run(fixture) + QStringList{"--list", "101", "--template", legacy,
                                                             "--output", m_output});
    // Waits up to 200 times 50 ms, 10 seconds, for content and not just for the file: the shell
    // creates the file before echo writes to it.
    for (int i = 0; i < 200 && contentOf(pidFile).trimmed().isEmpty(); ++i)
        QThread::msleep(50);
    // A text that is no number gives 0, and the check below stops the test then. This matters
    // because kill() with 0 would signal the test's own process group.
    const qint64 helper = contentOf(pidFile).trimmed().toLongLong();
    ASSERT_GT(helper, 0) << "the conversion did not start";
    // Something must be there now, or the check for an empty folder at the end would prove
    // nothing.
    EXPECT_FALSE(QDir(tmp).isEmpty());
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(10000));
    // QProcess reports an end by a signal as CrashExit. The command must therefore clean up and
    // still die of the signal, not exit with a code.
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
    bool helperGone = false;
    for (int i = 0; i < 100 && !helperGone; ++i) {
        // Signal 0 is not delivered; the call only tells whether the process exists. The helper is
        // no child of the test, which cannot wait for it and so polls for up to 5 seconds.
        helperGone = ::kill(static_cast<pid_t>(helper), 0) != 0;
        if (!helperGone)
            QThread::msleep(50);
    }
    // Keeps a failed test from leaving the helper asleep for the rest of its 120 seconds.
    if (!helperGone)
        ::kill(static_cast<pid_t>(helper), SIGKILL);
    EXPECT_TRUE(helperGone);
    // Hidden has to be named, since the default filter of isEmpty() does not count hidden files.
    EXPECT_TRUE(QDir(tmp).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << QDir(tmp)
               .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
               .join(' ')
               .toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_output));
}

} // namespace
} // namespace kl
