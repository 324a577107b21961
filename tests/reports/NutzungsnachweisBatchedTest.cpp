/*
 * Holds the batched statements of the two usage-proof sheets to the results of the exact ones. The
 * first tests pin the SQL text, the bound values and the error raised when a batched statement
 * fails. The sheet tests then let the writers fill one workbook per statement source from the same
 * database and compare the two cell by cell, counting the statements on the way. The chunk test
 * works a level lower, on the row sets, and checks that lists split over several statements merge
 * into the same rows.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "reports/NutzungsnachweisBatchedRows.h"
#include "reports/NutzungsnachweisBatchedStatements.h"
#include "reports/ReportRun.h"
#include "reports/Writers.h"
#include "support/SqliteFixture.h"
#include "templates/TemplateLister.h"
#include "workbook/CellStyle.h"
#include "workbook/Workbook.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

// Puts a carriage return between the lines but none after the last. The blanks at the line ends in
// the expected texts belong to the statement and count in the comparison.
QString joinedByCarriageReturns(const QStringList& lines)
{
    return lines.join(QLatin1Char('\r'));
}

TEST(NutzungsnachweisBatchedStatements, LocationStatementReadsAsTheServerTakesIt)
{
    const QString expected = joinedByCarriageReturns({
        "select wo1, wo2, wo3, wo4, wo5, wo6, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, "
        "sum(gesamt) as gesamt, flaeche ",
        "from ( ",
        "select isnull(wo1,'') as wo1, isnull(wo2,'') as wo2, isnull(wo3,'') as wo3, "
        "isnull(wo4,'') as wo4, isnull(wo5,'') as wo5, isnull(wo6,'') as wo6, ",
        "case when isnull(v.ka,'') = '' and isnull(v.hs,'') <> 'nh' then v.kubatur end as planm, ",
        "case when isnull(v.ka,'') <> '' and isnull(v.hs,'') <> 'nh' then v.kubatur end as ze, ",
        "case when isnull(v.hs,'') = 'nh' then v.kubatur end as nh, ",
        "v.kubatur as gesamt, ",
        "naturalvollzug.flaeche ",
        "from logs l inner join listenart on listenart.listenart = l.listenart and "
        "listenart.text = ? ",
        "inner join (select logs.id_log as id_log, ka, hs, kubatur from logs inner join listenart "
        "on listenart.listenart = logs.listenart) as v on v.id_log = l.id_log ",
        "left join waldort on l.id_waldort = waldort.id_waldort ",
        "left join naturalvollzug on naturalvollzug.liste = l.liste and naturalvollzug.id_waldort "
        "= l.id_waldort and isnull(l.na,'') = isnull(naturalvollzug.na,'') ",
        "where l.liste in (?,?,?) ",
        ") as detail group by flaeche, wo1, wo2, wo3, wo4, wo5, wo6 ",
        "order by wo1, wo2, wo3, wo4, wo5, wo6, flaeche",
    });
    // The values follow the question marks from top to bottom: the list type in the join comes
    // first, then one value for each list in the where clause. The apostrophe in 1'03 is neither
    // doubled nor quoted, because the number travels as a bound value and not as SQL text.
    const SqlStatement statement =
        batchedNutzungsnachweisWOStatement("Brennholzliste", {"101", "102", "1'03"});
    EXPECT_EQ(statement.text(SqlDialect::SqlServer), expected);
    EXPECT_EQ(statement.values(), (QVariantList{"Brennholzliste", "101", "102", "1'03"}));
}

TEST(NutzungsnachweisBatchedStatements, UseTypeStatementReadsAsTheServerTakesIt)
{
    // The inner grouping by naturalvollzug.id takes the area of a record once, however many logs
    // meet it; the outer one adds up the areas per use type. Rollup appends the grand total, whose
    // na_lang is null just like that of logs without a use type. Ordering by grouping(na_lang)
    // first keeps the total last, since it is 0 for ordinary rows and 1 for the total.
    const QString expected = joinedByCarriageReturns({
        "select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as gesamt, "
        "sum(flaeche) as flaeche ",
        "from ( ",
        "select nutzungsart.na_lang, ",
        "sum(case when isnull(v.ka,'') = '' and isnull(v.hs,'') <> 'nh' then v.kubatur end) as "
        "planm, ",
        "sum(case when isnull(v.ka,'') <> '' and isnull(v.hs,'') <> 'nh' then v.kubatur end) as "
        "ze, ",
        "sum(case when isnull(v.hs,'') = 'nh' then v.kubatur end) as nh, ",
        "sum(v.kubatur) as gesamt, ",
        "naturalvollzug.flaeche as flaeche ",
        "from logs l inner join listenart on listenart.listenart = l.listenart and listenart.text "
        "= 'Holzliste' ",
        "inner join (select logs.id_log as id_log, ka, hs, kubatur from logs inner join listenart "
        "on listenart.listenart = logs.listenart) as v on v.id_log = l.id_log ",
        "left join nutzungsart on l.na = nutzungsart.na ",
        "left join naturalvollzug on naturalvollzug.liste = l.liste and naturalvollzug.na = l.na "
        "and l.id_waldort = naturalvollzug.id_waldort ",
        "where l.liste in (?,?) ",
        "group by naturalvollzug.id, nutzungsart.id, nutzungsart.na_lang, naturalvollzug.flaeche ",
        ") as detail group by na_lang with rollup ",
        "order by grouping(na_lang), na_lang",
    });
    // The list type stands in the text as a literal here, so only the list numbers are bound.
    const SqlStatement statement = batchedNutzungsnachweisNAStatement({"101", "102"});
    EXPECT_EQ(statement.text(SqlDialect::SqlServer), expected);
    EXPECT_EQ(statement.values(), (QVariantList{"101", "102"}));
}

// Both SQLite forms run on the bare schema: no rows per location, and for the
// use types the grand total alone.
TEST(NutzungsnachweisBatchedStatements, SqliteFormsRunOnTheSchema)
{
    test::SqliteFixture fixture;
    auto database = Database::open(fixture.connectionText());
    RowSet locations =
        database->execute(batchedNutzungsnachweisWOStatement("Holzliste", {"101", "102"}));
    EXPECT_TRUE(locations.eof());
    EXPECT_EQ(locations.columns(), (QStringList{"wo1", "wo2", "wo3", "wo4", "wo5", "wo6", "planm",
                                                "ze", "nh", "gesamt", "flaeche"}));
    // The total row appears even though no log matches, and its sums are null rather than 0, as
    // SQL sums over no rows are.
    RowSet useTypes = database->execute(batchedNutzungsnachweisNAStatement({"101"}));
    ASSERT_FALSE(useTypes.eof());
    EXPECT_TRUE(useTypes.field("na_lang").isNull());
    EXPECT_TRUE(useTypes.field("gesamt").isNull());
    useTypes.moveNext();
    EXPECT_TRUE(useTypes.eof());
}

// A batched statement that fails says how to switch to the exact statements,
// and the run breaks off with that message instead of trying them.
TEST(NutzungsnachweisBatchedStatements, FailureNamesTheSwitchToTheExactStatements)
{
    // With listenart as the only table, the statement is accepted as text but fails in the
    // database, which gives the "no such table" part of the message checked below.
    test::SqliteFixture fixture("create table listenart (listenart integer, text text);",
                                /*withSchema=*/false);
    auto database = Database::open(fixture.connectionText());
    auto workbook = Workbook::createEmpty({"NutzungsnachweisWO", "NutzungsnachweisNA"});
    // One sheet is selected per pass, so the statement counted at the end belongs to that sheet
    // alone, and both writers are shown to fail in the same way.
    for (const bool wo : {true, false}) {
        ReportSelection selection;
        selection.listType = "Holzliste";
        selection.listNumbers = {"101"};
        selection.nutzungsnachweisWO = wo;
        selection.nutzungsnachweisNA = !wo;
        const long long before = database->executedStatements();
        try {
            runReports(*database, *workbook, selection, QDate(2026, 12, 22), [](const QString&) {});
            ADD_FAILURE() << "the run did not fail";
        } catch (const ReportError& error) {
            // The message has to carry the setting, the command line option and the database's own
            // error, so that a user can both switch and see the cause.
            EXPECT_TRUE(error.message().contains("Abfragen=einzeln")) << error.what();
            EXPECT_TRUE(error.message().contains("--statements exact")) << error.what();
            EXPECT_TRUE(error.message().contains("no such table")) << error.what();
        }
        // A failed statement counts as executed. A fallback to the exact statements would
        // therefore raise the difference above 1.
        EXPECT_EQ(database->executedStatements() - before, 1) << "no second try";
    }
}

