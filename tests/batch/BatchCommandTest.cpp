/*
 * Runs the built batch command as a user would and judges it by exit code, standard output,
 * standard error and the workbook it writes. Each database test builds an SQLite fixture from the
 * SQL texts below, passes its connection text on the command line and collects the outcome through
 * runBatch. The fixture class supplies an empty template and an output path in a temporary folder.
 * The last test also has LibreOffice convert the report to CSV, so that the file is read by a
 * program other than the one that wrote it.
 */
#include "support/BuildPrograms.h"
#include "support/LibreOfficeRun.h"
#include "support/SqliteFixture.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

using test::SqliteFixture;

// Kept apart from the lists, so that a test can fill a database that has no waldort table.
const QString kWaldort = QStringLiteral(R"sql(
INSERT INTO waldort VALUES (1, '12', '3', NULL, NULL, NULL, NULL);
)sql");
// Lists 101 and 102 share a list type and 900 has another, which lets the tests tell the filters
// apart. 101 and 102 also differ in dsart, piece count and volumes, so their values in a report
// cannot be mixed up unnoticed.
const QString kLists = QStringLiteral(R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0), (2, 'Brennholz', 0);
INSERT INTO personal (id_personal, vorname, name, plz, ort, strasse) VALUES
  (1, 'Anna', 'Forst', '12345', 'Eichstadt', 'Waldweg 1');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort,
                  stk, kubatur, kubrm) VALUES
  (1, '101', '2026-10-06', 1, 1, '7', 1, 1, 4, 2.0, 3.0),
  (2, '102', '2026-10-12', 1, 1, '8', 2, 1, 2, 1.0, 1.5),
  (3, '900', '2026-10-12', 2, 1, '1', 1, 1, 1, 1.0, 1.0);
)sql");

using test::batchProgram;

// An exit code of -1 means the command did not start or finish in time, -2 that it crashed. The
// command's own codes tested here are 0, 1 and 2.
struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

