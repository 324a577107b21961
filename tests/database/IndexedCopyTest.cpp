// A reader gives a statement the index it needs on a copy in its temporary
// schema: the same rows in the same order, compared alike, found through the
// index; the file itself stays untouched.
#include "database/IndexedCopy.h"
#include "database/SqliteConnection.h"
#include "support/SqliteFixture.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// Gathers the first field of each row in the order the rows arrive. Nothing is sorted here, so
// comparing two of these lists compares row order as well as values.
QStringList column(SqliteConnection& connection, const char* text)
{
    QStringList values;
    for (RowSet rows = connection.run(QString::fromLatin1(text), {}); !rows.eof(); rows.moveNext())
        values << rows.text(0);
    return values;
}

// The ids are inserted out of order, 'K-1' and 'k-1' are equal under NOCASE, and flaeche has no
// declared type, so it holds reals, a NULL and a blob. The table plain has no key of its own,
// which leaves its implicit rowid as the thing a copy could lose.
const char* const kAreas = R"sql(
CREATE TABLE areas (id INTEGER PRIMARY KEY, liste TEXT COLLATE NOCASE, id_waldort INTEGER, flaeche);
INSERT INTO areas VALUES (7, 'K-1', 2, 1.5), (3, 'k-1', 2, 2.5), (9, 'K-2', 1, NULL), (5, 'a', 2, x'00');
CREATE TABLE plain (liste TEXT, id_waldort INTEGER);
INSERT INTO plain VALUES ('b', 1), ('a', 2), ('b', 2);
CREATE VIEW seen AS SELECT * FROM plain;
)sql";

TEST(IndexedCopy, TheCopyReadsAsTheTableAndUsesTheIndex)
{
    test::SqliteFixture fixture(QString::fromLatin1(kAreas), /*withSchema=*/false);
    const auto connection = SqliteConnection::openReadOnly(fixture.path());
    connection->exec("BEGIN");
    // Each read pins one property: values and order, NOCASE equality (ids 3 and 7 match), the
    // implicit rowid, and binary comparison in plain, where 'B' must count 0 rather than 2.
    const char* const reads[] = {
        "select id || '|' || liste || '|' || ifnull(flaeche, '-') from areas",
        "select id from areas where liste = 'k-1' and id_waldort = 2",
        "select rowid || liste from plain",
        "select count(*) from plain where liste = 'B'",
    };
    std::vector<QStringList> before;
    for (const char* read : reads)
        before.push_back(column(*connection, read));

    for (const char* table : {"areas", "plain"})
        EXPECT_TRUE(makeIndexedCopy(
            *connection,
            {QString::fromLatin1(table), {QStringLiteral("id_waldort"), QStringLiteral("liste")}}));
    EXPECT_EQ(column(*connection,
                     "select name from sqlite_temp_master where type = 'table' order by name"),
              (QStringList{"areas", "plain"}));
    // SQLite resolves an unqualified name in the temporary schema first, so the unchanged texts
    // now read the copies.
    for (std::size_t i = 0; i < std::size(reads); ++i)
        EXPECT_EQ(column(*connection, reads[i]), before[i]) << reads[i];
    QStringList steps;
    for (RowSet rows = connection->run(QStringLiteral("explain query plan select id from areas "
                                                      "where id_waldort = 2 and liste = 'k-1'"),
                                       {});
         !rows.eof(); rows.moveNext())
        steps << rows.text(rows.column(QStringLiteral("detail")));
    const QString plan = steps.join(u'\n');
    EXPECT_TRUE(plan.contains(QStringLiteral("kl_copy_areas"))) << plan.toStdString();
    // The temporary tables were created inside the transaction, so this drops them too.
    connection->exec("ROLLBACK");
}

TEST(IndexedCopy, NoCopyWhereTheFileHasTheIndexOrTheTableIsNone)
{
    test::SqliteFixture fixture(
        QString::fromLatin1(kAreas) +
            QStringLiteral("CREATE INDEX by_place ON plain (id_waldort, liste);"),
        /*withSchema=*/false);
    const auto connection = SqliteConnection::openReadOnly(fixture.path());
    connection->exec("BEGIN");
    // The index by_place begins with id_waldort, so it already serves this request, although the
    // column is written in other letter case: true, with no copy made.
    EXPECT_TRUE(
        makeIndexedCopy(*connection, {QStringLiteral("plain"), {QStringLiteral("ID_WALDORT")}}));
    EXPECT_FALSE(makeIndexedCopy(*connection, {QStringLiteral("seen"), {QStringLiteral("liste")}}));
    EXPECT_FALSE(
        makeIndexedCopy(*connection, {QStringLiteral("missing"), {QStringLiteral("liste")}}));
    // The list covers tables and indexes alike, so a half-made copy left by one of the refused
    // calls would show.
    EXPECT_TRUE(column(*connection, "select name from sqlite_temp_master").isEmpty());
    connection->exec("ROLLBACK");
}

} // namespace
} // namespace kl
