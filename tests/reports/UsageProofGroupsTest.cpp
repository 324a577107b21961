/*
 * Checks that the usage proof rows grouped in the program are the same, cell by cell and bit by
 * bit, as those the database groups itself. The tests fill a SQLite file with places and generated
 * logs, read ungrouped detail rows, group them, and compare them with the grouped statement's
 * rows. This is done for the sheet by location, the sheet by use type, and both read together.
 * Other tests cover input that the grouping declines, where the batched functions must fall back
 * on the grouped statements, and the join order and schema conditions that the shortcut rests on.
 */
#include "reports/UsageProofGroups.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/ReadTransaction.h"
#include "database/SqliteSum.h"
#include "reports/NutzungsnachweisBatchedRows.h"
#include "reports/NutzungsnachweisBatchedStatements.h"
#include "support/SqliteFixture.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

namespace kl {
namespace {

// Exactly alike: the same kind in each cell, texts as they stand, numbers to
// the last bit.
void expectSameRows(RowSet expected, RowSet actual, const std::string& what)
{
    // ASSERT leaves this helper only, not the test that called it. With other columns, the
    // comparison by index below would mean nothing.
    ASSERT_EQ(expected.columns(), actual.columns()) << what;
    std::size_t row = 0;
    for (; !expected.eof() && !actual.eof(); expected.moveNext(), actual.moveNext(), ++row) {
        for (qsizetype column = 0; column < expected.columns().size(); ++column) {
            const std::string where = what + " row " + std::to_string(row) + " " +
                                      expected.columns().at(column).toStdString();
            // The kinds are compared before the values, because QVariant finds a whole number 2
            // and a real 2.0 equal.
            ASSERT_EQ(expected.isNull(column), actual.isNull(column)) << where;
            ASSERT_EQ(expected.isText(column), actual.isText(column)) << where;
            ASSERT_EQ(expected.isWholeNumber(column), actual.isWholeNumber(column)) << where;
            ASSERT_EQ(expected.isReal(column), actual.isReal(column)) << where;
            if (expected.isReal(column)) {
                // Compared as bits, 0.0 and -0.0 differ, though == finds them equal.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(expected.number(column)),
                          std::bit_cast<std::uint64_t>(actual.number(column)))
                    << where << ": " << expected.number(column) << " / " << actual.number(column);
            } else {
                EXPECT_EQ(expected.value(column), actual.value(column)) << where;
            }
        }
    }
    // The loop ends with the shorter of the two results, so one of these checks fails if the other
    // still has rows. The count printed is the number of rows walked in step before that.
    EXPECT_TRUE(expected.eof()) << what << ": rows missing, " << row << " alike";
    EXPECT_TRUE(actual.eof()) << what << ": rows too many, " << row << " alike";
}

// The volumes and areas keep what was stored: 2 stays a whole number beside
// 2.5, and an area may be 5 in one row and 5.0 in the next.
QString schemaKeepingKinds()
{
    // A REAL column would turn a stored 2 into 2.0, while a BLOB column converts nothing. The
    // blanks in the patterns must be those of the schema text, as replace does nothing where it
    // finds no match.
    QString schema = test::schemaSql();
    schema.replace(QStringLiteral("kubatur      REAL"), QStringLiteral("kubatur      BLOB"));
    schema.replace(QStringLiteral("flaeche    REAL"), QStringLiteral("flaeche    BLOB"));
    return schema;
}

// Locations whose levels the collation finds equal (case, trailing blanks,
// umlauts in either case), accents kept apart, null and empty levels; a
// location with several areas, two of one size; use types of case variants.
const char* const kPlaces = R"(
    insert into listenart values (1, 'Holzliste', 0), (2, 'Brennholzliste', 0);
    insert into waldort values
        (1, 'Nord', 'Äcker', 'A', null, null, null),
        (2, 'nord ', 'äcker', 'a', null, null, null),
        (3, 'NORD', 'ÄCKER ', 'A', null, null, ''),
        (4, null, '', null, null, null, null),
        (5, '', null, '', '', '', ''),
        (6, 'Süd', 'Öde', 'x', 'y', 'z', 'w'),
        (7, 'süd', 'öde', 'X', 'Y', 'Z', 'W'),
        (8, 'Sud', 'Ode', 'x', 'y', 'z', 'w');
    insert into nutzungsart values (1, 'E', 'Endnutzung'), (2, 'VN', 'Vornutzung'),
        (3, 'ZN', 'zufällige Nutzung'), (4, 'zn2', 'Zufällige Nutzung '), (5, 'X', null);
    insert into naturalvollzug values
        (1, '301', 1, 'E', 1.5), (2, '301', 1, 'e', 2.5), (3, '301', 1, 'E', 1.5),
        (4, '301', 2, null, 0.5), (5, '302', 3, 'VN', 0.25), (6, '302', 3, 'vn', 0.25),
        (7, '303', 4, '', 3.0), (8, '301', 6, 'zn', 0.75), (9, '302', 7, 'ZN2', null),
        (10, '303', 8, 'X', 4.0), (11, '301', 3, 'e', 2.5), (12, '302', 5, null, 1.25);
)";