// One writer run of a usage-proof sheet in a workbook from the shipped
// template.
struct SheetRun {
    // Each run loads the template anew, so the two sources never write into the same workbook. The
    // run owns the workbook; worksheet references taken from it are valid only while the run
    // lives.
    std::unique_ptr<Workbook> workbook = Workbook::fromTemplate(shippedTemplatePath());
    long long statements = 0;
};

enum class Sheet { WO, NA };

// Runs one writer directly, without the report run around it, so the count covers just the
// statements of that sheet. The list type goes in through the context and the lists as an
// argument.
SheetRun writeSheet(Database& database, Sheet which, StatementSource source,
                    const QString& listType, const QStringList& lists)
{
    SheetRun run;
    // The counter belongs to the database and keeps growing over all runs, so only the difference
    // between before and after says something about this one.
    const long long before = database.executedStatements();
    ReportContext context{
        database,
        run.workbook->activate(which == Sheet::WO ? "NutzungsnachweisWO" : "NutzungsnachweisNA"),
        listType,
        QDate(2026, 12, 22),
        [](const QString&) {},
        source};
    if (which == Sheet::WO)
        NutzungsnachweisWO_Erstellen(context, lists);
    else
        NutzungsnachweisNA_Erstellen(context, lists);
    run.statements = database.executedStatements() - before;
    return run;
}

