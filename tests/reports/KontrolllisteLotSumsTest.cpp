/*
 * Checks that lots summed in the program from single log rows equal the rows of the grouping
 * statement, down to the bits of a real. lotsBothWays runs both ways on the same database and
 * turns each result into text for the comparison. Where lotsFromLogs returns nothing, the lots are
 * left to the statement, and further tests fix which data must lead to that. The sums can agree
 * only on an SQLite that adds plainly, so the fixture skips the tests on others.
 */
#include "reports/KontrolllisteLotSums.h"
#include "SourceComparison.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/SqliteSum.h"
#include "reports/KontrolllisteBatchedStatements.h"
#include "support/SqliteFixture.h"

#include <QStringList>
#include <bit>
#include <gtest/gtest.h>
#include <random>

namespace kl {
namespace {

const QString kType = QStringLiteral("Holzliste");
// A1 has a letter so that logs stored under a1 are asked for in another spelling.
const QStringList kLists{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("A1")};

// The tables the lot statements read, the volumes without a declared type,
// so that whole numbers stay whole numbers as on a server's int column.
const QString kSchema = QStringLiteral(R"sql(
CREATE TABLE listenart (listenart INTEGER PRIMARY KEY, text TEXT COLLATE NOCASE, disable INTEGER);
CREATE TABLE waldort (id_waldort INTEGER PRIMARY KEY, wo1 TEXT, wo2 TEXT, wo3 TEXT, wo4 TEXT,
                      wo5 TEXT, wo6 TEXT);
CREATE TABLE logs (id_log INTEGER PRIMARY KEY, liste TEXT COLLATE NOCASE, listenart INTEGER,
                   los TEXT COLLATE NOCASE, dsart INTEGER, id_waldort INTEGER, ha TEXT, hs TEXT,
                   gkl TEXT, stk, kubatur, kubrm, kubatro);
CREATE INDEX logs_by_list ON logs (liste, los, dsart);
INSERT INTO listenart VALUES (1, 'Holzliste', 0), (2, 'Brennholz', 0);
)sql");

// Takes ready SQL tuples in the order id, list, list type, lot, dsart, pieces, kubatur, kubrm,
// kubatro. The columns not named, id_waldort among them, stay null.
QString logsInsert(const QString& values)
{
    return QStringLiteral("INSERT INTO logs (id_log, liste, listenart, los, dsart, stk, kubatur, "
                          "kubrm, kubatro) VALUES ") +
           values + u';';
}

// A value as the cell shows it, its kind and, for a real, its very bits.
QString cellText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("null");
    // Equality of doubles would let 0.0 pass for -0.0; their bits differ in the sign. The 17
    // digits are for the reader of a failure message.
    if (value.typeId() == QMetaType::Double)
        return QStringLiteral("real %1 (%2)")
            .arg(value.toDouble(), 0, 'g', 17)
            .arg(std::bit_cast<quint64>(value.toDouble()), 16, 16, QLatin1Char('0'));
    // With the type's name in front, a whole number 1 does not pass for the real 1.
    return QString::fromLatin1(value.typeName()) + u' ' + value.toString();
}

// A line per row, the cells by their column names.
std::string rowTexts(RowSet& rows)
{
    QStringList texts;
    // The column names go into every line, so a missing, renamed or reordered column shows up as a
    // difference as well as a wrong value. The set is read to its end.
    for (; !rows.eof(); rows.moveNext()) {
        QStringList cells;
        for (qsizetype column = 0; column < rows.columns().size(); ++column)
            cells << rows.columns().at(column) + u'=' + cellText(rows.value(column));
        texts << cells.join(QStringLiteral(", "));
    }
    return texts.join(u'\n').toStdString();
}

// A result without rows is an empty string in both members. That is not the same as no value in
// fromLogs, which means that lotsFromLogs declined.
struct Made {
    std::optional<std::string> fromLogs; // none where it leaves them to the statement
    std::string byStatement;
};

// withAverages has to reach both sides alike: it makes lotsFromLogs add the dkub column and picks
// the statement that has it. If only one side had it, the texts would differ in every row.
Made lotsBothWays(Database& database, bool withAverages)
{
    RowSet logs =
        database.execute(batchedLotLogsStatement(kType, kLists, LotLogColumns::CodesAndVolumes));
    Made made;
    if (std::optional<RowSet> lots = lotsFromLogs(logs, withAverages))
        made.fromLogs = rowTexts(*lots);
    RowSet lots = database.execute(withAverages ? batchedHolzlisteLotsStatement(kType, kLists)
                                                : batchedLotsStatement(kType, kLists));
    made.byStatement = rowTexts(lots);
    return made;
}

class LotsFromLogs : public testing::Test {
protected:
    void SetUp() override
    {
        // Plain addition of 1e16, 1, -1e16 and 1 gives 1, while a sum that carries its rounding
        // error along gives 2. Against such an SQLite the comparisons would fail without a mistake
        // in the program. A skip in SetUp keeps the test body from running.
        if (!sqliteSumsAddPlainly())
            GTEST_SKIP() << "this SQLite compensates the rounding of its sums";
    }
};

// The logs are tuples for logsInsert, without the closing semicolon.
struct LotCase {
    const char* name;
    const char* logs;
    const char* more = ""; // SQL run after the logs are stored
};

// In the second case lot 7 adds only whole numbers, while lot 8 adds 2 + 0.1 in kubatur and 0.1 +
// 3 in kubrm, so a real comes once after and once before a whole number. In the third, 4 and -4
// pieces add up to 0 and the divisor becomes 1. In the fourth, one lot gives six rows, as dsart is
// part of the group; dsart 5 averages kubatur, 2.5 / 3 = 0.83, and dsart 2 kubrm, 400 / 3 =
// 133.33.
const LotCase kLotCases[] = {
    // Added in order, 1e16 + 1 rounds back to 1e16: the sum is 1, in any other
    // order 0 or 2.
    {"sum that depends on the order of addition",
     "(1, '101', 1, '7', 1, 1, 1e16, 1e16, 1), (2, '101', 1, '7', 1, 1, 1, 1, 1e16),"
     "(3, '101', 1, '7', 1, 1, -1e16, -1e16, -1e16), (4, '101', 1, '7', 1, 1, 1, 1, 1)"},
    {"whole numbers, and whole numbers mixed with reals",
     "(1, '101', 1, '7', 2, 2, 3, 7, 1), (2, '101', 1, '7', 2, 2, 4, 8, 2),"
     "(3, '101', 1, '8', 1, 3, 2, 0.1, 4), (4, '101', 1, '8', 1, 4, 0.1, 3, 5.5)"},
    {"pieces null, and pieces adding up to 0",
     "(1, '101', 1, '7', 1, NULL, 2.5, 3.5, NULL), (2, '101', 1, '7', 1, NULL, 1, 2, NULL),"
     "(3, '101', 1, '8', 2, 4, 2.5, 9, 1), (4, '101', 1, '8', 2, -4, 1.25, 3, 1),"
     "(5, '102', 1, '9', 2, NULL, NULL, NULL, NULL)"},
    {"dsart 1, 5 and 6 against the others",
     "(1, '101', 1, '7', 1, 3, 1.5, 100, 1), (2, '101', 1, '7', 5, 3, 2.5, 200, 1),"
     "(3, '101', 1, '7', 6, 3, 3.5, 300, 1), (4, '101', 1, '7', 2, 3, 4.5, 400, 1),"
     "(5, '101', 1, '7', 4, 3, 5.5, 500, 1), (6, '101', 1, '7', NULL, 3, 6.5, 600, 1)"},
    // One lot in the grouping's collation, shown as its least text; a row
    // with a higher id read first does not make the lot's first log.
    {"spellings of a lot and of a list",
     "(9, 'a1', 1, 'B7', 1, 1, 0.3, 1, 1), (3, 'a1', 1, 'b7 ', 1, 2, 0.1, 1, 1),"
     "(5, 'A1', 1, 'b7', 1, 3, 0.2, 1, 1), (7, 'a1', 1, NULL, 1, 1, 1, 1, 1),"
     "(8, 'a1', 1, '<LEER>', 1, 1, 2, 2, 2), (2, '102', 1, 'x', 3, 1, 1, 1, 1),"
     "(1, '102', 1, 'X', 3, 1, 2, 2, 2), (4, '102', 2, 'x', 3, 1, 4, 4, 4)"},
};

TEST_F(LotsFromLogs, GiveTheRowsOfTheLotsStatement)
{
    for (const LotCase& lotCase : kLotCases) {
        SCOPED_TRACE(lotCase.name);
        const test::SqliteFixture fixture(kSchema + logsInsert(QString::fromUtf8(lotCase.logs)),
                                          false);
        const auto database = Database::open(fixture.connectionText());
        for (bool withAverages : {false, true}) {
            const Made made = lotsBothWays(*database, withAverages);
            // Stops here if the program declined, as the next line reads the optional.
            ASSERT_TRUE(made.fromLogs.has_value());
            EXPECT_EQ(*made.fromLogs, made.byStatement);
        }
    }
}

// Compares with fixed numbers, so it also fails if both ways were to change their order of
// addition together.
TEST_F(LotsFromLogs, SumInTheOrderTheStatementAddsThem)
{
    // The case is taken by its position, so it has to stay first in kLotCases.
    const test::SqliteFixture fixture(kSchema + logsInsert(QString::fromUtf8(kLotCases[0].logs)),
                                      false);
    const auto database = Database::open(fixture.connectionText());
    RowSet logs =
        database->execute(batchedLotLogsStatement(kType, kLists, LotLogColumns::CodesAndVolumes));
    std::optional<RowSet> lots = lotsFromLogs(logs, true);
    ASSERT_TRUE(lots.has_value());
    ASSERT_FALSE(lots->eof());
    EXPECT_EQ(lots->field(QStringLiteral("kubatur")), QVariant(1.0));
    // The sum of 1 over four logs of one piece each: 1 / 4 = 0.25.
    EXPECT_EQ(lots->field(QStringLiteral("dkub")), QVariant(0.25));
}

// Random lots, lot keys in several spellings, logs stored out of id order.
TEST_F(LotsFromLogs, GiveTheRowsOfTheLotsStatementForRandomLogs)
{
    // Seven spellings for three lots: 7 with and without a blank, A in both cases, and null
    // together with '<leer>'.
    const char* keys[] = {"'7'", "'7 '", "'A'", "'a'", "'a '", "NULL", "'<leer>'"};
    const char* dsarts[] = {"1", "2", "5", "6", "NULL"};
    // 1e16 beside 0.1 makes the order of addition visible in the result; whole numbers beside
    // reals change the kind of the sum.
    const char* volumes[] = {"NULL", "0", "3", "-2", "0.1", "0.7", "2.25", "1e16", "-1e16", "-0.0"};
    // The trace names the seed of a failing draw. The compiler chooses the order of the pick calls
    // below and the library the distribution, so a seed repeats its rows only with the same build
    // tools.
    for (unsigned seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        auto pick = [&](const auto& from) {
            return from[std::uniform_int_distribution<std::size_t>(0, std::size(from) - 1)(random)];
        };
        std::vector<int> ids(60);
        std::iota(ids.begin(), ids.end(), 1);
        std::shuffle(ids.begin(), ids.end(), random);
        QStringList rows;
        // Every third id goes to list 102. The ids 11, 22, 33, 44 and 55 get list type 2,
        // Brennholz, which both ways have to leave out.
        for (int id : ids)
            rows << QStringLiteral("(%1, '%2', %3, %4, %5, %6, %7, %8, %9)")
                        .arg(id)
                        .arg(id % 3 == 0 ? QStringLiteral("102") : QStringLiteral("101"))
                        .arg(id % 11 == 0 ? 2 : 1)
                        .arg(QString::fromLatin1(pick(keys)), QString::fromLatin1(pick(dsarts)),
                             QString::fromLatin1(pick(volumes)), QString::fromLatin1(pick(volumes)),
                             QString::fromLatin1(pick(volumes)),
                             QString::fromLatin1(pick(volumes)));
        const test::SqliteFixture fixture(kSchema + logsInsert(rows.join(u',')), false);
        const auto database = Database::open(fixture.connectionText());
        for (bool withAverages : {false, true}) {
            const Made made = lotsBothWays(*database, withAverages);
            ASSERT_TRUE(made.fromLogs.has_value());
            EXPECT_EQ(*made.fromLogs, made.byStatement);
        }
    }
}

// Rows whose result only the database is sure of: the lots are left to it.
TEST_F(LotsFromLogs, LeaveToTheStatementWhatOnlyItIsSureOf)
{
    // In the last case log 2 joins two locations and so comes twice among the log rows. Adding
    // them up would give 1 + 2 + 2 = 5, but the lots statement does not join waldort and gives 3.
    // The table is made again without its primary key, which would refuse the second row with id
    // 1.
    const LotCase cases[] = {
        {"a text volume",
         "(1, '101', 1, '7', 1, 1, '1,5', 1, 1), (2, '101', 1, '7', 1, 1, 2, 1, 1)"},
        {"a text dsart",
         "(1, '101', 1, '7', 'b', 1, 1, 1, 1), (2, '101', 1, '7', 'B', 1, 2, 1, 1)"},
        {"a list's lots in two spellings",
         "(1, 'A1', 1, '7', 1, 1, 1, 1, 1), (2, 'a1', 1, '8', 1, 1, 2, 1, 1)"},
        {"a log joined to a location stored twice",
         "(1, '101', 1, '7', 1, 1, 1, 1, 1), (2, '101', 1, '7', 1, 1, 2, 1, 1)",
         "DROP TABLE waldort; CREATE TABLE waldort (id_waldort INTEGER, wo1 TEXT, wo2 TEXT, "
         "wo3 TEXT, wo4 TEXT, wo5 TEXT, wo6 TEXT); INSERT INTO waldort (id_waldort, wo1) "
         "VALUES (1, '12'), (1, '13'); UPDATE logs SET id_waldort = 1 WHERE id_log = 2;"},
    };
    for (const LotCase& lotCase : cases) {
        SCOPED_TRACE(lotCase.name);
        const test::SqliteFixture fixture(kSchema + logsInsert(QString::fromUtf8(lotCase.logs)) +
                                              QString::fromUtf8(lotCase.more),
                                          false);
        const auto database = Database::open(fixture.connectionText());
        EXPECT_FALSE(lotsBothWays(*database, true).fromLogs.has_value());
    }
}

// Declining is what keeps the error: the program gives no sum of its own, and the statement then
// reports the overflow.
TEST_F(LotsFromLogs, LeaveWholeNumbersPastSixtyFourBitsToTheStatementThatFails)
{
    // 9e18 is a real, so the whole sum is a real and cannot overflow, even with two whole numbers
    // of that size beside it.
    const test::SqliteFixture fixture(
        kSchema + logsInsert(QStringLiteral("(1, '101', 1, '7', 1, 1, 9e18, 1, 1),"
                                            "(2, '101', 1, '7', 1, 1, 9000000000000000000, 1, 1),"
                                            "(3, '101', 1, '7', 1, 1, 9000000000000000000, 1, 1)")),
        false);
    const auto database = Database::open(fixture.connectionText());
    RowSet logs =
        database->execute(batchedLotLogsStatement(kType, kLists, LotLogColumns::CodesAndVolumes));
    EXPECT_TRUE(lotsFromLogs(logs, true).has_value());
    // Whole numbers only: 9e18 twice is 1.8e19, past the largest 64-bit integer of about 9.22e18,
    // and SQLite's sum raises an error.
    const test::SqliteFixture overflowing(
        kSchema + logsInsert(QStringLiteral("(1, '101', 1, '7', 1, 1, 9000000000000000000, 1, 1),"
                                            "(2, '101', 1, '7', 1, 1, 9000000000000000000, 1, 1)")),
        false);
    const auto failing = Database::open(overflowing.connectionText());
    logs = failing->execute(batchedLotLogsStatement(kType, kLists, LotLogColumns::CodesAndVolumes));
    EXPECT_FALSE(lotsFromLogs(logs, true).has_value());
    EXPECT_THROW(failing->execute(batchedHolzlisteLotsStatement(kType, kLists)), DatabaseError);
}

// Where the lots are left to the statement, the batched sheet still shows
// what the exact one shows.
TEST_F(LotsFromLogs, SheetWithATextVolumeIsTheExactOne)
{
    if (!test::comparisonToolsBuilt())
        GTEST_SKIP() << "the template is not built in " KL_BINARY_DIR;
    const test::SqliteFixture fixture(QStringLiteral(
        "INSERT INTO listenart VALUES (1, 'Holzliste', 0);"
        "INSERT INTO personal VALUES (1, 'Anna', 'Forst', 'D', '1', 'Ort', 'Weg');"
        "INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, stk, "
        "kubatur, kubrm) VALUES (1, '101', 1, 1, '7', 1, 2, '1,5', 2.0),"
        "(2, '101', 1, 1, '7', 1, 3, 2.25, 1.0), (3, '101', 1, 1, '8', 2, 1, 1, 4);"));
    const auto database = Database::open(fixture.connectionText());
    RowSet logs = database->execute(
        batchedLotLogsStatement(kType, {QStringLiteral("101")}, LotLogColumns::CodesAndVolumes));
    // Makes sure the text volume '1,5' really leads to the statement; otherwise the comparison
    // below would test the other path.
    ASSERT_FALSE(lotsFromLogs(logs, true).has_value());
    // An empty list means that no cell differs between the two sheets.
    EXPECT_EQ(test::reportDifferences(fixture.connectionText(), kType, {QStringLiteral("101")}),
              QStringList());
}

} // namespace
} // namespace kl