// Logs spread over the locations, use types and lists by a fixed sequence,
// with volumes whose sums depend on the order they are added in (1e16 + 1
// rounds back), whole numbers among reals, and nulls.
QString generatedLogs(int count)
{
    // The last entry, with its trailing blank, belongs to list 301 under the collation, so the
    // grouping has to bring both spellings together.
    const char* const lists[] = {"'301'", "'302'", "'303'", "'301 '"};
    const char* const kas[] = {"null", "''", "'x'", "' '"};
    const char* const hss[] = {"null", "'nh'", "'NH '", "'h'", "''"};
    const char* const nas[] = {"'E'", "'e'", "'VN'", "null", "'zn'", "'ZN2'", "'x'", "''"};
    // Added plainly, 1e16, 1, -1e16 gives 0, but 1e16, -1e16, 1 gives 1. A grouping that adds its
    // rows in another order than the database thus shows up in the sums.
    const char* const volumes[] = {"1e16", "1", "-1e16", "0.1", "2", "null", "2.5", "0.2", "3"};
    QString sql = QStringLiteral("insert into logs (id_log, liste, listenart, id_waldort, ka, hs, "
                                 "na, kubatur) values ");
    std::uint32_t state = 12345;
    // The state wraps at 32 bits, which unsigned arithmetic allows. The upper 16 bits are used, as
    // the low bits of such a sequence repeat after short periods. From 12345 the state becomes
    // 3554416254, its upper half is 54236, and range 10 gives 6, the place of log 1. The range
    // must not be 0.
    const auto next = [&state](std::uint32_t range) {
        state = state * 1103515245U + 12345U;
        return (state >> 16) % range;
    };
    // The count must be at least 1, or the insert would have no rows. The last row ends the
    // statement with a semicolon, the others go on with a comma.
    for (int i = 1; i <= count; ++i) {
        // Places 1 to 8 are rows of waldort. Place 0 is written as an id that has no row there, so
        // the logs include an id that finds nothing as well as a null.
        const std::uint32_t place = next(10); // 9: no location
        sql += QStringLiteral("(%1, %2, %3, %4, %5, %6, %7, %8)%9")
                   .arg(i)
                   .arg(QString::fromLatin1(lists[next(4)]))
                   .arg(next(5) == 0 ? 2 : 1)
                   .arg(place == 9 ? QStringLiteral("null") : QString::number(place))
                   .arg(QString::fromLatin1(kas[next(4)]), QString::fromLatin1(hss[next(5)]),
                        QString::fromLatin1(nas[next(8)]), QString::fromLatin1(volumes[next(9)]))
                   .arg(i == count ? QStringLiteral(";") : QStringLiteral(","));
    }
    return sql;
}

struct Fixture {
    const char* name;
    bool keepingKinds;
};

// Tests also pick these by index, so their order matters: the plan comparison needs the schema's
// own columns at 0, and the cases with 5 beside 5.0 need the columns that keep kinds at 1.
const Fixture kFixtures[] = {{"schema", false}, {"kinds kept", true}};

// more: SQL on the logs (id_log, liste, listenart, id_waldort, na, kubatur)
// and anything else, after the generated logs.
std::unique_ptr<test::SqliteFixture> fixtureOf(const Fixture& fixture, const QString& more = {})
{
    // A short "insert into logs values" in more is given its six column names here. It is matched
    // letter for letter, so it has to be written in just that way; other statements pass through
    // unchanged.
    const QString data = QString::fromUtf8(kPlaces) + generatedLogs(600) +
                         QString(more).replace(QStringLiteral("insert into logs values"),
                                               QStringLiteral("insert into logs (id_log, liste, "
                                                              "listenart, id_waldort, na, kubatur) "
                                                              "values"));
    // This text starts with its own schema, hence the false; the other fixture is given data
    // alone.
    if (fixture.keepingKinds)
        return std::make_unique<test::SqliteFixture>(schemaKeepingKinds() + data, false);
    return std::make_unique<test::SqliteFixture>(data);
}