// Every cell of the two sheets alike: value (a formula as its text), style
// (number format, font, borders), merges, column widths and row heights.
void expectSameSheet(const Worksheet& exact, const Worksheet& batched, const std::string& what)
{
    // The extents must agree before the cells are compared, because the loops below take their
    // bounds from the exact sheet. A failed ASSERT leaves this function only; the caller goes on
    // with the next check.
    ASSERT_EQ(exact.lastUsedRow(), batched.lastUsedRow()) << what;
    ASSERT_EQ(exact.lastUsedColumn(), batched.lastUsedColumn()) << what;
    int differences = 0;
    // The loops go one row and one column past the used range, so that a style or size set just
    // beyond the data is compared as well.
    for (int row = 1; row <= exact.lastUsedRow() + 1; ++row) {
        EXPECT_EQ(exact.rowHeight(row), batched.rowHeight(row)) << what << " row " << row;
        for (int column = 1; column <= exact.lastUsedColumn() + 1; ++column) {
            const QVariant left = exact.value(row, column);
            const QVariant right = batched.value(row, column);
            // The type is compared besides the value because QVariant treats an integer 1 and a
            // double 1.0 as equal, while the cells would be stored differently.
            const bool same = left.typeId() == right.typeId() && left == right &&
                              exact.isFormula(row, column) == batched.isFormula(row, column) &&
                              exact.style(row, column) == batched.style(row, column);
            // The counter goes up at each differing cell, but only the first five are printed.
            // With 8 differences there are five messages, and the final check reports 8 against 0.
            if (!same && ++differences <= 5)
                ADD_FAILURE() << what << " cell " << columnName(column).toStdString() << row << ": "
                              << left.toString().toStdString() << " / "
                              << right.toString().toStdString();
        }
    }
    for (int column = 1; column <= exact.lastUsedColumn() + 1; ++column)
        EXPECT_EQ(exact.columnWidth(column), batched.columnWidth(column)) << what;
    EXPECT_EQ(exact.mergedRanges(), batched.mergedRanges()) << what;
    EXPECT_EQ(differences, 0) << what;
}

// The list type is a plain pointer that is not owned here; the text behind it has to outlive the
// selection.
struct Selection {
    const char* listType;
    QStringList lists;
};

