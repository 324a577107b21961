/*
 * Checks the text and the bound values that one SqlStatement gives for SQL Server and for SQLite,
 * by comparing strings and without opening a database. A statement is built once by chained calls
 * and then rendered per dialect, so pieces and values have to come out in the order of the calls
 * for each question mark to meet its value. Names of tables and columns cannot be bound, so they
 * go through a check and a quoting function of their own.
 */
#include "outside/database/SqlStatement.h"
#include "outside/database/DatabaseError.h"
#include "outside/database/SqlDialect.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

TEST(SqlStatement, RendersEachDialectWithItsSeparator)
{
    SqlStatement statement;
    // With two arguments the first is SQL Server's wording and the second SQLite's; a single
    // argument serves both. A new line is preceded by the separator, \r or \n, while append
    // continues the current line.
    statement
        .line(QStringLiteral("select isnull(los,'<leer>') as los "),
              QStringLiteral("select ifnull(los,'<leer>') as los "))
        .line(QStringLiteral("From logs where liste = ? "))
        .bind(QStringLiteral("2026-0001"))
        .append(QStringLiteral("and dsart = ? "))
        .bind(3)
        .append(QStringLiteral("-- SQL Server"), QStringLiteral("-- SQLite"))
        .line(QStringLiteral("and 1 = 1"));

    EXPECT_EQ(statement.text(SqlDialect::SqlServer),
              QStringLiteral("select isnull(los,'<leer>') as los \rFrom logs where liste = ? and "
                             "dsart = ? -- SQL Server\rand 1 = 1"));
    EXPECT_EQ(statement.text(SqlDialect::Sqlite),
              QStringLiteral("select ifnull(los,'<leer>') as los \nFrom logs where liste = ? and "
                             "dsart = ? -- SQLite\nand 1 = 1"));
    ASSERT_EQ(statement.values().size(), 2);
    EXPECT_EQ(statement.values().at(0), QVariant(QStringLiteral("2026-0001")));
    EXPECT_EQ(statement.values().at(1), QVariant(3));
}

// SQL Server compares the texts itself; SQLite needs the value three times.
TEST(SqlStatement, SameTextBindsEachDialectsValues)
{
    SqlStatement statement;
    statement.line(QStringLiteral("where "))
        .appendSameText(QStringLiteral("liste"), QStringLiteral("101"))
        .append(QStringLiteral(" and l.liste "))
        .appendSameTextIn(QStringLiteral("l.liste"), {QStringLiteral("1"), QStringLiteral("2")})
        .append(QStringLiteral(" and dsart = ?"))
        .bind(3);
    EXPECT_EQ(statement.text(SqlDialect::SqlServer),
              QStringLiteral("where liste = ? and l.liste l.liste in (?,?) and dsart = ?"));
    EXPECT_EQ(statement.values(SqlDialect::SqlServer), (QVariantList{"101", "1", "2", 3}));
    const QString sqlite = statement.text(SqlDialect::Sqlite);
    // Three texts compared with three placeholders each (floor, ceiling, equality), plus the one
    // for dsart: 3 * 3 + 1 = 10.
    EXPECT_EQ(sqlite.count(QLatin1Char('?')), 10);
    EXPECT_TRUE(sqlite.startsWith(
        QStringLiteral("where liste between kl_text_floor(?) and kl_text_ceiling(?) and +liste "
                       "= ? collate kl_text and l.liste (l.liste between")));
    EXPECT_TRUE(sqlite.contains(QStringLiteral("collate kl_text or l.liste between")));
    EXPECT_EQ(statement.values(SqlDialect::Sqlite),
              (QVariantList{"101", "101", "101", "1", "1", "1", "2", "2", "2", 3}));
}

TEST(SqlStatement, AppendWithoutLineStartsOne)
{
    SqlStatement statement;
    statement.append(QStringLiteral("select 1"));
    // No separator may come before the first piece, even when append and not line starts the
    // statement.
    EXPECT_EQ(statement.text(SqlDialect::SqlServer), QStringLiteral("select 1"));
}

TEST(SqlDialect, PlainIdentifiersOnly)
{
    for (const char* name : {"Reltable1", "_x", "A_9"})
        EXPECT_TRUE(isPlainIdentifier(QString::fromUtf8(name))) << name;
    // Empty names and letters beyond ASCII are refused as well as blanks and quoting characters.
    for (const char* name : {"", "a b", "x;drop", "a]", "a\"", "Größe", "a-b"})
        EXPECT_FALSE(isPlainIdentifier(QString::fromUtf8(name))) << name;

    EXPECT_EQ(quoteIdentifier(SqlDialect::SqlServer, QStringLiteral("Reltable1")),
              QStringLiteral("[Reltable1]"));
    EXPECT_EQ(quoteIdentifier(SqlDialect::Sqlite, QStringLiteral("Reltable1")),
              QStringLiteral("\"Reltable1\""));
    // Quoting throws on such a name instead of escaping it.
    EXPECT_THROW(quoteIdentifier(SqlDialect::Sqlite, QStringLiteral("id] = 1 --")), DatabaseError);
}

} // namespace
} // namespace kl