// One list, two lists, and all three with 999, for which there are no logs.
const QStringList kSelections[] = {{"301"}, {"302", "303"}, {"301", "302", "303", "999"}};

TEST(UsageProofGroups, GroupTheDetailRowsAsTheDatabaseDoes)
{
    // The sums are compared to the last bit. A SQLite that carries a correction term along would
    // make 1 of 1e16, 1, -1e16, where plain addition makes 0, so there the comparison would fail
    // for no fault of the grouping.
    if (!sqliteSumsAddPlainly())
        GTEST_SKIP() << "this SQLite adds its sums otherwise";
    for (const Fixture& fixture : kFixtures) {
        auto file = fixtureOf(fixture);
        auto database = Database::open(file->connectionText());
        for (const QStringList& lists : kSelections) {
            const std::string what =
                std::string(fixture.name) + " " + lists.join(',').toStdString();
            // The second type differs from the stored Brennholzliste in letter case and a trailing
            // blank, and has to find the same logs.
            for (const char* type : {"Holzliste", "brennholzliste "}) {
                RowSet detail =
                    database->execute(batchedNutzungsnachweisWODetailStatement(type, lists));
                std::optional<RowSet> grouped = groupedLocationRows(detail);
                // Declining to group is not accepted here: the fixture holds nothing that the
                // grouping may leave to the database.
                ASSERT_TRUE(grouped) << what;
                expectSameRows(database->execute(batchedNutzungsnachweisWOStatement(type, lists)),
                               std::move(*grouped), what + " WO " + type);
            }
            // The use type statements take no list type, so they run once per selection, outside
            // the loop over the types.
            RowSet detail = database->execute(batchedNutzungsnachweisNADetailStatement(lists));
            std::optional<RowSet> grouped = groupedUseTypeRows(detail);
            ASSERT_TRUE(grouped) << what;
            expectSameRows(database->execute(batchedNutzungsnachweisNAStatement(lists)),
                           std::move(*grouped), what + " NA");
        }
    }
}

