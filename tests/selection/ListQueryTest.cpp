/*
 * Checks the list search from two sides: the exact SQL text with its bound values, and the rows
 * that such inputs select from a small SQLite database. The text tests need no database, because a
 * statement renders itself for the dialect it is asked for. The query tests each build a fresh
 * fixture from the same seed rows, open it through its connection text and sort the result before
 * comparing, so they do not depend on row order.
 */
#include "selection/ListQuery.h"
#include "database/Database.h"
#include "support/SqliteFixture.h"

#include <QDateTime>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using kl::ListQueryInput;
using kl::SqlDialect;

TEST(ListTypeStatement, ReadsAsTheFixedText)
{
    const kl::SqlStatement statement = kl::listTypeStatement();
    // The comparison is exact, down to the trailing blank. isnull counts a type whose disable is
    // NULL as enabled.
    EXPECT_EQ(statement.text(SqlDialect::SqlServer),
              "SELECT distinct listenart.text FROM listenart where isnull(disable,0) = 0 ");
    EXPECT_TRUE(statement.values().isEmpty());
}

TEST(ListStatement, SqlServerTextForEachVariant)
{
    // The list type is bound inside the join, ahead of the where clause, so it comes first in each
    // list of values below.
    const QString head = "select distinct logs.liste, logs.listdatum, personal.id_personal, "
                         "personal.vorname, personal.name \r"
                         "From logs inner join listenart on listenart.listenart = logs.listenart "
                         "and listenart.text = ? \r"
                         "inner join personal on logs.mandanten_id = personal.id_personal \r";
    // Joined only when the input names a relation column; the last case names none and so loses
    // its year condition too.
    const QString relation = "inner join reltable on logs.[Reltable1] = reltable.id \r";
    // A left join, so that a list without a listenkopf row stays in the result and counts as level
    // 0.
    const QString listenkopf = "left join listenkopf on logs.liste = listenkopf.liste ";
    struct Case {
        // Filled in the order list type, relation column, from date, to date, year, access level.
        ListQueryInput input;
        QString text;
        QVariantList values;
    };
    // Values follow the marks: type, from, to, level, year. A from date without a to date gets the
    // fixed end 31.12.2050, which binds nothing. Without a from date the whole date condition
    // goes, even if a to date is given. A year of blanks only drops its condition, while " 2026 "
    // is bound with its blanks.
    const Case cases[] = {
        {{"Holzliste", "Reltable1", "01.03.2026", "31.03.2026", "2026", 0},
         head + relation + listenkopf +
             "where logs.listdatum between convert(smalldatetime, ?, 104) "
             "and convert(smalldatetime, ?, 104) and isnull(listenkopf.ID_Access_levels,0) = ? "
             "and reltable.kurzname = ? ",
         {"Holzliste", "01.03.2026", "31.03.2026", 0, "2026"}},
        {{"Holzliste", "Reltable1", "01.03.2026", "", "2026", 4},
         head + relation + listenkopf +
             "where logs.listdatum between convert(smalldatetime, ?, 104) "
             "and convert(smalldatetime,'31.12.2050',104) "
             "and isnull(listenkopf.ID_Access_levels,0) = ? and reltable.kurzname = ? ",
         {"Holzliste", "01.03.2026", 4, "2026"}},
        {{"Holzliste", "Reltable1", "", "31.03.2026", " 2026 ", 0},
         head + relation + listenkopf +
             "where isnull(listenkopf.ID_Access_levels,0) = ? and reltable.kurzname = ? ",
         {"Holzliste", 0, " 2026 "}},
        {{"Holzliste", "Reltable1", "", "", "   ", 0},
         head + relation + listenkopf + "where isnull(listenkopf.ID_Access_levels,0) = ? ",
         {"Holzliste", 0}},
        {{"Holzliste", "", "01.03.2026", "31.03.2026", "2026", 0},
         head + listenkopf +
             "where logs.listdatum between convert(smalldatetime, ?, 104) "
             "and convert(smalldatetime, ?, 104) and isnull(listenkopf.ID_Access_levels,0) = ? ",
         {"Holzliste", "01.03.2026", "31.03.2026", 0}},
    };
    for (const Case& c : cases) {
        const kl::SqlStatement statement = kl::listStatement(c.input);
        EXPECT_EQ(statement.text(SqlDialect::SqlServer), c.text);
        EXPECT_EQ(statement.values(), c.values) << c.text.toStdString();
    }
}

TEST(ListStatement, TheRelationColumnIsAQuotedIdentifierInBothDialects)
{
    // A column name cannot be bound as a value, so it becomes part of the text and needs each
    // dialect's own quoting.
    const kl::SqlStatement statement = kl::listStatement({"Holzliste", "Jahr_2", "", "", "", 0});
    EXPECT_TRUE(statement.text(SqlDialect::SqlServer).contains("logs.[Jahr_2] = reltable.id"));
    EXPECT_TRUE(statement.text(SqlDialect::Sqlite).contains("logs.\"Jahr_2\" = reltable.id"));
}

TEST(ListDateText, ShowsTheTimeOnlyWhenNotMidnight)
{
    EXPECT_EQ(kl::listDateText(QVariant()), "");
    EXPECT_EQ(kl::listDateText(QDateTime(QDate(2008, 3, 1), QTime(0, 0))), "01.03.2008");
    EXPECT_EQ(kl::listDateText(QDateTime(QDate(2008, 3, 1), QTime(7, 5, 9))),
              "01.03.2008 07:05:09");
    // SQLite hands dates over as text, with or without a time, so both forms must be read. One
    // second past midnight is enough to show the time.
    EXPECT_EQ(kl::listDateText(QStringLiteral("2008-12-24 00:00:01")), "24.12.2008 00:00:01");
    EXPECT_EQ(kl::listDateText(QStringLiteral("2008-12-24")), "24.12.2008");
}