// Both sheets with both sources; the batched source is one statement a sheet.
void expectSameSheets(Database& database, const std::vector<Selection>& selections,
                      const std::string& where)
{
    for (const Selection& selection : selections) {
        for (const Sheet sheet : {Sheet::WO, Sheet::NA}) {
            // The label names the place, sheet, type and lists in each failure message. It is cut
            // to 60 characters of list numbers because a selection may hold all lists of a
            // database.
            const std::string what = where + " " + (sheet == Sheet::WO ? "WO " : "NA ") +
                                     selection.listType + " " +
                                     selection.lists.join(',').left(60).toStdString();
            // Both runs get the same database and the same lists in the same order, so the
            // statement source is the only thing that differs between the two workbooks.
            const SheetRun exact = writeSheet(database, sheet, StatementSource::Exact,
                                              selection.listType, selection.lists);
            const SheetRun batched = writeSheet(database, sheet, StatementSource::Batched,
                                                selection.listType, selection.lists);
            const char* name = sheet == Sheet::WO ? "NutzungsnachweisWO" : "NutzungsnachweisNA";
            expectSameSheet(exact.workbook->activate(name), batched.workbook->activate(name), what);
            // This holds only while the lists of a selection fit into one statement; a selection
            // that needs chunks would fail here even with equal sheets.
            EXPECT_EQ(batched.statements, 1) << what;
        }
    }
}

// Letter case and blanks as the server's collation sees them: hs "NH" and
// "Nh" count as nh, a blank ka as none; na "e" meets the area of "E";
// A/B/C and a/b/c are one location. Logs of other list types and lists
// outside the selection stay out.
const char* const kCaseVariantsSql = R"(
    insert into listenart values (1, 'Holzliste', 0), (2, 'Brennholzliste', 0);
    insert into waldort values
        (1, 'A', 'B', 'C', null, null, null),
        (2, 'a', 'b', 'c', null, null, null),
        (3, 'X', null, null, null, null, null),
        (4, '', 'B', null, 'D', null, null),
        (5, 'X', 'Y', 'Z', 'U', 'V', 'W');
    insert into nutzungsart values (1, 'E', 'Endnutzung'), (2, 'VN', 'Vornutzung'),
        (3, 'ZN', 'zufällige Nutzung');
    insert into logs (id_log, liste, listenart, id_waldort, ka, hs, na, kubatur) values
        (1, '101', 1, 1, null, null, 'E', 10.125),
        (2, '101', 1, 1, '', '', 'e', 2.5),
        (3, '101', 1, 2, ' ', 'NH', 'e', 4),
        (4, '101', 1, 2, 'x', 'Nh', 'E', 1.75),
        (5, '101', 1, 2, 'X', null, 'VN', 3.3),
        (6, '101', 1, 3, null, 'nh ', null, 0.2),
        (7, '101', 1, null, 'k', 'h', 'vn', 6),
        (8, '101', 1, 4, null, 'nH', 'ZN', null),
        (9, '102', 2, 1, null, null, 'E', 100),
        (10, '102', 2, 2, null, 'NH', 'e', 50),
        (11, '103', 1, 5, 'a', '', 'Zn', 7.07),
        (12, '103', 1, 1, null, null, 'E', 0.01),
        (13, '104', 1, 3, null, null, 'VN', 9),
        (14, '105', 2, 5, null, null, 'VN', 8);
    insert into naturalvollzug values
        (1, '101', 1, 'E', 1.5),
        (2, '101', 2, 'e', 0.5),
        (3, '101', 3, null, 2.0),
        (4, '103', 5, 'zn', 0.25),
        (5, '103', 1, 'e', 1.5),
        (6, '102', 1, 'E', 9.0),
        (7, '104', 3, 'vn', 0.75),
        (8, '104', 3, 'VN', 0.5);
)";

TEST(NutzungsnachweisBatchedSource, WritesTheSheetsOfTheExactStatementsOnCaseVariants)
{
    // The selections cover one list, several lists, a list of another type among them, a list
    // named twice and the unknown list 999. List 104 is the case of one log meeting two area
    // records: log 13 matches both 0.75 and 0.5, so its volume of 9 appears in two location rows.
    test::SqliteFixture fixture(kCaseVariantsSql);
    auto database = Database::open(fixture.connectionText());
    expectSameSheets(*database,
                     {{"Holzliste", {"101"}},
                      {"Holzliste", {"101", "103", "104"}},
                      {"Brennholzliste", {"102", "101", "105"}},
                      {"Holzliste", {"103", "101", "101"}},
                      {"Holzliste", {"999"}},
                      {"Holzliste", {"104"}}},
                     "case variants");
}

