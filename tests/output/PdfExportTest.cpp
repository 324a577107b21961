/*
 * Tests the PDF output at two levels. FakeLibreOffice calls PdfExport in this process, with PATH
 * reduced to a folder whose soffice is a shell script, so each failure of a conversion can be
 * staged and its leftovers looked for. BatchPdf starts the built batch program as a process of its
 * own and judges it by exit code, error text and the files it leaves; some of its tests need a
 * real LibreOffice and are skipped without one. In both, a script has to be in place before the
 * conversion starts, because it is looked up on PATH.
 */
#include "output/PdfExport.h"

#include "reports/ReportRun.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kl {
namespace {

using namespace std::chrono_literals;

// PATH holds only a folder with a stand-in "soffice" (or none), for this
// test's process; the stand-in notes its TMPDIR and, when it starts one,
// its child's process id.
class FakeLibreOffice : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedPath = qgetenv("PATH");
        ASSERT_TRUE(QDir().mkpath(m_bin));
        // PATH is replaced, not extended, so that a LibreOffice installed on the machine cannot be
        // found in place of the script.
        qputenv("PATH", m_bin.toLocal8Bit());
    }
    void TearDown() override { qputenv("PATH", m_savedPath); }

    void install(const QByteArray& body)
    {
        const QString path = QDir(m_bin).filePath(QStringLiteral("soffice"));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The script needs a PATH of its own, since the inherited one has no dirname or sleep. It
        // takes the last argument as the input file and sets $out to the folder "out" beside it:
        // for /x/a.xlsx that is /x/out.
        script.write("#!/bin/sh\nPATH=/usr/bin:/bin\nfor a; do last=$a; done\n"
                     "out=$(dirname \"$last\")/out\n"
                     "echo \"$TMPDIR\" > '" +
                     m_notes.toLocal8Bit() + "/tmpdir'\n" + body + "\n");
        // Closing writes out the buffered text and ends the write access; a file still open for
        // writing cannot be executed on Linux.
        script.close();
        ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ExeOwner));
    }
    QString note(const char* name) const
    {
        // A note that was not written reads as an empty string; trimmed() takes off the line end
        // that echo adds.
        QFile file(QDir(m_notes).filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed()
                                              : QString();
    }

    QTemporaryDir m_dir;
    // m_bin and m_notes are derived from m_dir, so m_dir has to be initialised first.
    QString m_bin = m_dir.filePath(QStringLiteral("bin"));
    QString m_notes = m_dir.path();
    QByteArray m_savedPath;
    std::unique_ptr<Workbook> m_workbook = Workbook::createEmpty({QStringLiteral("Kontrollliste")});
};

// A process that is gone or only waits to be reaped.
bool ended(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // The line reads like "1234 (sleep) S 1 ...", so the third field is the state and Z is a
    // zombie. Splitting at spaces holds as long as the command name has none, which is true of
    // sleep.
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() > 2 && fields[2] == "Z";
}

TEST_F(FakeLibreOffice, FailuresSayWhyAndLeaveNoTemporaryFiles)
{
    struct Case {
        const char* what;
        QByteArray script; // empty: no LibreOffice at all
        QString message;
    };
    // The last case puts a sleep in the background, notes its process id and waits for it, so the
    // script outlives the limit of one second and has a child that must end with it. The order
    // matters: the check after the loop reads that child's note.
    const Case cases[] = {
        {"missing", {}, "Bitte installieren Sie das Paket „libreoffice-calc“"},
        {"no output", "echo 'Error: source file could not be loaded' >&2; exit 0",
         "LibreOffice konnte die PDF-Datei nicht erstellen.\nError: source file"},
        {"not a PDF", "printf 'halb' > \"$out/Bericht.pdf\"",
         "LibreOffice konnte die PDF-Datei nicht erstellen."},
        {"over the limit", "sleep 60 & echo $! > '" + m_notes.toLocal8Bit() + "/child'; wait",
         "nicht innerhalb von 1 Sekunden erstellt und wurde beendet"},
    };
    for (const Case& c : cases) {
        // Both are removed for each case: the script so that "missing" really finds none, the note
        // so that a TMPDIR from the case before cannot pass for this one's.
        QFile::remove(QDir(m_bin).filePath(QStringLiteral("soffice")));
        QFile::remove(QDir(m_notes).filePath(QStringLiteral("tmpdir")));
        if (!c.script.isEmpty())
            install(c.script);
        try {
            PdfExport::convert(*m_workbook, 1s);
            // Reached when convert() returns normally, which is a failure in each of these cases.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ReportError& error) {
            EXPECT_TRUE(error.message().contains(c.message))
                << c.what << ": " << error.message().toStdString();
        }
        // Without a script nothing ran, so there is no TMPDIR to look at.
        if (c.script.isEmpty())
            continue;
        const QString tmpdir = note("tmpdir");
        EXPECT_FALSE(tmpdir.isEmpty()) << c.what;
        EXPECT_FALSE(QFileInfo::exists(tmpdir)) << c.what << ": " << tmpdir.toStdString();
    }

    // The whole group went, not just the script.
    const QString child = note("child");
    ASSERT_FALSE(child.isEmpty());
    // The end of a killed process shows with some delay, so this looks up to 50 times, 100 ms
    // apart: five seconds at most before the check below decides.
    for (int i = 0; i < 50 && !ended(child); ++i)
        QThread::msleep(100);
    EXPECT_TRUE(ended(child)) << "process " << child.toStdString() << " still runs";
}

