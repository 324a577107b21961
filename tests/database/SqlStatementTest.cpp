/*
 * Builds statements piece by piece and reads them back in two renderings, one for SQL Server and
 * one for SQLite. A statement gathers text and bound values side by side, and the dialects can
 * differ in both, so text and values have to be read for the same dialect. Some tests compare the
 * renderings literally, others run a statement on an SQLite fixture and check which rows it finds.
 * The identifier tests cover names that go into the text itself, where no placeholder can stand.
 */
#include "database/SqlStatement.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/SqlDialect.h"
#include "support/SqliteFixture.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// line() sets the dialect's separator between its text and what came before, "\r" for SQL Server
// and "\n" for SQLite, while append() goes on in the same line. No separator stands before the
// first line or after the last.
TEST(SqlStatement, RendersEachDialectWithItsSeparator)
{
    SqlStatement statement;
    statement.line("select " + isNull("los", "'<leer>'") + " as los ")
        .line(QStringLiteral("From logs where liste = ? "))
        .bind(QStringLiteral("2026-0001"))
        .append(QStringLiteral("and dsart = ? "))
        .bind(3)
        .append(SqlText(QStringLiteral("-- SQL Server"), QStringLiteral("-- SQLite")))
        .line(QStringLiteral("and 1 = 1"));

    EXPECT_EQ(statement.text(SqlDialect::SqlServer),
              QStringLiteral("select isnull(los,'<leer>') as los \rFrom logs where liste = ? and "
                             "dsart = ? -- SQL Server\rand 1 = 1"));
    EXPECT_EQ(statement.text(SqlDialect::Sqlite),
              QStringLiteral("select ifnull(los,'<leer>') as los \nFrom logs where liste = ? and "
                             "dsart = ? -- SQLite\nand 1 = 1"));
    // Values come back in the order of the bind() calls, which has to be the order of the
    // placeholders. The ASSERT ends the test on a wrong size, as at(0) and at(1) need two entries.
    ASSERT_EQ(statement.values().size(), 2);
    EXPECT_EQ(statement.values().at(0), QVariant(QStringLiteral("2026-0001")));
    EXPECT_EQ(statement.values().at(1), QVariant(3));
}

// SQL Server compares the texts itself; SQLite needs a single value three
// times, a list's values once each.
TEST(SqlStatement, SameTextBindsEachDialectsValues)
{
    SqlStatement statement;
    statement.line(QStringLiteral("where "))
        .appendSameText(QStringLiteral("liste"), QStringLiteral("101"))
        .append(QStringLiteral(" and l.liste "))
        .appendSameTextIn(QStringLiteral("l.liste"), {QStringLiteral("1"), QStringLiteral("2")},
                          QStringLiteral("logs"))
        .append(QStringLiteral(" and dsart = ?"))
        .bind(3);
    EXPECT_EQ(statement.text(SqlDialect::SqlServer),
              QStringLiteral("where liste = ? and l.liste l.liste in (?,?) and dsart = ?"));
    // One placeholder per value here: 1 for the single text, 2 for the list and 1 for dsart, so
    // four values.
    EXPECT_EQ(statement.values(SqlDialect::SqlServer), (QVariantList{"101", "1", "2", 3}));
    const QString sqlite = statement.text(SqlDialect::Sqlite);
    // The single text takes 3 placeholders, the list 2 and dsart 1, which makes 6.
    EXPECT_EQ(sqlite.count(QLatin1Char('?')), 6);
    // The single comparison narrows by a floor and a ceiling, then decides by kl_text; the unary
    // plus keeps that second test off the index. The list becomes a recursive walk: it starts each
    // value at the smallest stored text in its range, steps to the next larger one up to the
    // ceiling, and ends when min() finds nothing and gives null. The last select drops texts that
    // lie in the range without being equal.
    EXPECT_EQ(sqlite.toStdString(),
              "where liste between kl_text_floor(?) and kl_text_ceiling(?) and +liste = ? collate "
              "kl_text and l.liste l.liste in (with recursive kl_walk(kl_value, kl_found) as "
              "(select column1, (select min(kl_stored.liste) from logs as kl_stored where "
              "kl_stored.liste between kl_text_floor(column1) and kl_text_ceiling(column1)) from "
              "(values (?),(?)) union all select kl_value, (select min(kl_stored.liste) from logs "
              "as kl_stored where kl_stored.liste > kl_found and kl_stored.liste <= "
              "kl_text_ceiling(kl_value)) from kl_walk where kl_found is not null) select "
              "kl_found from kl_walk where +kl_found = kl_value collate kl_text) and dsart = ?");
    EXPECT_EQ(statement.values(SqlDialect::Sqlite),
              (QVariantList{"101", "101", "101", "1", "2", 3}));
}