// Volumes whose sum depends on the order they are added in: 1e16 + 1 rounds
// back to 1e16. The logs of one location (two rows of equal texts) and of one
// use type alternate between the rows, so that a source adding them per
// location row or in any order but the logs' own would not show 1.
const char* const kOrderedSumsSql = R"(
    insert into listenart values (1, 'Holzliste', 0);
    insert into waldort values (1, 'A', 'B', null, null, null, null),
        (2, 'a', 'b', null, null, null, null);
    insert into nutzungsart values (1, 'E', 'Endnutzung'), (2, 'VN', 'Vornutzung');
    insert into logs (id_log, liste, listenart, id_waldort, na, kubatur) values
        (1, '201', 1, 1, 'E', 1e16),
        (2, '201', 1, 2, 'e', 1),
        (3, '201', 1, 1, 'E', -1e16),
        (4, '201', 1, 2, 'E', 1),
        (5, '201', 1, 1, 'VN', 0.5);
    insert into naturalvollzug values (1, '201', 1, 'VN', 2.5);
)";

TEST(NutzungsnachweisBatchedSource, AddsTheVolumesOfAGroupInTheOrderOfTheLogs)
{
    test::SqliteFixture fixture(kOrderedSumsSql);
    auto database = Database::open(fixture.connectionText());
    // This shows that both sources agree; the fixed values below show that they agree on the right
    // result and not on the same wrong one.
    expectSameSheets(*database, {{"Holzliste", {"201"}}}, "ordered sums");
    const SheetRun location =
        writeSheet(*database, Sheet::WO, StatementSource::Batched, "Holzliste", {"201"});
    const Worksheet& wo = location.workbook->activate("NutzungsnachweisWO");
    EXPECT_EQ(wo.value(14, 1).toString(), "A/B");
    // In log order 1e16 + 1 gives 1e16, minus 1e16 gives 0, plus 1 gives 1. Added per location
    // row, it would be 0 for the first and 2 for the second, together 2. The comparison is exact
    // because the rounding is what is tested.
    EXPECT_EQ(wo.value(14, 2).toDouble(), 1.0);
    // Logs 1 to 4 have no area record, so their row has an empty area. It stands before the row of
    // log 5, which belongs to the same location but has the area 2.5, since nulls sort first.
    EXPECT_TRUE(wo.value(14, 6).isNull());
    EXPECT_EQ(wo.value(15, 2).toDouble(), 0.5);
    EXPECT_EQ(wo.value(15, 6).toDouble(), 2.5);
    const SheetRun useType =
        writeSheet(*database, Sheet::NA, StatementSource::Batched, "Holzliste", {"201"});
    const Worksheet& na = useType.workbook->activate("NutzungsnachweisNA");
    EXPECT_EQ(na.value(14, 1).toString(), "Endnutzung");
    // The same four logs form this use type, with e and E counted as one, so the order of adding
    // matters here in the same way.
    EXPECT_EQ(na.value(14, 2).toDouble(), 1.0);
    EXPECT_EQ(na.value(15, 1).toString(), "Vornutzung");
    EXPECT_EQ(na.value(15, 6).toDouble(), 2.5);
}

// Rows alike: texts and nulls exactly, numbers but for the last digits,
// since chunks add their sums in another order.
void expectSameRows(RowSet expected, RowSet actual, const std::string& what)
{
    ASSERT_EQ(expected.columns(), actual.columns()) << what;
    int row = 0;
    // The loop ends with the shorter set. The check after it then fails if the other one still has
    // rows, so a missing or surplus row at the end is noticed.
    for (; !expected.eof() && !actual.eof(); expected.moveNext(), actual.moveNext(), ++row) {
        for (const QString& column : expected.columns()) {
            const QVariant left = expected.field(column);
            const QVariant right = actual.field(column);
            // Nulls are compared first because a null converts to 0 and would otherwise pass as
            // equal to a real 0.
            ASSERT_EQ(left.isNull(), right.isNull()) << what << " row " << row;
            if (left.typeId() == QMetaType::QString) {
                EXPECT_EQ(left, right) << what << " row " << row;
            } else if (!left.isNull()) {
                EXPECT_DOUBLE_EQ(left.toDouble(), right.toDouble()) << what << " row " << row;
            }
        }
    }
    EXPECT_TRUE(expected.eof() && actual.eof()) << what << ": row counts differ";
}

