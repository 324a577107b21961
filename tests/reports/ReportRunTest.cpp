/*
 * Runs runReports on small SQLite fixtures and checks which status texts it shows, which sheets it
 * fills and what stays behind when it breaks off. selection() builds the input, and a ReportRunOn
 * opens the fixture's database, makes a workbook of empty sheets and gathers the status texts
 * while the run goes on. The tests look at the workbook and the texts after the call, also after a
 * ReportError, because both belong to the ReportRunOn and outlive the exception.
 */
#include "reports/ReportRun.h"
#include "ReportTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace kl {
namespace {

using test::SqliteFixture;

// Two lists of one lot each, so a run over both shows whether the lists are handled one by one.
// The lots carry mandanten_id 1, the id of Anna Forst, whose name is later expected in the head of
// the sheet.
const QString kData = QStringLiteral(R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name) VALUES (1, 'Anna', 'Forst');
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, id_waldort, stk, kubatur)
VALUES (1, '101', 1, 1, '1', 1, 1, 1, 1.0), (2, '102', 1, 1, '2', 1, 1, 1, 2.0);
)sql");

// The list type is fixed to the name of the listenart row that the fixtures insert; the three
// flags tick the writers in the order in which they run.
ReportSelection selection(QStringList lists, bool k, bool wo, bool na)
{
    ReportSelection s;
    s.listType = QStringLiteral("Holzliste");
    s.listNumbers = std::move(lists);
    s.kontrollliste = k;
    s.nutzungsnachweisWO = wo;
    s.nutzungsnachweisNA = na;
    return s;
}

struct ReportRunOn {
    std::unique_ptr<Database> database;
    std::unique_ptr<Workbook> workbook;
    QStringList statuses;

    // A test that needs a writer to fail passes fewer sheet names; the others take the full set.
    ReportRunOn(const SqliteFixture& fixture, QStringList sheets = test::reportSheetNames())
        : database(Database::open(fixture.connectionText())),
          workbook(Workbook::createEmpty(sheets))
    {
    }
    void operator()(const ReportSelection& s)
    {
        // The texts are appended as they arrive, so when runReports throws, those shown up to then
        // are still in statuses.
        runReports(*database, *workbook, s, test::kRunDay,
                   [this](const QString& text) { statuses << text; });
    }
};

TEST(ReportRun, StatusTextsAndTheTickedWriters)
{
    const SqliteFixture fixture(kData);
    // The first text names the last chosen list: 101 and 102 give "102 wird erstellt...", followed
    // by one "Erstelle" text for each list of the Kontrollliste. With no writer ticked only the
    // first and last texts remain. With no list, or with an empty number at the end, the run shows
    // nothing, even with every writer ticked.
    const struct {
        ReportSelection selection;
        QStringList statuses;
        bool kontrolllisteWritten;
    } cases[] = {
        {selection({"101", "102"}, true, true, true),
         {"102 wird erstellt...", "Erstelle 101", "Erstelle 102", "Fertig!"},
         true},
        {selection({"101"}, false, false, false), {"101 wird erstellt...", "Fertig!"}, false},
        {selection({}, true, true, true), {}, false},
        {selection({"101", ""}, true, false, false), {}, false},
    };
    for (const auto& c : cases) {
        // Each case needs a new workbook and status list; a cell left from the first case would
        // make the later ones, which expect no Kontrollliste, fail.
        ReportRunOn run(fixture);
        run(c.selection);
        EXPECT_EQ(run.statuses, c.statuses) << c.selection.listNumbers.join(',').toStdString();
        Worksheet& sheet = *run.workbook->findWorksheet(QStringLiteral("Kontrollliste"));
        // Cell (5, 1) holds the number line of the first list's block. Comparing it with the flag
        // tests both outcomes: the text is there when the sheet was written and missing when it
        // was not.
        EXPECT_EQ(sheet.value(5, 1).toString() == QStringLiteral("HAB: 101"),
                  c.kontrolllisteWritten);
    }
}

TEST(ReportRun, RunsEachWriterOnItsOwnSheet)
{
    const SqliteFixture fixture(kData);
    ReportRunOn run(fixture);
    run(selection({"101"}, true, true, true));
    EXPECT_EQ(run.workbook->findWorksheet(QStringLiteral("Kontrollliste"))->value(5, 1),
              QVariant(QStringLiteral("HAB: 101")));
    // lastUsedRow() is 0 on a sheet without entries, so a value above 0 shows that the writer
    // reached this sheet.
    for (const char* name : {"NutzungsnachweisWO", "NutzungsnachweisNA"})
        EXPECT_GT(run.workbook->findWorksheet(QString::fromLatin1(name))->lastUsedRow(), 0) << name;
    EXPECT_EQ(run.workbook->windowState, xl::xlMaximized);
}