// Jahr and Reltable1 point to different years for L1 and L2 (2025 against 2026), which shows which
// column was joined. L5 has level 5, L6 a NULL level, and the lists without a listenkopf row must
// count as level 0. L7 lies beyond the fixed end date, and L8 belongs to the disabled type.
const char* const kLists = R"sql(
ALTER TABLE logs ADD COLUMN Jahr INTEGER;
INSERT INTO listenart VALUES (1, 'Holzliste', NULL), (2, 'Brennholz', 0), (3, 'Alt', 1);
INSERT INTO personal (id_personal, vorname, name) VALUES (1, 'Hans', 'Meier'), (2, NULL, 'Forstamt');
INSERT INTO reltable VALUES (1, '2026'), (2, '2025');
INSERT INTO logs (liste, listdatum, listenart, mandanten_id, Reltable1, Jahr) VALUES
  ('L1', '2026-03-01', 1, 1, 1, 2),
  ('L2', '2026-03-15 10:30:00', 1, 2, 1, 2),
  ('L3', '2025-06-01', 1, 1, 2, 1),
  ('L4', '2026-04-01', 2, 1, 1, 1),
  ('L5', '2026-05-01', 1, 1, 1, 1),
  ('L6', '2026-05-02', 1, 1, 1, 1),
  ('L7', '2051-01-01', 1, 1, 1, 1),
  ('L8', '2026-06-01', 3, 1, 1, 1);
INSERT INTO listenkopf VALUES ('L1', 0), ('L5', 5), ('L6', NULL);
)sql";

// Sorting keeps duplicates, so a list returned twice would still fail the comparison.
QStringList listNumbers(kl::Database& database, const ListQueryInput& input)
{
    QStringList numbers;
    for (const kl::ListRow& row : kl::queryLists(database, input))
        numbers.append(row.liste);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

TEST(QueryLists, AppliesEachCondition)
{
    kl::test::SqliteFixture fixture(QString::fromUtf8(kLists));
    auto database = kl::Database::open(fixture.connectionText());
    struct Case {
        const char* what;
        ListQueryInput input;
        QStringList lists;
    };
    // With "from and to", L2 drops out because 15.03.2026 means midnight and L2 is stamped 10:30
    // that day. With "to only", the date in 2000 excludes nothing, as it is ignored without a from
    // date. "no relation" lets the 2025 list L3 in although a year is given. A disabled type is
    // still found when its text is asked for.
    const Case cases[] = {
        {"year, level 0", {"Holzliste", "Reltable1", "", "", "2026", 0}, {"L1", "L2", "L6", "L7"}},
        {"other level", {"Holzliste", "Reltable1", "", "", "2026", 5}, {"L5"}},
        {"other year", {"Holzliste", "Reltable1", "", "", "2025", 0}, {"L3"}},
        {"blank year", {"Holzliste", "Reltable1", "", "", "  ", 0}, {"L1", "L2", "L3", "L6", "L7"}},
        {"no relation", {"Holzliste", "", "", "", "2026", 0}, {"L1", "L2", "L3", "L6", "L7"}},
        {"other relation column", {"Holzliste", "Jahr", "", "", "2025", 0}, {"L1", "L2"}},
        {"list type", {"Brennholz", "Reltable1", "", "", "2026", 0}, {"L4"}},
        {"disabled type by text", {"Alt", "Reltable1", "", "", "2026", 0}, {"L8"}},
        {"unknown type", {"Keine", "Reltable1", "", "", "2026", 0}, {}},
        {"from only", {"Holzliste", "Reltable1", "15.03.2026", "", "2026", 0}, {"L2", "L6"}},
        {"from and to", {"Holzliste", "Reltable1", "01.03.2026", "15.03.2026", "2026", 0}, {"L1"}},
        {"to only",
         {"Holzliste", "Reltable1", "", "01.01.2000", "2026", 0},
         {"L1", "L2", "L6", "L7"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listNumbers(*database, c.input), c.lists) << c.what;
}

TEST(QueryLists, RowTextsAndListTypes)
{
    kl::test::SqliteFixture fixture(QString::fromUtf8(kLists));
    auto database = kl::Database::open(fixture.connectionText());
    auto rows = kl::queryLists(*database, {"Holzliste", "Reltable1", "01.03.2026", "", "2026", 0});
    std::sort(rows.begin(), rows.end(),
              [](const kl::ListRow& a, const kl::ListRow& b) { return a.liste < b.liste; });
    // Stops here on a wrong count, since the lines below index into the rows. They are L1, L2 and
    // L6 after sorting.
    ASSERT_EQ(rows.size(), 3u); // L7 lies after 2050
    EXPECT_EQ(rows[0].datum, "01.03.2026");
    // First name and name are joined without a blank, and a NULL first name adds nothing.
    EXPECT_EQ(rows[0].mandant, "HansMeier");
    EXPECT_EQ(rows[1].datum, "15.03.2026 10:30:00");
    EXPECT_EQ(rows[1].mandant, "Forstamt");

    QStringList types = kl::queryListTypes(*database);
    std::sort(types.begin(), types.end());
    // Alt is left out as disabled; Holzliste stays although its flag is NULL.
    EXPECT_EQ(types, (QStringList{"Brennholz", "Holzliste"}));
}

} // namespace