// Where the program cannot be sure of the database's result, the grouped
// statement gives the rows; a sum past 64 bits fails as that statement does.
TEST(UsageProofGroups, LeaveWhatTheyCannotBeSureOfToTheDatabase)
{
    if (!sqliteSumsAddPlainly())
        GTEST_SKIP() << "this SQLite adds its sums otherwise";
    const struct {
        const char* name;
        // Log 1001 lies beyond the 600 generated ids. Where a change concerns an area, it also
        // adds a log at that list, location and use type, so that the area is sure to meet a log
        // whatever was generated.
        const char* change;
        // True here and in the next field means that the grouping must return nothing. Areas that
        // are equal but differ in sign or kind, such as 5 and 5.0, stop the location rows only;
        // the use type rows are still grouped.
        bool location;
        bool useType;
    } cases[] = {
        {"a text volume", "insert into logs values (1001, '301', 1, 1, 'E', 'viel');", true, true},
        {"a blob volume", "insert into logs values (1001, '301', 1, 1, 'E', x'01');", true, true},
        {"-0.0 beside 0.0 in one location's area",
         "update naturalvollzug set flaeche = 0.0 where id = 1;"
         "update naturalvollzug set flaeche = -0.0 where id = 3;"
         "insert into logs values (1001, '301', 1, 1, 'E', 1.0);",
         true, false},
        {"5 beside 5.0 in one location's area",
         "update naturalvollzug set flaeche = 5 where id = 1;"
         "update naturalvollzug set flaeche = 5.0 where id = 3;"
         "insert into logs values (1001, '301', 1, 1, 'E', 1.0);",
         true, false},
        {"a text area",
         "update naturalvollzug set flaeche = 'groß' where id = 5;"
         "insert into logs values (1001, '302', 1, 3, 'VN', 1.0);",
         true, true},
    };
    // The columns that keep kinds are needed here, since a REAL column would store 5 as 5.0 and
    // the two areas would no longer differ.
    const Fixture& fixture = kFixtures[1];
    const QStringList lists = {"301", "302", "303"};
    for (const auto& c : cases) {
        auto file = fixtureOf(fixture, QString::fromUtf8(c.change));
        auto database = Database::open(file->connectionText());
        RowSet locations = database->execute(
            batchedNutzungsnachweisWODetailStatement(QStringLiteral("Holzliste"), lists));
        EXPECT_EQ(!groupedLocationRows(locations), c.location) << c.name;
        RowSet useTypes = database->execute(batchedNutzungsnachweisNADetailStatement(lists));
        EXPECT_EQ(!groupedUseTypeRows(useTypes), c.useType) << c.name;
        // Run at once, and started ahead, grouped where they were read.
        for (const bool ahead : {false, true}) {
            const std::string what = std::string(c.name) + (ahead ? " ahead" : "");
            // Covers the reads started ahead as well as the statements they are compared with. The
            // vectors below are declared later and so are destroyed before the transaction ends.
            const ReadTransaction transaction(*database);
            // Index 0 holds the location reads, index 1 the use type reads. Left empty, they tell
            // the batched functions that nothing was started and that they must run their
            // statements themselves.
            std::vector<ReadAhead> started[2];
            if (ahead) {
                started[0] = startLocationRows(*database, QStringLiteral("Holzliste"), lists);
                started[1] = startUseTypeRows(*database, lists);
            }
            expectSameRows(database->execute(batchedNutzungsnachweisWOStatement(
                               QStringLiteral("Holzliste"), lists)),
                           batchedLocationRows(*database, QStringLiteral("Holzliste"), lists,
                                               kUsageProofListsPerChunk, std::move(started[0])),
                           what + " WO");
            expectSameRows(database->execute(batchedNutzungsnachweisNAStatement(lists)),
                           batchedUseTypeRows(*database, lists, kUsageProofListsPerChunk,
                                              std::move(started[1])),
                           what + " NA");
        }
    }

    // Two whole numbers past 64 bits in a location and a use type of their
    // own, where no real comes first.
    auto file = fixtureOf(fixture,
                          QStringLiteral("insert into waldort values (9, 'Leer', null, null, null, "
                                         "null, null);"
                                         "insert into nutzungsart values (6, 'GROSS', 'Großmenge');"
                                         "insert into logs values (1001, '301', 1, 9, 'GROSS', "
                                         "9223372036854775807), (1002, '301', 1, 9, 'GROSS', 1);"));
    // 9223372036854775807 is the largest 64-bit whole number, so adding 1 overflows. No generated
    // log has location 9, as place 9 is written as null, which leaves these two logs alone in
    // their group. A real among them would turn the sum into a real, with no overflow.
    auto database = Database::open(file->connectionText());
    RowSet locations = database->execute(
        batchedNutzungsnachweisWODetailStatement(QStringLiteral("Holzliste"), lists));
    EXPECT_FALSE(groupedLocationRows(locations));
    RowSet useTypes = database->execute(batchedNutzungsnachweisNADetailStatement(lists));
    EXPECT_FALSE(groupedUseTypeRows(useTypes));
    for (const bool wo : {true, false}) {
        // The grouping has declined, so the batched functions run the grouped statement, and its
        // error must reach the caller. The line after the calls is reached only if nothing was
        // thrown.
        try {
            if (wo)
                batchedLocationRows(*database, QStringLiteral("Holzliste"), lists);
            else
                batchedUseTypeRows(*database, lists);
            ADD_FAILURE() << "no overflow, " << (wo ? "WO" : "NA");
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.description().contains("integer overflow")) << error.what();
        }
    }
}