// The differences that recur, each as both renderings write it.
TEST(SqlDialect, HelpersWriteEachRendering)
{
    // The second argument of dateFrom104 shows in the SQL Server text alone, as the separator
    // after the type. IndexedSide::Right puts the range on b.liste, the side whose index is to be
    // searched, and takes its bounds from a.liste.
    const struct {
        SqlText text;
        const char* sqlServer;
        const char* sqlite;
    } cases[] = {
        {isNull("wo1", "''"), "isnull(wo1,'')", "ifnull(wo1,'')"},
        {isNull(joinedTexts("'/'", "wo2"), "''"), "isnull('/' + wo2,'')", "ifnull('/' || wo2,'')"},
        {selectTop1("id FROM t WHERE x = 1"), "SELECT TOP 1 id FROM t WHERE x = 1",
         "SELECT id FROM t WHERE x = 1 LIMIT 1"},
        {"a = " + collated("?"), "a = ?", "a = ? collate kl_text"},
        {shownText("ha"), "ha", "min(ha collate binary)"},
        {sqlServerOnly("distinct ") + "x" + sqliteOnly(" group by x"), "distinct x",
         "x group by x"},
        {sameText("a.liste", "b.liste", IndexedSide::Right), "a.liste = b.liste",
         "b.liste between kl_text_floor(a.liste) and kl_text_ceiling(a.liste) and +b.liste = "
         "a.liste collate kl_text"},
        {dateFrom104("?", ", "), "convert(smalldatetime, ?, 104)", "kl_date104(?)"},
        {dateFrom104("'31.12.2050'", ","), "convert(smalldatetime,'31.12.2050',104)",
         "kl_date104('31.12.2050')"},
        {dateColumn("logs.listdatum"), "logs.listdatum", "datetime(logs.listdatum)"},
        {quotedIdentifier("Jahr_2"), "[Jahr_2]", "\"Jahr_2\""},
    };
    for (const auto& c : cases) {
        // As std::string the result is compared with the expected characters, not with a pointer,
        // and a failure prints readable text.
        EXPECT_EQ(c.text.in(SqlDialect::SqlServer).toStdString(), c.sqlServer);
        EXPECT_EQ(c.text.in(SqlDialect::Sqlite).toStdString(), c.sqlite);
    }
}

// As many values as a chunk holds run on SQLite, and every value finds its
// rows, a stored text with a trailing blank too.
TEST(SqlStatement, ManySameTextValuesRunOnSqlite)
{
    QStringList values;
    for (int i = 0; i < 1999; ++i)
        values << QString::number(i);
    SqlStatement statement;
    statement.line(QStringLiteral("select count(*) as n from logs where "))
        .appendSameTextIn(QStringLiteral("liste"), values, QStringLiteral("logs"));
    EXPECT_EQ(statement.text(SqlDialect::SqlServer).count(QLatin1Char('?')), 1999);
    EXPECT_EQ(statement.values(SqlDialect::Sqlite).size(), 1999);
    EXPECT_EQ(statement.text(SqlDialect::Sqlite).count(QLatin1Char('?')), 1999);
    // The values run from 0 to 1998. '7 ' equals the value 7 despite its blank, '1998' equals the
    // last value, and 'x' equals none, so the count is 2.
    const test::SqliteFixture fixture(QStringLiteral(
        "INSERT INTO logs (id_log, liste) VALUES (1, '7 '), (2, '1998'), (3, 'x');"));
    const auto database = Database::open(fixture.connectionText());
    RowSet rows = database->execute(statement);
    ASSERT_FALSE(rows.eof());
    EXPECT_EQ(rows.field(QStringLiteral("n")).toInt(), 2);
}

