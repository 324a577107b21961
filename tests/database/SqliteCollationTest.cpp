/*
 * Pins down when two texts count as the same and how they sort, first on compareTextsAsSqlServer
 * directly. The key made by sameTextKey, the range from textFloor to textCeiling and the SQL
 * collation kl_text are then held against each other or against that comparison. They have to
 * agree: a pair that is equal for one and different for another would be grouped one way in the
 * program and another way in the database. The SQL tests use connections from Database::open, on
 * which kl_text can be named in a statement at once.
 */
#include "database/SqliteCollation.h"
#include "database/Database.h"
#include "support/SqliteFixture.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// The expected result is exactly -1, 0 or 1, not just a sign, because the test compares the number
// itself and negates it for the swapped pair.
struct CollationCase {
    const char* left;
    const char* right;
    int expected;
};

// Case is folded and trailing blanks are dropped before code points decide. "Straße" against
// "STRASSE" is settled at the fifth letter, where ß lies beyond s, so the result is 1; "Zeder"
// comes before "älter" because z lies below ä.
TEST(SqliteCollation, ComparesAsSqlServersDefaultCollation)
{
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
        {"\u212A1", "k1", 1}, // the Kelvin sign is no k
    };
    for (const CollationCase& c : cases) {
        EXPECT_EQ(compareTextsAsSqlServer(c.left, c.right), c.expected)
            << c.left << " / " << c.right;
        // Swapping the sides must turn the sign around, since sorting and index searches rely on a
        // consistent order.
        EXPECT_EQ(compareTextsAsSqlServer(c.right, c.left), -c.expected)
            << c.right << " / " << c.left;
    }
}

// The program's key of "same text" says equal exactly where the collation
// does, also for letters beyond ASCII that fold onto ASCII ones.
TEST(SqliteCollation, TheKeyOfSameTextAgreesWithTheCollation)
{
    const char* const texts[] = {"K-0001", "k-0001 ", "\u212A-0001", "Straße", "STRASSE", "strasse",
                                 "Äste",   "äste  ",  "ä",           "a",      "ﬀ",       "ff",
                                 "Σ",      "σ",       "ς",           "İ",      "i",       "ı",
                                 "I",      "",        " ",           "\tx",    "x"};
    for (const char* left : texts) {
        // The inner loop runs over the whole list again, so a text also meets itself and each pair
        // is tried in both orders.
        for (const char* right : texts) {
            const bool sameByCollation = compareTextsAsSqlServer(left, right) == 0;
            const bool sameByKey =
                sameTextKey(QString::fromUtf8(left)) == sameTextKey(QString::fromUtf8(right));
            EXPECT_EQ(sameByKey, sameByCollation) << left << " / " << right;
        }
    }
    // The loop shows just that key and collation agree. These fixed pairs also say which answer is
    // right, so an error shared by both would still be noticed.
    EXPECT_NE(sameTextKey(u"\u212A1"), sameTextKey(u"K1"));
    EXPECT_NE(sameTextKey(u"ß"), sameTextKey(u"SS"));
    EXPECT_EQ(sameTextKey(u"Holzliste  "), sameTextKey(u"HOLZLISTE"));
}

// A text that is not UTF-8 reaches the program as SQLite decodes it; bound
// again, it is the same text in the collation, and its key is that of every
// text the collation finds equal.
TEST(SqliteCollation, TextsThatAreNotUtf8AreTheSameTextWhenReadAndBoundAgain)
{
    // A cast from blob to text keeps the bytes as they are, which is how malformed texts get into
    // the table.
    test::SqliteFixture fixture(QStringLiteral(
        "create table t (id integer primary key, text text);"
        "insert into t (text) values (cast(x'4cf673' as text)), (cast(x'4c80' as text)),"
        "  (cast(x'4cbf' as text)), (cast(x'ff' as text)), (cast(x'c3' as text)),"
        "  (cast(x'e282' as text)), (cast(x'c0af' as text)), (cast(x'4c6f73' as text));"));
    std::unique_ptr<Database> db = Database::open(fixture.connectionText());
    SqlStatement all;
    all.line(QStringLiteral("select id, text from t order by id"));
    for (RowSet rows = db->execute(all); !rows.eof(); rows.moveNext()) {
        const QString text = rows.field(QStringLiteral("text")).toString();
        SqlStatement same;
        // The collation is named on the left operand, so SQLite uses it for the whole comparison.
        same.line(QStringLiteral("select group_concat(id) as ids from t where text collate "
                                 "kl_text = ?"))
            .bind(text);
        // group_concat joins the ids with commas. Splitting them makes contains() match a whole
        // id, so 1 would not be found inside 12.
        const QStringList ids =
            db->execute(same).field(QStringLiteral("ids")).toString().split(u',');
        // A row has to find itself by the text that was read from it, or decoding and binding
        // again would have changed the text.
        EXPECT_TRUE(ids.contains(rows.field(QStringLiteral("id")).toString()))
            << rows.field(QStringLiteral("id")).toInt();
        // Checks both directions for each row: it is among the ids exactly when its key equals
        // that of the probe.
        for (RowSet others = db->execute(all); !others.eof(); others.moveNext()) {
            EXPECT_EQ(ids.contains(others.field(QStringLiteral("id")).toString()),
                      sameTextKey(others.field(QStringLiteral("text")).toString()) ==
                          sameTextKey(text))
                << rows.field(QStringLiteral("id")).toInt() << " / "
                << others.field(QStringLiteral("id")).toInt();
        }
    }
}