// More lists than one statement takes: the distinct lists go into chunks,
// and the chunks' rows merge into those of one statement; a list named twice
// counts once.
TEST(NutzungsnachweisBatchedSource, ChunksOfListsGiveTheRowsOfOneStatement)
{
    test::SqliteFixture fixture(kCaseVariantsSql);
    auto database = Database::open(fixture.connectionText());
    // Seven names but six distinct lists, as 101 comes twice. The repeated name stands in a later
    // chunk when the chunks are small, so removing duplicates within a chunk only would count its
    // logs twice.
    const QStringList lists = {"101", "103", "104", "102", "101", "105", "999"};
    for (const int perChunk : {1, 2, 4}) {
        const std::string what = std::to_string(perChunk) + " a chunk";
        for (const char* type : {"Holzliste", "Brennholzliste"}) {
            // The reference rows are read before the counter is noted, so their statement stays
            // out of the difference.
            RowSet whole = batchedLocationRows(*database, type, lists);
            const long long before = database->executedStatements();
            RowSet chunked = batchedLocationRows(*database, type, lists, perChunk);
            // Six lists divided by the chunk size and rounded up: 6 statements for size 1, 3 for
            // size 2 and 2 for size 4, where the second chunk holds only two lists.
            EXPECT_EQ(database->executedStatements() - before, (6 + perChunk - 1) / perChunk)
                << what;
            // Merging shows in A/B/C with the area 1.5 for Holzliste: at one list a chunk, list
            // 101 brings 10.125 + 2.5 = 12.625 and list 103 brings 0.01, and both must end up in
            // one row with 12.635.
            expectSameRows(std::move(whole), std::move(chunked), what + " WO " + type);
        }
        // Here the grand totals of the chunks have to merge into a single total row as well, or
        // the row counts would differ.
        expectSameRows(batchedUseTypeRows(*database, lists),
                       batchedUseTypeRows(*database, lists, perChunk), what + " NA");
    }
}

TEST(NutzungsnachweisBatchedSource, WritesTheSheetsOfTheExactStatementsOnTheDemoDatabase)
{
    const QString generator = QStringLiteral(KL_BINARY_DIR "/kl-demo-db");
    // The generator is a separate program, so a build without it skips this test instead of
    // failing.
    if (!QFile::exists(generator))
        GTEST_SKIP() << "kl-demo-db is not built in " KL_BINARY_DIR;
    QTemporaryDir dir;
    const QString path = dir.filePath("demo.sqlite");
    QProcess process;
    // The fixed date keeps the data from depending on the day on which the test runs.
    process.start(generator, {path, "--today", "2026-12-22"});
    ASSERT_TRUE(process.waitForFinished(120000) && process.exitCode() == 0)
        << process.readAllStandardError().toStdString();
    auto database = Database::open(QStringLiteral("Provider=SQLite;Data Source=") + path);

    SqlStatement listsByType;
    listsByType.line("select distinct listenart.text as type, logs.liste as liste from logs "
                     "inner join listenart on listenart.listenart = logs.listenart "
                     "order by listenart.text, logs.liste");
    std::map<QString, QStringList> lists;
    QStringList all;
    for (RowSet rows = database->execute(listsByType); !rows.eof(); rows.moveNext()) {
        lists[rows.field("type").toString()] << rows.field("liste").toString();
        all << rows.field("liste").toString();
    }
    // Two types are needed so that the selection of all lists holds lists foreign to the type
    // being written.
    ASSERT_GE(lists.size(), 2u);
    std::vector<Selection> selections;
    // Owns the UTF-8 bytes that the selections point to. It is filled completely before the first
    // pointer is taken and has to live until the comparison is done.
    std::vector<QByteArray> typeNames;
    for (const auto& [type, numbers] : lists)
        typeNames.push_back(type.toUtf8());
    // Runs in step with the map, whose key order is also the order in which the names were stored.
    std::size_t i = 0;
    for (const auto& [type, numbers] : lists) {
        // Three selections for each type: all its own lists, its first list alone, and the lists
        // of all types together. An entry exists only once a number was added, so first() has
        // something to return.
        selections.push_back({typeNames[i].constData(), numbers});
        selections.push_back({typeNames[i].constData(), {numbers.first()}});
        selections.push_back({typeNames[i].constData(), all});
        ++i;
    }
    expectSameSheets(*database, selections, "demo");
}

} // namespace
} // namespace kl
