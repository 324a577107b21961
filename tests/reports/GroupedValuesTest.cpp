// The program groups a lot's values as SQLite groups them in kl_text: the
// same groups, each showing the least of its values, in the same order.
// SQLite itself gives the expected rows.
#include "reports/GroupedValues.h"
#include "database/Database.h"
#include "support/SqliteFixture.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// The type's name goes in front so that a number and a text with the same digits do not compare
// equal. Null has a mark of its own, apart from the empty text.
QString shownText(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("<null>");
    return QString::fromLatin1(value.typeName()) + u':' + value.toString();
}

TEST(GroupedValues, GroupShowAndOrderAsSqlite)
{
    const struct {
        const char* what;
        const char* values; // an SQL value list, in the order of the rows
    } cases[] = {
        {"letter case and trailing blanks", "('nh'), ('NH'), (NULL), ('Nh '), ('a'), ('A')"},
        {"Kelvin sign and sharp s apart from K and SS",
         "('K1'), (char(8490) || '1'), ('k1'), ('SS'), ('ß'), ('ss'), ('Straße'), ('STRASSE')"},
        {"umlauts and accents", "('Ä'), ('ä'), ('a'), ('é'), ('E'), ('e')"},
        {"empty, blank and null", "(''), (' '), (NULL), ('  '), (NULL)"},
        {"numbers, texts and blobs", "(5), (5.0), ('5'), (2.5), (x'41'), ('A'), (-3), (x'41')"},
    };
    for (const auto& c : cases) {
        // The column v has no declared type, so SQLite converts nothing on insert: 5, '5' and
        // x'41' stay a number, a text and a blob.
        test::SqliteFixture fixture(
            QStringLiteral("CREATE TABLE t (v); INSERT INTO t VALUES %1;").arg(c.values),
            /*withSchema=*/false);
        auto database = Database::open(fixture.connectionText());

        SqlStatement grouped;
        // Groups and their order go by kl_text, the value shown by the bytes. The plus makes the
        // order term an expression, so its v is the table's column and not the minimum that bears
        // the same name.
        grouped.line(QStringLiteral("select min(v collate binary) as v from t group by v collate "
                                    "kl_text order by +v collate kl_text"));
        QStringList expected;
        for (RowSet rows = database->execute(grouped); !rows.eof(); rows.moveNext())
            expected << shownText(rows.field(QStringLiteral("v")));
        // With fewer than two groups there would be no order to compare.
        ASSERT_GE(expected.size(), 2) << c.what;

        SqlStatement all;
        // The program's side gets the plain rows in the order of their insertion and has to do all
        // the grouping itself.
        all.line(QStringLiteral("select v from t order by rowid"));
        RowSet rows = database->execute(all);
        ValueIds values;
        GroupedRows groups;
        // The groups hold ids given out by values, so the same object goes on to the ordering and
        // to the choice of the least value.
        for (; !rows.eof(); rows.moveNext())
            groups.add({values.idOf(rows, 0)}, values);
        QStringList actual;
        for (const auto& group : groups.inGroupOrder(values))
            actual << shownText(
                leastBinary(group[0], values, [](const QVariant& value) { return value; }));

        EXPECT_EQ(actual.join(QStringLiteral(" | ")).toStdString(),
                  expected.join(QStringLiteral(" | ")).toStdString())
            << c.what;
    }
}

// A lot's location lines group by several columns at once: one group per
// combination that the collation tells apart.
TEST(GroupedValues, RowsGroupByAllTheirColumns)
{
    // The first two rows make one group, shown as X/B although no row holds that pair, because
    // each column takes its own minimum. The two rows with a null b make another.
    test::SqliteFixture fixture(
        QStringLiteral("CREATE TABLE t (a, b); INSERT INTO t VALUES ('x', 'B'), ('X', 'b '), "
                       "('x', NULL), ('y', 'b'), (NULL, 'b'), ('X', NULL);"),
        /*withSchema=*/false);
    auto database = Database::open(fixture.connectionText());
    SqlStatement grouped;
    grouped.line(QStringLiteral(
        "select min(a collate binary) as a, min(b collate binary) as b from t group by a collate "
        "kl_text, b collate kl_text order by +a collate kl_text, +b collate kl_text"));
    QStringList expected;
    for (RowSet rows = database->execute(grouped); !rows.eof(); rows.moveNext())
        expected << shownText(rows.field(QStringLiteral("a"))) + u'/' +
                        shownText(rows.field(QStringLiteral("b")));

    SqlStatement all;
    all.line(QStringLiteral("select a, b from t order by rowid"));
    RowSet rows = database->execute(all);
    ValueIds values;
    // Two columns per group, matching the two ids that each add passes.
    GroupedRows groups(2);
    for (; !rows.eof(); rows.moveNext())
        groups.add({values.idOf(rows, 0), values.idOf(rows, 1)}, values);
    QStringList actual;
    const auto asStored = [](const QVariant& value) { return value; };
    for (const auto& group : groups.inGroupOrder(values))
        actual << shownText(leastBinary(group[0], values, asStored)) + u'/' +
                      shownText(leastBinary(group[1], values, asStored));

    EXPECT_EQ(actual, expected);
    // Six rows give four groups: x with b, x with null, y with b, and null with b. The fixed
    // number holds even if both sides were wrong in the same way.
    EXPECT_EQ(actual.size(), 4);
}

} // namespace
} // namespace kl
