/*
 * Runs the reports over two connections, straight from an SQLite file and through ODBC from a test
 * server on the same file, and demands equal results. Apart from the request count test, which
 * calls runReports in its own process to read the counters of the Database object, the tests start
 * the batch program as a child and judge its exit code, output and files. The data comes from the
 * demo generator or from kTexts. A TdsServer has to live until the last run with its connection
 * text has ended.
 */
#include "ReportTestSupport.h"
#include "database/Database.h"
#include "reports/ReportRun.h"
#include "support/BuildPrograms.h"
#include "support/SqliteFixture.h"
#include "support/TdsServer.h"
#include "workbook/Workbook.h"
#include "workbook/ZipArchive.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

using test::TdsServer;

// Searched for in the program's output and in the driver's log. Finding nothing proves something
// only as long as the server's connection text logs in with this same password, so the two have to
// change together.
const QString kPassword = QStringLiteral("Ge#heim9");

// Texts beyond Windows-1252 (Ł, ő), umlauts, trailing blanks, lots that
// differ in letter case only, NULLs, times of day and large numbers.
const char* const kTexts = R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name, plz, ort, strasse) VALUES
  (1, 'Zoë', 'Łukasiewicz ', '12345', 'Őrség', 'Waldweg 1'),
  (2, NULL, 'Gemeinde Müllerthal', NULL, 'Tannau', NULL);
INSERT INTO waldort VALUES (1, '12', 'ő', NULL, NULL, NULL, NULL),
                           (2, '12 ', 'Ä', 'b', NULL, NULL, NULL);
INSERT INTO nutzungsart VALUES (1, 'VN', 'Vornutzung'), (2, 'EN', 'Endnutzung ő');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort, ha,
                  hs, gkl, ka, na, stk, kubatur, kubrm, kubatro, frei5, zustext5) VALUES
  (1, 'Ł-2', '2026-10-06 14:45:30', 1, 1, 'ő3', 1, 1, 'Fi', 'Fi', '2a', 'A', 'VN', 4, 2.125,
   3.0, 2.5, 'Ł', 'Größe'),
  (2, 'Ł-2', '2026-10-06 14:45:30', 1, 1, 'Ő3', 1, 1, 'Fi', 'fi', '2a', 'A', 'VN', 2, 1.25,
   1.5, NULL, NULL, NULL),
  (3, 'Ł-2', '2026-10-06 14:45:30', 1, 1, 'ő3 ', 2, 2, 'Ta', 'Ta ', '3', 'B', 'EN', 1, 0.5,
   NULL, NULL, 'x', 'y'),
  (4, 'Äpfel-1', '2026-10-12', 1, 2, NULL, 1, 2, 'Bu', 'Bu', '1b', NULL, 'EN', 123456789,
   98765432.125, 1.5, 2.0, NULL, NULL),
  (5, 'Äpfel-1', '2026-10-12', 1, 2, '8', 3, 1, 'Ei', 'Ei', NULL, 'C', NULL, NULL, NULL, NULL,
   NULL, NULL, NULL);
INSERT INTO logs_rech (id, id_log, r_kunde, a3_name, a3_kunde, a2_name, a2_kunde) VALUES
  (1, 1, 1, 'Őrs Kft.', '7', NULL, NULL),
  (2, 3, 2, 'Őrs Kft. ', '7', 'Łódź Holz', '9'),
  (3, 4, 1, NULL, NULL, 'Müller', '3');
)sql";

// An exitCode of -1 means the program did not start or did not finish in time, -2 that it crashed;
// other values are its own. A test that expects 0 or 1 thereby rules out a hang and a crash as
// well.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