// Every text equal to another lies in the other's range, which a NOCASE
// index can search.
TEST(SqliteCollation, TheRangeHoldsEveryEqualText)
{
    // The floor drops trailing blanks and stops before the first letter beyond ASCII. In "ab Äste"
    // the blank is kept because it is not at the end of the text. The ceiling appends the highest
    // code point to the trimmed text, so longer texts with the same beginning fall into the range
    // as well.
    EXPECT_EQ(textFloor("Holzliste  "), QByteArrayView("Holzliste"));
    EXPECT_EQ(textFloor("ab Äste"), QByteArrayView("ab "));
    EXPECT_EQ(textCeiling("Ab "), QByteArray("Ab\xF4\x8F\xBF\xBF"));

    test::SqliteFixture fixture(QStringLiteral(
        "create table t (id integer primary key, text text collate nocase);"
        "create index t_by_text on t (text);"
        "insert into t (text) values ('ab'), ('AB  '), ('Ab'), ('abc'), ('aä'), ('AÄ '), ('b');"));
    std::unique_ptr<Database> db = Database::open(fixture.connectionText());
    // "ab" and "AB " find three rows each, "aÄ" finds two and "b  " one. 'abc' lies in the range
    // of "ab", and the exact comparison has to drop it.
    for (const char* probe : {"ab", "AB ", "aÄ", "b  "}) {
        SqlStatement inRange;
        inRange.line(QStringLiteral("select count(*) as n from t where "))
            .appendSameText(QStringLiteral("text"), QString::fromUtf8(probe));
        SqlStatement anywhere;
        // The unary plus keeps the column's index out of use, so this count comes from comparing
        // the rows one by one.
        anywhere.line(QStringLiteral("select count(*) as n from t where +text = ? collate kl_text"))
            .bind(QString::fromUtf8(probe));
        EXPECT_EQ(db->execute(inRange).field(QStringLiteral("n")).toInt(),
                  db->execute(anywhere).field(QStringLiteral("n")).toInt())
            << probe;
    }
}

TEST(SqliteCollation, GroupsAndComparesOnAnOpenConnection)
{
    test::SqliteFixture fixture(QStringLiteral(
        "create table t (id integer primary key, text text);"
        "insert into t values (1, 'Äste'), (2, 'äste '), (3, 'AR-1'), (4, 'ar-1'), (5, 'b');"));
    std::unique_ptr<Database> db = Database::open(fixture.connectionText());

    SqlStatement groups;
    // The smallest id stands for its group, which leaves open which spelling SQLite would show.
    // Ordering by it makes the result fixed: ids 1 and 2 form a group, 3 and 4 another, and 5
    // stays alone.
    groups.line(QStringLiteral("select min(id) as id, count(*) as n from t "))
        .line(QStringLiteral("group by text collate kl_text order by min(id)"));
    RowSet rows = db->execute(groups);
    std::vector<std::pair<int, int>> seen;
    for (; !rows.eof(); rows.moveNext())
        seen.emplace_back(rows.field(QStringLiteral("id")).toInt(),
                          rows.field(QStringLiteral("n")).toInt());
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 2}, {3, 2}, {5, 1}}));

    SqlStatement equal;
    equal.line(QStringLiteral("select count(*) as n from t where text collate kl_text = ?"))
        .bind(QStringLiteral("ÄSTE"));
    EXPECT_EQ(db->execute(equal).field(QStringLiteral("n")).toInt(), 2);
}

} // namespace
} // namespace kl