TEST(ReportRun, MissingWorksheetBreaksTheRunOff)
{
    const SqliteFixture fixture(kData);
    // The missing sheet belongs to the second of the three writers, so the test sees one writer
    // that finished before the failure and one that would have come after it.
    ReportRunOn run(fixture,
                    {QStringLiteral("Kontrollliste"), QStringLiteral("NutzungsnachweisNA")});
    try {
        run(selection({"101"}, true, true, true));
        // FAIL() returns from the test instead of throwing, so the catch below does not receive it
        // and the checks after the try block are skipped.
        FAIL() << "no error for the missing sheet";
    } catch (const ReportError& error) {
        // Only the start of the message is compared, as the cause follows the colon.
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Der Bericht „NutzungsnachweisWO“ wurde abgebrochen: ")))
            << error.what();
        EXPECT_EQ(error.statusText(), QStringLiteral("Abgebrochen: NutzungsnachweisWO"));
    }
    // What the run wrote before stays; the writer after the failure never ran.
    EXPECT_EQ(run.workbook->findWorksheet(QStringLiteral("Kontrollliste"))->value(5, 1),
              QVariant(QStringLiteral("HAB: 101")));
    EXPECT_EQ(run.workbook->findWorksheet(QStringLiteral("NutzungsnachweisNA"))->lastUsedRow(), 0);
    EXPECT_FALSE(run.statuses.contains(QStringLiteral("Fertig!")));
}

// A database without the location table fails at the first lot, after the
// list's head rows were written.
TEST(ReportRun, DatabaseErrorMidwayBreaksTheRunOff)
{
    QString schema = test::schemaSql();
    // The pattern runs from the table's name to the first semicolon, so the whole statement goes.
    // The assertion after it stops the test if the schema's wording changes and the pattern no
    // longer matches; without it the run would find the table and the test would fail for a
    // misleading reason.
    schema.remove(QRegularExpression(QStringLiteral("CREATE TABLE waldort \\([^;]*\\);")));
    ASSERT_FALSE(schema.contains(QStringLiteral("CREATE TABLE waldort")));
    // The text already contains the schema, hence the false; the other fixtures of these tests
    // pass rows only.
    const SqliteFixture fixture(schema + kData, false);
    ReportRunOn run(fixture);
    try {
        run(selection({"101"}, true, false, false));
        FAIL() << "no error without the location table";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("Der Bericht „Kontrollliste“ wurde abgebrochen: ")))
            << error.what();
        EXPECT_EQ(error.statusText(), QStringLiteral("Abgebrochen: Kontrollliste"));
    }
    Worksheet& sheet = *run.workbook->findWorksheet(QStringLiteral("Kontrollliste"));
    EXPECT_EQ(sheet.value(5, 1), QVariant(QStringLiteral("HAB: 101")));
    EXPECT_EQ(sheet.value(2, 1), QVariant(QStringLiteral("Anna Forst")));
}

// A selection whose Kontrollliste cannot fit in the sheet stops before any
// sheet is written, with each source. A list of 1,000 lots takes 1,012 rows;
// asked for 1,037 times, the last total row of its 1,036th block is
// 1,048,345, the next would end at 1,049,357.
TEST(ReportRun, AKontrolllisteBeyondTheLastRowStopsUpFront)
{
    // The recursive query makes lots 1 to 1000, all in list 101.
    const SqliteFixture fixture(QStringLiteral(R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
WITH RECURSIVE lot(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM lot WHERE n < 1000)
INSERT INTO logs (id_log, liste, listenart, los, dsart) SELECT n, '101', 1, n, 1 FROM lot;
)sql"));
    QStringList lists;
    // The same number is chosen again and again, and each repetition counts as a block of its own,
    // so 1,000 rows in the database are enough to pass the sheet's end.
    for (int i = 0; i < 1037; ++i)
        lists << QStringLiteral("101");
    for (const StatementSource source : {StatementSource::Exact, StatementSource::Batched}) {
        SCOPED_TRACE(source == StatementSource::Exact ? "exact" : "batched");
        ReportRunOn run(fixture);
        ReportSelection s = selection(lists, true, true, true);
        s.statements = source;
        try {
            run(s);
            FAIL() << "no error for a sheet beyond its last row";
        } catch (const ReportError& error) {
            EXPECT_EQ(error.message(),
                      QStringLiteral("Der Bericht „Kontrollliste“ wurde abgebrochen: Die "
                                     "Kontrollliste reicht über die letzte Zeile des "
                                     "Tabellenblatts (1048576) hinaus. Von den 1037 gewählten "
                                     "Listen passen die ersten 1036 auf das Tabellenblatt."));
        }
        // No "Erstelle 101" appears, so the run stopped before it began the first block, not at
        // the block that no longer fits.
        EXPECT_EQ(run.statuses, QStringList{QStringLiteral("101 wird erstellt...")});
        for (const QString& sheet : test::reportSheetNames())
            EXPECT_EQ(run.workbook->findWorksheet(sheet)->lastUsedRow(), 0) << sheet.toStdString();
    }
}

} // namespace
} // namespace kl