// The detail rows come in the grouping's order only where SQLite joins the
// tables as in the grouped statement: the same steps of the plan, in the
// same order, on the schema's indexes.
TEST(UsageProofGroups, DetailStatementsJoinAsTheGroupedOnes)
{
    auto file = fixtureOf(kFixtures[0]);
    auto database = Database::open(file->connectionText());
    // Returns the table steps of SQLite's plan for a statement, in order. The explain statement is
    // built from the text alone, so the values have to be bound again in the same order.
    const auto joins = [&](const SqlStatement& statement) {
        SqlStatement explain;
        explain.line("explain query plan " + statement.text(SqlDialect::Sqlite));
        for (const QVariant& value : statement.values(SqlDialect::Sqlite))
            explain.bind(value);
        QStringList steps;
        for (RowSet rows = database->execute(explain); !rows.eof(); rows.moveNext()) {
            // Steps that group or sort are left out, as the detail statement may differ there.
            // "SCAN detail" is dropped too, since it names no table of the schema.
            const QString step = rows.field(QStringLiteral("detail")).toString();
            if (step.startsWith(QStringLiteral("SEARCH ")) ||
                (step.startsWith(QStringLiteral("SCAN ")) && !step.startsWith("SCAN detail")))
                steps << step;
        }
        return steps;
    };
    const QStringList lists = {"301", "302"};
    const QStringList location = joins(batchedNutzungsnachweisWOStatement("Holzliste", lists));
    // Two empty lists would be equal and prove nothing.
    EXPECT_FALSE(location.isEmpty());
    EXPECT_EQ(joins(batchedNutzungsnachweisWODetailStatement("Holzliste", lists)), location);
    const QStringList useType = joins(batchedNutzungsnachweisNAStatement(lists));
    EXPECT_FALSE(useType.isEmpty());
    EXPECT_EQ(joins(batchedNutzungsnachweisNADetailStatement(lists)), useType);
}

// Both sheets read together: locations of one id twice, use types that the
// collation finds equal, an area that only the use types' statement finds
// (a whole number 5 that meets the text '5' there only), logs without a
// location or a use type.
QString schemaWithOddKeys()
{
    QString schema = test::schemaSql();
    // Without the key, a second location of id 1 can be inserted.
    schema.replace(QStringLiteral("id_waldort INTEGER PRIMARY KEY,"),
                   QStringLiteral("id_waldort INTEGER,"));
    // The pattern runs on to the flaeche line so that it meets the na column of the areas only. As
    // BLOB, that column keeps a number 5 apart from a text '5'.
    schema.replace(QStringLiteral("    na         TEXT COLLATE NOCASE,\n    flaeche"),
                   QStringLiteral("    na         BLOB,\n    flaeche"));
    return schema;
}

// Area 13 holds the number 5 for log 1001, area 14 the text '5' for log 1002. Log 1003 finds two
// use types, E and e, and at location 1 two rows of waldort. Log 1004 has neither a location nor a
// use type.
const char* const kOddKeys = R"(
    insert into waldort values (1, 'Nord', 'Zweitname', null, null, null, null);
    insert into nutzungsart values (6, 'e', 'Endnutzung klein');
    insert into naturalvollzug values (13, '301', 6, 5, 9.0), (14, '302', 1, '5', 0.5);
    insert into logs values (1001, '301', 1, 6, '5', 4.0), (1002, '302', 1, 1, '5', 1.5),
        (1003, '301', 1, 1, 'E', 2.0), (1004, '303', 1, null, null, 1.0);
)";