// Each value finds every stored spelling that SQL Server holds for equal,
// however many lie between them in the index, and no other.
TEST(SqlStatement, SameTextValuesFindEveryStoredSpelling)
{
    const test::SqliteFixture fixture(QString::fromUtf8(R"sql(
INSERT INTO logs (id_log, liste) VALUES
  (1, 'K-1'), (2, 'k-1'), (3, 'K-1 '), (4, 'k-1   '), (5, 'K-10'), (6, 'K-1x'), (7, 'K-1'),
  (8, 'ä-2'), (9, 'Ä-2 '), (10, 'A-2'), (11, 'a-2'), (12, 'K-1'), (13, 'K-0'),
  (14, 'ß'), (15, 'SS'), (16, NULL), (17, '');
)sql"));
    const auto database = Database::open(fixture.connectionText());
    // Ids are expected in ascending order, whatever the order of the values: "a-2" and "K-10" give
    // 5 10 11. The null text of row 16 is found by no case, not even by the empty value, which
    // finds row 17.
    const struct {
        QStringList values;
        const char* ids;
    } cases[] = {
        {{"k-1"}, "1 2 3 4 7"}, {{"K-1  "}, "1 2 3 4 7"},
        {{"Ä-2"}, "8 9"},       {{"a-2", "K-10"}, "5 10 11"},
        {{"\u212a-1"}, "12"},   {{"ß"}, "14"},
        {{""}, "17"},           {{"K-2", "x"}, ""},
    };
    for (const auto& c : cases) {
        SqlStatement statement;
        // The inner select sorts by id before group_concat joins the ids, so that the result can
        // be compared as one string.
        statement.line(QStringLiteral("select group_concat(id_log, ' ') as ids from "))
            .append(QStringLiteral("(select id_log from logs where "))
            .appendSameTextIn(QStringLiteral("liste"), c.values, QStringLiteral("logs"))
            .append(QStringLiteral(" order by id_log)"));
        RowSet rows = database->execute(statement);
        // An aggregate without group by gives one row even when nothing matches; its ids are then
        // null, which toString() turns into the empty text expected for "K-2" and "x".
        ASSERT_FALSE(rows.eof());
        EXPECT_EQ(rows.field(QStringLiteral("ids")).toString().toStdString(), c.ids)
            << c.values.join(u',').toStdString();
    }
}

TEST(SqlStatement, AppendWithoutLineStartsOne)
{
    SqlStatement statement;
    // With no line() before it, the appended text must not get a separator in front.
    statement.append(QStringLiteral("select 1"));
    EXPECT_EQ(statement.text(SqlDialect::SqlServer), QStringLiteral("select 1"));
}

TEST(SqlDialect, PlainIdentifiersOnly)
{
    for (const char* name : {"Reltable1", "_x", "A_9"})
        EXPECT_TRUE(isPlainIdentifier(QString::fromUtf8(name))) << name;
    // Blanks, quotes, brackets, hyphens, semicolons, the empty name and letters beyond ASCII are
    // refused.
    for (const char* name : {"", "a b", "x;drop", "a]", "a\"", "Größe", "a-b"})
        EXPECT_FALSE(isPlainIdentifier(QString::fromUtf8(name))) << name;

    EXPECT_EQ(quoteIdentifier(SqlDialect::SqlServer, QStringLiteral("Reltable1")),
              QStringLiteral("[Reltable1]"));
    EXPECT_EQ(quoteIdentifier(SqlDialect::Sqlite, QStringLiteral("Reltable1")),
              QStringLiteral("\"Reltable1\""));
    // A name that is not plain makes quoteIdentifier throw; it is not escaped and passed on.
    EXPECT_THROW(quoteIdentifier(SqlDialect::Sqlite, QStringLiteral("id] = 1 --")), DatabaseError);
}

} // namespace
} // namespace kl