TEST_F(FakeLibreOffice, TheConvertedFileIsSavedWholeOrNotAtAll)
{
    // The script writes a PDF only if it was given a temporary folder other than /tmp; otherwise
    // convert() has no output to take. In printf, %% stands for one percent sign, so the file
    // begins with %PDF.
    install("test \"$TMPDIR\" != /tmp && printf '%%PDF-1.4 fertig' > \"$out/Bericht.pdf\"");
    const PdfExport pdf = PdfExport::convert(*m_workbook, 10s);
    const QString target = m_dir.filePath(QStringLiteral("Bericht.pdf"));
    pdf.save(target);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "%PDF-1.4 fertig");

    // The folder "fehlt" is not created, so saving has to fail, and the error has to name the
    // path.
    const QString unwritable = m_dir.filePath(QStringLiteral("fehlt/Bericht.pdf"));
    try {
        pdf.save(unwritable);
        ADD_FAILURE() << "saved into a missing folder";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.message().contains(unwritable)) << error.message().toStdString();
    }
    // The pattern ends in a star so that a temporary file named after the target, such as
    // Bericht.pdf.abc, would be seen too.
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files),
              QStringList{"Bericht.pdf"});
}

// The batch command with --pdf, on the demo database of the build.
class BatchPdf : public testing::Test {
protected:
    struct Result {
        // Stays -1 if the program did not start or did not finish in time; -2 marks a crash.
        // Neither can be mistaken for an exit code of the program.
        int exitCode = -1;
        QString out;
        QString err;
    };
    static QString buildDir()
    {
        // The environment variable goes before the path compiled in, so the tests can run against
        // a build folder that has moved.
        return qEnvironmentVariableIsSet("KL_BUILD_DIR") ? qEnvironmentVariable("KL_BUILD_DIR")
                                                         : QStringLiteral(KL_BINARY_DIR);
    }
    Result run(const QStringList& arguments, const QString& path = QString())
    {
        QProcess process;
        // A null path keeps the inherited environment; any other replaces PATH alone and leaves
        // the remaining variables as they are.
        if (!path.isNull()) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("PATH"), path);
            process.setProcessEnvironment(environment);
        }
        process.start(QDir(buildDir()).filePath(QStringLiteral("kontrollliste-batch")),
                      QStringList{QStringLiteral("--connection"),
                                  QStringLiteral("Provider=SQLite;Data Source=") + m_database} +
                          arguments);
        Result result;
        // On a timeout the process is still running here; the destructor of QProcess kills it on
        // return.
        if (!process.waitForFinished(120000))
            return result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }
    QTemporaryDir m_dir;
    // Not const: a test points it at a database that does not exist, and run() reads it at each
    // call.
    QString m_database = QDir(buildDir()).filePath(QStringLiteral("demo.sqlite"));
    QString m_pdf = m_dir.filePath(QStringLiteral("Bericht.pdf"));
    QString m_xlsx = m_dir.filePath(QStringLiteral("Bericht.xlsx"));
};

TEST_F(BatchPdf, TheDemoReportPdfFromLibreOfficeHoldsEachListAndEverySheetInOrder)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the PDF output is not tested";
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // With LibreOffice present a missing pdftotext is a failure and not a skip, so the check of
    // the contents cannot drop out unnoticed.
    ASSERT_FALSE(pdftotext.isEmpty()) << "pdftotext (poppler-utils) is needed for this test";

    const Result lists = run({QStringLiteral("--print-lists")});
    ASSERT_EQ(lists.exitCode, 0) << lists.err.toStdString();
    QStringList numbers;
    // The list number is the part before the first tab: "101", a tab and more text give "101".
    for (const QString& line : lists.out.split('\n', Qt::SkipEmptyParts))
        numbers << line.section('\t', 0, 0);
    ASSERT_GE(numbers.size(), 2) << "the demo database has lists in the current budget year";

    const Result report = run({QStringLiteral("--all"), QStringLiteral("--pdf"), m_pdf,
                               QStringLiteral("--output"), m_xlsx});
    ASSERT_EQ(report.exitCode, 0) << report.err.toStdString();
    EXPECT_TRUE(QFileInfo(m_xlsx).size() > 0);

    QProcess text;
    text.start(pdftotext, {m_pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString pdfText = QString::fromUtf8(text.readAllStandardOutput());
    for (const QString& number : numbers)
        EXPECT_TRUE(pdfText.contains(QStringLiteral("HAB: ") + number)) << number.toStdString();
    // Starting at -1 lets a title at position 0 pass, while a missing one, for which indexOf()
    // gives -1, fails. Each later title has to be found behind the one before it.
    qsizetype previous = -1;
    for (const char* title : {"Kontrollliste", "Nutzungsnachweis nach Waldorten",
                              "Nutzungsnachweis nach Nutzungsarten"}) {
        const qsizetype at = pdfText.indexOf(QString::fromUtf8(title));
        EXPECT_GT(at, previous) << title << " missing or out of the workbook's order";
        previous = at;
    }

    // The template's page setup: landscape A4.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {m_pdf});
    ASSERT_TRUE(info.waitForFinished(60000));
    // A4 is 297 x 210 mm, which is about 841.89 x 595.28 points; the wider side comes first in
    // landscape.
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput())
                    .contains(QRegularExpression(QStringLiteral("Page size: +841\\.\\d+ x 595"))));
}