TEST(UsageProofGroups, BothSheetsReadTogetherGiveEachSheetsRows)
{
    if (!sqliteSumsAddPlainly())
        GTEST_SKIP() << "this SQLite adds its sums otherwise";
    const QString holzliste = QStringLiteral("Holzliste");
    for (const bool oddKeys : {false, true}) {
        // The short inserts get their column names here, as this test builds its file without
        // fixtureOf.
        const QString odd = QString::fromUtf8(kOddKeys).replace(
            QStringLiteral("insert into logs values"),
            QStringLiteral("insert into logs (id_log, liste, listenart, id_waldort, na, kubatur) "
                           "values"));
        const QString data = QString::fromUtf8(kPlaces) + generatedLogs(600);
        test::SqliteFixture file(
            oddKeys ? schemaWithOddKeys() + data + odd : test::schemaSql() + data, false);
        auto database = Database::open(file.connectionText());
        // The joint detail statement takes no list type, so this question has to be asked first.
        // The odd schema must pass it too, or the rows below would not be comparable.
        ASSERT_TRUE(usageProofsReadTogether(*database, holzliste));
        for (const QStringList& lists : kSelections) {
            const std::string what =
                std::string(oddKeys ? "odd keys " : "schema ") + lists.join(',').toStdString();
            RowSet locations =
                database->execute(batchedNutzungsnachweisWOStatement(holzliste, lists));
            RowSet useTypes = database->execute(batchedNutzungsnachweisNAStatement(lists));
            RowSet detail = database->execute(batchedUsageProofsDetailStatement(lists));
            // One pass over the joint rows gives both results. The rows of one sheet must not be
            // counted again where the other sheet's joins repeat a log.
            std::optional<UsageProofRows> grouped = groupedUsageProofRows(detail);
            ASSERT_TRUE(grouped) << what;
            expectSameRows(locations, std::move(grouped->location), what + " WO");
            expectSameRows(useTypes, std::move(grouped->useType), what + " NA");

            // A list per chunk, started ahead or not, merges as each sheet's
            // own statements do.
            for (const bool ahead : {false, true}) {
                const ReadTransaction transaction(*database);
                std::vector<ReadAhead> started;
                if (ahead)
                    started = startUsageProofRows(*database, lists, 1);
                UsageProofRows both =
                    batchedUsageProofRows(*database, holzliste, lists, 1, std::move(started));
                const std::string how = what + (ahead ? " ahead" : "") + " per list";
                // The expected rows are read list by list as well. Sums of reals made per list and
                // then merged can differ in their last bits from one sum over all lists.
                expectSameRows(batchedLocationRows(*database, holzliste, lists, 1),
                               std::move(both.location), how + " WO");
                expectSameRows(batchedUseTypeRows(*database, lists, 1), std::move(both.useType),
                               how + " NA");
            }
        }
    }

    // Rows the program cannot group: each sheet's own statements.
    auto file = fixtureOf(
        kFixtures[1], QStringLiteral("insert into logs values (1001, '301', 1, 1, 'E', 'viel');"));
    auto database = Database::open(file->connectionText());
    const QStringList lists = {"301", "302", "303"};
    RowSet detail = database->execute(batchedUsageProofsDetailStatement(lists));
    // The text 'viel' makes the joint grouping decline, so the call below has to come to the same
    // rows through each sheet's own statement.
    EXPECT_FALSE(groupedUsageProofRows(detail));
    UsageProofRows both = batchedUsageProofRows(*database, holzliste, lists);
    expectSameRows(database->execute(batchedNutzungsnachweisWOStatement(holzliste, lists)),
                   std::move(both.location), "a text volume WO");
    expectSameRows(database->execute(batchedNutzungsnachweisNAStatement(lists)),
                   std::move(both.useType), "a text volume NA");
}

// Together only where one statement can stand for both: the same list type,
// tables whose rows have rowids, location columns of one collation, and
// location levels that the use types' table does not name as well.
TEST(UsageProofGroups, ReadTogetherOnlyWhereOneStatementFindsWhatBothWould)
{
    if (!sqliteSumsAddPlainly())
        GTEST_SKIP() << "this SQLite adds its sums otherwise";
    const struct {
        const char* name;
        // An empty from keeps the schema, so the first three cases differ in the list type alone.
        // The others each break one condition: a rowid is missing or hidden by a column of that
        // name, a column name occurs in two tables, or the location ids compare under different
        // collations.
        const char* from;
        const char* to;
        const char* listType;
        bool together;
    } cases[] = {
        {"the schema", "", "", "Holzliste", true},
        {"the list type as the collation finds it", "", "", "holzliste ", true},
        {"another list type", "", "", "Brennholzliste", false},
        {"locations without rowids", "    wo6 TEXT COLLATE NOCASE\n);",
         "    wo6 TEXT COLLATE NOCASE\n) WITHOUT ROWID;", "Holzliste", false},
        {"a use-type column named rowid", "    na_lang TEXT COLLATE NOCASE\n);",
         "    na_lang TEXT COLLATE NOCASE,\n    RowId INTEGER\n);", "Holzliste", false},
        {"a use-type column named as a location level", "    na_lang TEXT COLLATE NOCASE\n);",
         "    na_lang TEXT COLLATE NOCASE,\n    wo3 TEXT\n);", "Holzliste", false},
        {"the areas' locations in another collation",
         "    id_waldort INTEGER,\n    na         TEXT",
         "    id_waldort INTEGER COLLATE NOCASE,\n    na         TEXT", "Holzliste", false},
    };
    for (const auto& c : cases) {
        QString schema = test::schemaSql();
        if (*c.from) {
            ASSERT_TRUE(schema.contains(QString::fromUtf8(c.from))) << c.name;
            schema.replace(QString::fromUtf8(c.from), QString::fromUtf8(c.to));
        }
        // The tables stay empty, so the answer has to come from the schema and the list type, not
        // from stored rows.
        test::SqliteFixture file(schema, false);
        auto database = Database::open(file.connectionText());
        EXPECT_EQ(usageProofsReadTogether(*database, QString::fromUtf8(c.listType)), c.together)
            << c.name;
    }
}

} // namespace
} // namespace kl