Result runBatch(const QStringList& arguments)
{
    QProcess process;
    process.start(batchProgram(), arguments);
    Result result;
    // Leaves both texts empty as well, so a timeout shows as exit code -1 without any output.
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

class BatchCommand : public testing::Test {
protected:
    void SetUp() override
    {
        // Stops the test at once with a hint on what to build; otherwise each run would fail with
        // a bare -1.
        ASSERT_TRUE(QFileInfo(batchProgram()).isExecutable())
            << "build the target kontrollliste-batch first: " << batchProgram().toStdString();
        // The template needs just the sheets by name; the tests check cells that the command
        // itself fills in.
        auto workbook = Workbook::createEmpty({QStringLiteral("Kontrollliste"),
                                               QStringLiteral("NutzungsnachweisWO"),
                                               QStringLiteral("NutzungsnachweisNA")});
        workbook->save(m_template);
    }

    // The options each database run begins with; callers append their own. The relation column is
    // passed as an empty argument, which QProcess hands on as an argument of its own.
    QStringList connection(const SqliteFixture& fixture) const
    {
        return {QStringLiteral("--connection"), fixture.connectionText(),
                QStringLiteral("--rel-column"), QString()};
    }

    // Must stay the first member: the two paths below are built from it, and members are
    // initialised in the order of their declaration. The folder is removed with the fixture object
    // after each test.
    QTemporaryDir m_dir;
    QString m_template = m_dir.filePath(QStringLiteral("Vorlage.xlsx"));
    QString m_output = m_dir.filePath(QStringLiteral("Bericht.xlsx"));
};

TEST_F(BatchCommand, BadOptionsGiveUsageAndExitCode2)
{
    const SqliteFixture fixture(kWaldort + kLists);
    // A working connection stands before each bad option, so the exit code 2 cannot come from a
    // missing one.
    const QStringList base = connection(fixture);
    // Covers unknown, conflicting, missing and malformed options. 31.02.2026 has the right form
    // but is no day of the calendar, and "kontrollliste,xy" holds one valid report name beside an
    // unknown one.
    const QStringList cases[] = {
        {QStringLiteral("--unbekannt")},
        {QStringLiteral("--all"), QStringLiteral("--list"), QStringLiteral("101"),
         QStringLiteral("--output"), m_output},
        {QStringLiteral("--list"), QStringLiteral("101")},
        {QStringLiteral("--list"), QStringLiteral("101"), QStringLiteral("--list"), QString(),
         QStringLiteral("--output"), m_output},
        {QStringLiteral("--all"), QStringLiteral("--output"), m_output, QStringLiteral("--from"),
         QStringLiteral("31.02.2026")},
        {QStringLiteral("--all"), QStringLiteral("--output"), m_output, QStringLiteral("--reports"),
         QStringLiteral("kontrollliste,xy")},
        {QStringLiteral("--print-lists"), QStringLiteral("--access-level"), QStringLiteral("x")},
        {QStringLiteral("--print-lists"), QStringLiteral("--rel-column"), QStringLiteral("a;b")},
        {QStringLiteral("--print-lists"), QStringLiteral("überzählig")},
        {QStringLiteral("--print-lists"), QStringLiteral("--statement-timeout"),
         QStringLiteral("-1")},
        {QStringLiteral("--print-lists"), QStringLiteral("--statement-timeout"),
         QStringLiteral("zehn")},
    };
    for (const QStringList& arguments : cases) {
        const Result result = runBatch(base + arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(' ').toStdString();
        EXPECT_FALSE(result.err.isEmpty()) << arguments.join(' ').toStdString();
        // The output path lies in this test's own folder and nothing else writes to it, so its
        // absence shows that the command stopped before saving.
        EXPECT_FALSE(QFileInfo::exists(m_output));
    }
}

// Both answer on standard output and end the command, whatever else the
// command line lacks.
TEST_F(BatchCommand, HelpAndVersionPrintTheirTextAndExitCode0)
{
    const struct {
        const char* option;
        const char* expected;
    } cases[] = {{"--help", "--output <FILE>"}, {"--version", "kontrollliste-batch ("}};
    for (const auto& c : cases) {
        const Result result = runBatch({QString::fromLatin1(c.option)});
        EXPECT_EQ(result.exitCode, 0) << c.option;
        EXPECT_TRUE(result.out.contains(QString::fromLatin1(c.expected))) << c.option;
        // Help and version are answers, not errors, so nothing may appear on standard error.
        EXPECT_EQ(result.err, QString()) << c.option;
    }
}

TEST_F(BatchCommand, PrintsTheListsOfTheListQuery)
{
    const SqliteFixture fixture(kWaldort + kLists);
    Result result = runBatch(connection(fixture) + QStringList{"--print-lists", "--year", ""});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList rows = result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorted so that the checks below do not depend on the order in which the query returns the
    // lists.
    rows.sort();
    // Two of the three lists: without --list-type, list 900 of type Brennholz is left out.
    ASSERT_EQ(rows.size(), 2) << result.out.toStdString();
    const QStringList first = rows.first().split(QLatin1Char('\t'));
    // Guards the at() calls below, which need the fields to exist.
    ASSERT_EQ(first.size(), 3);
    EXPECT_EQ(first.at(0), QStringLiteral("101"));
    EXPECT_EQ(first.at(1), QStringLiteral("06.10.2026"));

    result = runBatch(connection(fixture) +
                      QStringList{"--print-lists", "--year", "", "--list-type", "Brennholz"});
    // Takes the text before the first tab of the whole output, so it also fails if another list is
    // printed ahead of 900.
    EXPECT_EQ(result.out.section(QLatin1Char('\t'), 0, 0), QStringLiteral("900"));
}

// A from-date alone reaches through the last day of 2050, as the window's
// empty to-date does.
TEST_F(BatchCommand, AFromDateAloneListsThroughTheEndOf2050)
{
    // Adds one list on each side of the limit: 103 on the last day of 2050 and 104 on the day
    // after.
    const SqliteFixture fixture(kWaldort + kLists + QStringLiteral(R"sql(
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort,
                  stk, kubatur, kubrm) VALUES
  (4, '103', '2050-12-31', 1, 1, '9', 1, 1, 1, 1.0, 1.0),
  (5, '104', '2051-01-01', 1, 1, '9', 1, 1, 1, 1.0, 1.0);
)sql"));
    // List 101 of 06.10.2026 falls one day before the from-date and 104 one day after the end,
    // which leaves 102 and 103.
    const Result result =
        runBatch(connection(fixture) + QStringList{"--print-lists", "--from", "07.10.2026"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QStringList lists;
    for (const QString& row : result.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        lists << row.section(QLatin1Char('\t'), 0, 0);
    lists.sort();
    EXPECT_EQ(lists, (QStringList{"102", "103"})) << result.out.toStdString();

    const Result help = runBatch({QStringLiteral("--help")});
    EXPECT_TRUE(help.out.contains(QStringLiteral("ohne --to: bis 31.12.2050")))
        << help.out.toStdString();
}

TEST_F(BatchCommand, FailuresGiveExitCode1AndNoOutputFile)
{
    const SqliteFixture fixture(kWaldort + kLists);
    QString noWaldort = test::schemaSql();
    // Cuts the one CREATE TABLE statement out of the schema, up to its closing bracket and
    // semicolon. The lists can still be inserted, but a query that reads waldort fails.
    noWaldort.remove(QRegularExpression(QStringLiteral("CREATE TABLE waldort \\([^;]*\\);")));
    const SqliteFixture broken(noWaldort + kLists, false);
    // Shared by the three cases that make a report, so each differs from a working call in one
    // thing only.
    const QStringList report = {"--list", "101", "--reports", "kontrollliste", "--year", ""};
    const struct {
        const char* name;
        QStringList arguments;
    } cases[] = {
        {"missing database",
         {"--connection", "Provider=SQLite;Data Source=" + m_dir.filePath("fehlt.sqlite"),
          "--print-lists"}},
        {"missing template",
         connection(fixture) + report +
             QStringList{"--template", m_dir.filePath("fehlt.xltx"), "--output", m_output}},
        {"output not writable", connection(fixture) + report +
                                    QStringList{"--template", m_template, "--output",
                                                m_dir.filePath("fehlt/Bericht.xlsx")}},
        {"database error midway",
         connection(broken) + report + QStringList{"--template", m_template, "--output", m_output}},
    };
    for (const auto& c : cases) {
        const Result result = runBatch(c.arguments);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        // Trimmed, so that a lone line feed does not count as an error message.
        EXPECT_FALSE(result.err.trimmed().isEmpty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(m_output)) << c.name;
    }
}

TEST_F(BatchCommand, WritesTheReportWithProgressLines)
{
    const SqliteFixture fixture(kWaldort + kLists);
    const Result result =
        runBatch(connection(fixture) + QStringList{"--list", "102", "--list", "101", "--reports",
                                                   "kontrollliste", "--template", m_template,
                                                   "--output", m_output});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // Compares the whole of standard error: one line for each list, in the order of the --list
    // options and not of the numbers, and nothing else.
    EXPECT_EQ(result.err, QStringLiteral("Erstelle 102\nErstelle 101\n"));
    const auto workbook = Workbook::fromTemplate(m_output);
    Worksheet& sheet = workbook->activate(QStringLiteral("Kontrollliste"));
    // The second list starts 13 rows below the first, in row 18 after row 5. The unit in column 7
    // moves likewise, from row 9 to row 22, and differs because 102 has dsart 2 and 101 has dsart
    // 1.
    EXPECT_EQ(sheet.value(5, 1), QVariant(QStringLiteral("HAB: 102")));
    EXPECT_EQ(sheet.value(18, 1), QVariant(QStringLiteral("HAB: 101")));
    EXPECT_EQ(sheet.value(9, 7), QVariant(QStringLiteral("Rm")));
    EXPECT_EQ(sheet.value(22, 7), QVariant(QStringLiteral("FmoR")));
}

// A small CSV reader: quoted fields may hold commas, quotes and line feeds.
std::vector<QStringList> readCsv(const QString& text)
{
    // Begins with one empty row, so rows.back() is valid from the first character on.
    std::vector<QStringList> rows(1);
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes a doubled quote stands for one: "a""b" is read as a"b. The second is
            // skipped by the ++i below, or it would be taken for the end of the field. The length
            // test comes first, so a quote at the end of the text is not looked past.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == c)
                field += text.at(++i);
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            rows.back() << field;
            field.clear();
        } else if (c == QLatin1Char('\n')) {
            rows.back() << field;
            field.clear();
            // Opens the next row at once, so a text that ends in a line feed yields an empty last
            // row.
            rows.emplace_back();
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // Stores the last field when the text does not end in a line feed. The test of the row catches
    // a text ending in a comma, where the field is empty but still counts.
    if (!field.isEmpty() || !rows.back().isEmpty())
        rows.back() << field;
    return rows;
}

// Takes row and column from 1, as the sheet does, so the numbers can be compared with those of the
// workbook checks.
QString csvCell(const std::vector<QStringList>& rows, int row, int column)
{
    // A row outside the text gives an empty cell, so a short file fails a comparison instead of
    // throwing from at().
    if (row < 1 || row > static_cast<int>(rows.size()))
        return {};
    // value() gives an empty string when the row has fewer columns.
    return rows.at(row - 1).value(column - 1);
}

TEST_F(BatchCommand, ReportOpensInLibreOffice)
{
    // A missing LibreOffice fails the test instead of skipping it.
    ASSERT_FALSE(test::sofficeProgram().isEmpty())
        << "LibreOffice (soffice) is needed for this test";
    const SqliteFixture fixture(kWaldort + kLists);
    const Result result = runBatch(connection(fixture) +
                                   QStringList{"--all", "--year", "", "--reports", "kontrollliste",
                                               "--template", m_template, "--output", m_output});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();

    const QString outDir = m_dir.filePath(QStringLiteral("csv"));
    // The file name joins the workbook's base name and the sheet's name, so it must follow if
    // either changes.
    const QString csvPath = QDir(outDir).filePath(QStringLiteral("Bericht-Kontrollliste.csv"));
    const test::LibreOfficeRun run = test::runLibreOffice(
        {QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,"
                        "false,-1"),
         QStringLiteral("--outdir"), outDir, m_output},
        csvPath);
    ASSERT_TRUE(run.finished);
    QFile csv(csvPath);
    // The conversion's own error text is shown here, since a file that was not made is the first
    // sign of its failure.
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << run.errors.toStdString();
    const std::vector<QStringList> rows = readCsv(QString::fromUtf8(csv.readAll()));

    EXPECT_EQ(csvCell(rows, 1, 20),
              QStringLiteral("Druckdatum: ") +
                  QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(csvCell(rows, 2, 1), QStringLiteral("Anna Forst"));
    EXPECT_EQ(csvCell(rows, 3, 1), QStringLiteral("Waldweg 1, 12345 Eichstadt"));
    // The two lists, in the list query's order.
    const bool first101 = csvCell(rows, 5, 1) == QStringLiteral("HAB: 101");
    // Either list may come first, but it must be one of these two; the later checks follow
    // first101.
    EXPECT_EQ(csvCell(rows, 5, 1),
              first101 ? QStringLiteral("HAB: 101") : QStringLiteral("HAB: 102"));
    // Joined from the values '12' and '3' of the waldort row.
    EXPECT_EQ(csvCell(rows, 9, 2), QStringLiteral("12/3"));
    EXPECT_EQ(csvCell(rows, 11, 3), QStringLiteral("Summe "));
    EXPECT_EQ(csvCell(rows, 11, 8), QStringLiteral("Summe Kubatur"));
    EXPECT_EQ(csvCell(rows, 12, 7), QStringLiteral("RM"));
    // The sum is the list's kubatur, as each list has a single lot: 2.0 for 101 and 1.0 for 102.
    EXPECT_DOUBLE_EQ(csvCell(rows, 12, 8).toDouble(), first101 ? 2.0 : 1.0);
    // The volume of one piece. For 101 it is kubatur by pieces, 2.0 / 4 = 0.5; for 102, with dsart
    // 2, it is kubrm by pieces, 1.5 / 2 = 0.75.
    EXPECT_DOUBLE_EQ(csvCell(rows, 9, 10).toDouble(), first101 ? 0.5 : 0.75);
    // The other list must follow in row 18, so both are in the report and neither appears twice.
    EXPECT_EQ(csvCell(rows, 18, 1),
              first101 ? QStringLiteral("HAB: 102") : QStringLiteral("HAB: 101"));
}

} // namespace
} // namespace kl