Result runBatch(const QStringList& arguments,
                const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(test::batchProgram(), arguments);
    Result result;
    // False after two minutes and also when the program cannot be started. The result then keeps
    // -1 and empty texts, and the destructor of QProcess kills a child that is still running.
    if (!process.waitForFinished(120000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// Every part of a written workbook, by name.
std::map<QString, QByteArray> partsOf(const QString& path)
{
    // Holds the unpacked content of each part, so two workbooks can be compared without regard to
    // how their archives were packed.
    std::map<QString, QByteArray> parts;
    const ZipReader zip(path, QStringLiteral("kein Arbeitsblatt"));
    for (const QString& name : zip.names())
        parts[name] = zip.read(name);
    return parts;
}

class OdbcReport : public testing::Test {
protected:
    // Skipping in SetUp keeps the test body from running, so a build without the two programs
    // reports skipped tests and not failed ones.
    void SetUp() override
    {
        if (!QFile::exists(test::batchProgram()) || !QFile::exists(generator()))
            GTEST_SKIP() << "kontrollliste-batch and kl-demo-db are not built";
    }

    static QString generator() { return QStringLiteral(KL_BINARY_DIR "/kl-demo-db"); }

    // A database of kl-demo-db on a fixed day, with these options.
    QString demo(const QStringList& options = {})
    {
        // The counter gives each database of a test a new name, demo0.sqlite, demo1.sqlite and so
        // on, so a second call does not meet the file of the first.
        const QString path = m_dir.filePath(QStringLiteral("demo%1.sqlite").arg(m_made++));
        QProcess process;
        process.start(generator(),
                      QStringList{path, QStringLiteral("--today"), QStringLiteral("2026-12-22")} +
                          options);
        const bool done = process.waitForFinished(120000) &&
                          process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void.
        // After a failure the path is still returned, and the caller may run into a file that does
        // not exist.
        EXPECT_TRUE(done) << process.readAllStandardError().toStdString();
        return path;
    }

    QString output(const QString& name) const { return m_dir.filePath(name); }

    // Each test has its own fixture object and so its own folder, which is deleted with it.
    QTemporaryDir m_dir;
    int m_made = 0;
};

// The same selection from both connections: the same lists, and with each
// source the same workbook.
void expectSameReports(const QString& sqliteFile, const QStringList& selection,
                       const QString& folder)
{
    // Serves the file that the direct runs read, so a difference in the results comes from the way
    // through ODBC and not from the data. It stays up for all runs below.
    const TdsServer server(sqliteFile);
    const QString sqlite = QStringLiteral("Provider=SQLite;Data Source=") + sqliteFile;
    const QStringList print = selection + QStringList{QStringLiteral("--print-lists")};
    const Result listsDirect =
        runBatch(QStringList{QStringLiteral("--connection"), sqlite} + print);
    const Result listsOdbc =
        runBatch(QStringList{QStringLiteral("--connection"), server.connectionText()} + print);
    // ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_EQ(listsDirect.exitCode, 0) << listsDirect.err.toStdString();
    ASSERT_EQ(listsOdbc.exitCode, 0) << listsOdbc.err.toStdString();
    // Two empty lists would be equal too, so the comparison below needs this to mean anything.
    EXPECT_FALSE(listsDirect.out.isEmpty());
    EXPECT_EQ(listsOdbc.out.toStdString(), listsDirect.out.toStdString());

    for (const char* source : {"batched", "exact"}) {
        // "--output" has to stay last, as each run appends its own path as the value of this
        // option.
        const QStringList report =
            selection + QStringList{QStringLiteral("--all"), QStringLiteral("--statements"),
                                    QString::fromLatin1(source), QStringLiteral("--output")};
        // The names depend on the source alone. A second call with the same folder writes over
        // these files, and afterwards they show its selection.
        const QString direct = folder + QStringLiteral("/direct-%1.xlsx").arg(source);
        const QString odbc = folder + QStringLiteral("/odbc-%1.xlsx").arg(source);
        const Result a = runBatch(QStringList{QStringLiteral("--connection"), sqlite} + report +
                                  QStringList{direct});
        const Result b =
            runBatch(QStringList{QStringLiteral("--connection"), server.connectionText()} + report +
                     QStringList{odbc});
        ASSERT_EQ(a.exitCode, 0) << source << ": " << a.err.toStdString();
        ASSERT_EQ(b.exitCode, 0) << source << ": " << b.err.toStdString();
        // A run can succeed and still print a driver message; this makes sure that none of Qt's
        // ODBC driver gets through.
        EXPECT_FALSE(b.err.contains(QStringLiteral("QODBC"))) << b.err.toStdString();
        const auto expected = partsOf(direct);
        const auto actual = partsOf(odbc);
        // Equal counts, together with finding each expected name below, mean that the two sets of
        // parts are the same.
        ASSERT_EQ(actual.size(), expected.size()) << source;
        for (const auto& [name, content] : expected) {
            const auto found = actual.find(name);
            ASSERT_NE(found, actual.end()) << name.toStdString();
            EXPECT_EQ(found->second.toStdString(), content.toStdString())
                << source << ": " << name.toStdString();
        }
    }
}

TEST_F(OdbcReport, BothSourcesOverOdbcWriteTheWorkbookOfTheDemoDatabase)
{
    const QString file = demo();
    // The list type is named: the list types come in no asked-for order.
    const QStringList holzliste = {QStringLiteral("--list-type"), QStringLiteral("Holzliste")};
    expectSameReports(file,
                      holzliste + QStringList{QStringLiteral("--year"), QStringLiteral("2027")},
                      m_dir.path());
    // The date filter over ODBC, on a part of the budget year.
    expectSameReports(file,
                      holzliste + QStringList{QStringLiteral("--year"), QStringLiteral("2027"),
                                              QStringLiteral("--from"),
                                              QStringLiteral("01.10.2026"), QStringLiteral("--to"),
                                              QStringLiteral("31.10.2026")},
                      m_dir.path());
}

TEST_F(OdbcReport, BothSourcesOverOdbcWriteTheWorkbookOfWideTexts)
{
    const test::SqliteFixture fixture(QString::fromUtf8(kTexts));
    expectSameReports(fixture.path(), {QStringLiteral("--rel-column"), QString()}, m_dir.path());
    // Not a comparison of two empty reports: the texts made it through.
    const QByteArray strings =
        partsOf(m_dir.filePath(QStringLiteral("odbc-exact.xlsx")))["xl/sharedStrings.xml"];
    // A search for bytes: it needs the letters beyond ASCII to be stored as UTF-8, just as they
    // are in these literals, and not as character references.
    for (const char* text : {"Ł-2", "Äpfel-1", "Łukasiewicz"})
        EXPECT_TRUE(strings.contains(text)) << text;
}

// A run's requests are its statements and a constant: the driver's three
// transaction requests (begin, roll back, back to autocommit). The login's
// own requests come before.
TEST_F(OdbcReport, EachStatementOfAReportIsOneRequest)
{
    const QString file =
        demo({QStringLiteral("--seed"), QStringLiteral("3"), QStringLiteral("--lists"),
              QStringLiteral("12"), QStringLiteral("--lots"), QStringLiteral("6"),
              QStringLiteral("--logs"), QStringLiteral("3")});
    const TdsServer server(file);
    for (const StatementSource source : {StatementSource::Batched, StatementSource::Exact}) {
        const auto database = Database::open(server.connectionText());
        const auto direct = Database::open(QStringLiteral("Provider=SQLite;Data Source=") + file);
        // Read after the connection is open, so the requests of the login are already in it and
        // drop out of the difference.
        const int before = server.requests();
        const int transactionsBefore = server.stats().value(QStringLiteral("transactions")).toInt();
        ReportSelection selection;
        selection.listType = QStringLiteral("Holzliste");
        selection.kontrollliste = selection.nutzungsnachweisWO = selection.nutzungsnachweisNA =
            true;
        selection.statements = source;
        // The list numbers are fetched over the direct connection. Asked through the server, this
        // query would raise its request count and upset the comparison below.
        for (RowSet rows = direct->execute(SqlStatement().line(
                 QStringLiteral("select distinct liste from logs order by liste")));
             !rows.eof(); rows.moveNext())
            selection.listNumbers << rows.field(QStringLiteral("liste")).toString();
        auto workbook = Workbook::createEmpty(test::reportSheetNames());
        runReports(*database, *workbook, selection, test::kRunDay, [](const QString&) {});
        // Guards against a run that did next to nothing, for which the sums below could hold as
        // well.
        EXPECT_GT(database->executedStatements(), 3);
        const char* name = source == StatementSource::Exact ? "exact" : "batched";
        // With 20 statements the server must have seen 23 requests. The statement count is taken
        // whole because this Database was opened in this round, while the server counts on through
        // both rounds.
        EXPECT_EQ(server.requests() - before, database->executedStatements() + 3) << name;
        EXPECT_EQ(server.stats().value(QStringLiteral("transactions")).toInt() - transactionsBefore,
                  3)
            << name;
    }
}

TEST_F(OdbcReport, FaultsEndTheRunWithTheirMessageAndLeaveTheOlderOutput)
{
    const test::SqliteFixture fixture(QString::fromUtf8(kTexts));
    // The flag hint tells whether the message must mention "Abfragen=einzeln". It is expected when
    // a batched statement hits the time limit or is refused by the server, but not when the run is
    // already exact or when the connection broke.
    const struct {
        const char* fault;
        const char* source;
        const char* words;
        bool hint;
    } cases[] = {
        {"stall", "batched", "Zeitlimit von 1 s", true},
        {"stall", "exact", "Zeitlimit von 1 s", false},
        {"close-mid-result", "batched", "Verbindung zum Datenbankserver ist abgebrochen", false},
        {"error", "batched", "Invalid object name", true},
    };
    const QString older = output(QStringLiteral("Bericht.xlsx"));
    // No limit in the file: --statement-timeout is the one that holds.
    const QString ini = output(QStringLiteral("brisvane.ini"));
    {
        // The inner block closes the file, so its content is on disk before the program reads it.
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("Abfragezeitlimit=0\n");
    }
    for (const auto& c : cases) {
        {
            // Written anew for each case, so that a file spoilt in one case cannot make the next
            // one fail.
            QFile file(older);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("der alte Bericht");
        }
        const TdsServer server(fixture.path(),
                               {0, QString::fromLatin1(c.fault), QStringLiteral("logs_rech")});
        // The limit of 1 s is the number expected in the words of the two stall cases; change both
        // together. It also keeps these cases short, as the stalled statement is given up after a
        // second.
        const Result result =
            runBatch({QStringLiteral("--connection"), server.connectionText(),
                      QStringLiteral("--ini"), ini, QStringLiteral("--rel-column"), QString(),
                      QStringLiteral("--all"), QStringLiteral("--statements"),
                      QString::fromLatin1(c.source), QStringLiteral("--statement-timeout"),
                      QStringLiteral("1"), QStringLiteral("--output"), older});
        const std::string what =
            std::string(c.fault) + " " + c.source + ": " + result.err.toStdString();
        // A crash would give -2 and a hang -1, so this also says that the program ended by itself.
        EXPECT_EQ(result.exitCode, 1) << what;
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(c.words))) << what;
        EXPECT_EQ(result.err.contains(QStringLiteral("Abfragen=einzeln")), c.hint) << what;
        EXPECT_FALSE(result.err.contains(QStringLiteral("QODBC"))) << what;
        EXPECT_FALSE((result.out + result.err).contains(kPassword)) << what;
        QFile file(older);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The output path is the one of the older report, so a run that opened or emptied it
        // before failing would show here.
        EXPECT_EQ(file.readAll(), QByteArray("der alte Bericht")) << what;
    }
}

TEST_F(OdbcReport, ThePasswordIsInNoFreeTdsDump)
{
    const test::SqliteFixture fixture(QString::fromUtf8(kTexts));
    const TdsServer server(fixture.path());
    // Starts from the system environment and adds to it, since the child may need the paths and
    // driver settings found there. FreeTDS writes its log to the file named by TDSDUMP.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString dump = output(QStringLiteral("tds.log"));
    environment.insert(QStringLiteral("TDSDUMP"), dump);
    const Result result =
        runBatch({QStringLiteral("--connection"), server.connectionText(),
                  QStringLiteral("--rel-column"), QString(), QStringLiteral("--all"),
                  QStringLiteral("--output"), output(QStringLiteral("bericht.xlsx"))},
                 environment);
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The dump holds the whole conversation, the login among it.
    EXPECT_TRUE(written.contains("LOGINACK"));
    EXPECT_TRUE(written.contains("SQLExecDirectW"));
    // The protocol carries text in two bytes per character, so the password is also looked for in
    // that form. The length has to be given: the high byte of an ASCII letter is zero, and a plain
    // C string would end there.
    const QByteArray wide(reinterpret_cast<const char*>(kPassword.utf16()), kPassword.size() * 2);
    EXPECT_FALSE(written.contains(kPassword.toUtf8()));
    EXPECT_FALSE(written.contains(wide));
}

} // namespace
} // namespace kl
