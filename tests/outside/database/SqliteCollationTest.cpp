/*
 * Checks that SQLite texts compare by the rules expected of SQL Server: case and trailing blanks
 * do not count, accents and leading blanks do. The comparison function is first called directly,
 * then used through SQL as the collation kl_text, which the test does not register itself and so
 * relies on the opened connection to know.
 */
#include "outside/database/SqliteCollation.h"
#include "outside/database/Database.h"
#include "support/SqliteFixture.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

struct CollationCase {
    const char* left;
    const char* right;
    int expected;
};

TEST(SqliteCollation, ComparesAsSqlServersDefaultCollation)
{
    // The first differing character decides: "zz" and "Zä" agree in z, then z (U+007A) comes
    // before ä, giving -1.
    const CollationCase cases[] = {
        {"nh", "NH", 0},
        {"Nh", "nH", 0},
        {"Holzliste ", "Holzliste", 0},
        {"Holzliste", "holzliste   ", 0},
        {"Äste", "äste", 0},
        {"ÖKO-Los ", "öko-los", 0},
        {"Straße", "STRASSE", 1}, // ß is no pair of letters here
        {"a", "ä", -1},           // accents stay apart
        {" a", "a", -1},          // leading blanks count
        {"", "   ", 0},
        {"AR-1", "ar-2", -1},
        {"ab", "abc", -1},
        {"Zeder", "älter", -1}, // beyond ASCII by code point, not by alphabet
        {"zz", "Zä", -1},
    };
    for (const CollationCase& c : cases) {
        EXPECT_EQ(compareTextsAsSqlServer(c.left, c.right), c.expected)
            << c.left << " / " << c.right;
        // Swapped arguments must give the negated result, and exactly -1, 0 or 1, not just the
        // right sign.
        EXPECT_EQ(compareTextsAsSqlServer(c.right, c.left), -c.expected)
            << c.right << " / " << c.left;
    }
}

TEST(SqliteCollation, GroupsAndComparesOnAnOpenConnection)
{
    test::SqliteFixture fixture(QStringLiteral(
        "create table t (id integer primary key, text text);"
        "insert into t values (1, 'Äste'), (2, 'äste '), (3, 'AR-1'), (4, 'ar-1'), (5, 'b');"));
    std::unique_ptr<Database> db = Database::open(fixture.connectionText());

    SqlStatement groups;
    groups.line(QStringLiteral("select min(id) as id, count(*) as n from t "))
        .line(QStringLiteral("group by text collate kl_text order by min(id)"));
    RowSet rows = db->execute(groups);
    std::vector<std::pair<int, int>> seen;
    for (; !rows.eof(); rows.moveNext())
        seen.emplace_back(rows.field(QStringLiteral("id")).toInt(),
                          rows.field(QStringLiteral("n")).toInt());
    // Ids 1 and 2 fall together, as do 3 and 4; the smallest id stands for its group and fixes the
    // order.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {3, 2}, {5, 1}}));

    SqlStatement equal;
    equal.line(QStringLiteral("select count(*) as n from t where text collate kl_text = ?"))
        .bind(QStringLiteral("ÄSTE"));
    // A count without grouping gives one row, so the field is read without testing eof.
    EXPECT_EQ(db->execute(equal).field(QStringLiteral("n")).toInt(), 2);
}

} // namespace
} // namespace kl