TEST_F(BatchPdf, APdfFromLibreOfficeThatCannotBeWrittenLeavesNoWorkbook)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the PDF output is not tested";
    // The folder exists, but nothing can be made in it.
    const QString unwritable = QStringLiteral("/proc/self/Bericht.pdf");
    const Result result = run({QStringLiteral("--all"), QStringLiteral("--pdf"), unwritable,
                               QStringLiteral("--output"), m_xlsx});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(unwritable)) << result.err.toStdString();
    // Hidden files are listed as well, so a temporary file beside the workbook would also show.
    // The database lies in the build folder and does not count here.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

TEST_F(BatchPdf, WithoutLibreOfficeNeitherFileIsWritten)
{
    // PATH is the test's own folder, which holds no soffice, so this works the same on a machine
    // with LibreOffice.
    const Result result = run({QStringLiteral("--all"), QStringLiteral("--pdf"), m_pdf,
                               QStringLiteral("--output"), m_xlsx},
                              m_dir.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.err.contains(QStringLiteral("„libreoffice-calc“")))
        << result.err.toStdString();
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList());

    // Asked before the database: a missing one is not even opened.
    m_database = m_dir.filePath(QStringLiteral("fehlt.sqlite"));
    const Result early =
        run({QStringLiteral("--all"), QStringLiteral("--pdf"), m_pdf}, m_dir.path());
    EXPECT_EQ(early.exitCode, 1);
    EXPECT_TRUE(early.err.contains(QStringLiteral("„libreoffice-calc“")))
        << early.err.toStdString();
    EXPECT_FALSE(early.err.contains(QStringLiteral("fehlt.sqlite"))) << early.err.toStdString();
    m_database = QDir(buildDir()).filePath(QStringLiteral("demo.sqlite"));

    // The two paths differ as text, with "/./" in one of them, but name one file. This has to be
    // refused with exit code 2, not with the 1 of a failed conversion.
    const Result same =
        run({QStringLiteral("--all"), QStringLiteral("--pdf"), m_pdf, QStringLiteral("--output"),
             m_dir.filePath(QStringLiteral("./Bericht.pdf"))});
    EXPECT_EQ(same.exitCode, 2);
    EXPECT_TRUE(same.err.contains(QStringLiteral("dieselbe Datei"))) << same.err.toStdString();
}

// Only a PDF asked for, into a link: the link stays and its file keeps its
// permissions.
TEST_F(BatchPdf, APdfAloneGoesWhereItsLinkPoints)
{
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    {
        // The inner block closes the script before the batch program starts it.
        QFile fake(QDir(bin).filePath(QStringLiteral("soffice")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write("#!/bin/sh\nfor a; do last=$a; done\n"
                   "printf '%%PDF-1.4 neu' > \"$(dirname \"$last\")/out/Bericht.pdf\"\n");
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString real = m_dir.filePath(QStringLiteral("echt.pdf"));
    {
        QFile older(real);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("alt");
    }
    // Read and write for the owner and read for the group, 0640: unlike the 0600 of a private
    // temporary file, so a replaced file that lost its permissions would be noticed.
    ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ReadGroup));
    ASSERT_TRUE(QFile::link(real, m_pdf));

    // The script sets no PATH itself and calls dirname, so the system folders follow its own
    // folder here.
    const Result result = run({QStringLiteral("--all"), QStringLiteral("--pdf"), m_pdf},
                              bin + u':' + "/usr/bin:/bin");
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(QFileInfo(m_pdf).isSymLink());
    // Read through the real path and not the link: the new contents must have reached the file
    // behind it.
    QFile written(real);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "%PDF-1.4 neu");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    // The mask 07777 also covers the set-id and sticky bits, so none of these may have been added.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // QDir sorts by name without regard to case by default, which puts "bin" between the two
    // files. Any further entry would be something left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"Bericht.pdf", "bin", "echt.pdf"}));
}

} // namespace
} // namespace kl
