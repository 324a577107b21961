#include "database/SqliteSum.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "support/SqliteFixture.h"

#include <bit>
#include <cstdint>
#include <gtest/gtest.h>

namespace kl {
namespace {

// The same values added by SQLite's sum() and by SqliteSum, in the order of
// a values list: the same number of the same kind, to the last bit, or the
// same failure.
TEST(SqliteSum, AddsAsTheLinkedSqliteDoes)
{
    if (!sqliteSumsAddPlainly())
        GTEST_SKIP() << "this SQLite compensates rounding; the program lets it add";
    const char* const cases[] = {
        "(1e16), (1.0), (-1e16), (1.0)",     // only the order of addition gives 1
        "(0.1), (0.2), (0.3)",               // rounding at each step
        "(0.3), (0.2), (0.1)",               // the same values, another result
        "(1), (2), (3)",                     // whole numbers stay whole
        "(1), (2), (0.5)",                   // a real makes the sum real
        "(0.5), (9223372036854775807), (1)", // past 64 bits after a real: real
        "(9223372036854775807), (1), (0.5)", // past 64 bits before: fails
        "(-9223372036854775808), (-1)",      // and below
        "(9007199254740993), (0.0)",         // a whole number rounded to real
        "(null), (null)",                    // nothing added: null
        "(null), (2.5), (null)",
        "(-0.0), (0.0)",
    };
    test::SqliteFixture fixture(QString(), /*withSchema=*/false);
    auto database = Database::open(fixture.connectionText());
    for (const char* values : cases) {
        SCOPED_TRACE(values);
        SqlStatement all;
        all.line(QStringLiteral("select column1 from (values %1)").arg(QLatin1String(values)));
        SqliteSum sum;
        for (RowSet rows = database->execute(all); !rows.eof(); rows.moveNext())
            ASSERT_TRUE(sum.add(rows, 0));
        SqlStatement summed;
        summed.line(
            QStringLiteral("select sum(column1) as s from (values %1)").arg(QLatin1String(values)));
        QVariant expected;
        bool fails = false;
        try {
            expected = database->execute(summed).field(QStringLiteral("s"));
        } catch (const DatabaseError&) {
            fails = true;
        }
        const std::optional<QVariant> actual = sum.result();
        ASSERT_EQ(actual.has_value(), !fails);
        if (fails)
            continue;
        ASSERT_EQ(actual->typeId(), expected.typeId());
        if (expected.typeId() == QMetaType::Double) {
            const double a = actual->toDouble();
            const double e = expected.toDouble();
            EXPECT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(e))
                << a << " against " << e;
        } else {
            EXPECT_EQ(*actual, expected);
        }
    }
}

// Sums of sums, as a second grouping adds them; a text or a blob is left to
// the database, which would convert it first.
TEST(SqliteSum, TakesValuesAndRefusesWhatSqliteWouldConvert)
{
    SqliteSum sums;
    EXPECT_TRUE(sums.add(QVariant(qlonglong{2})));
    EXPECT_TRUE(sums.add(QVariant()));
    EXPECT_TRUE(sums.add(QVariant(0.5)));
    EXPECT_EQ(sums.result(), QVariant(2.5));
    EXPECT_FALSE(sums.add(QVariant(QStringLiteral("2.5"))));
    EXPECT_FALSE(sums.add(QVariant(QByteArray("\x01"))));

    test::SqliteFixture fixture(QString(), /*withSchema=*/false);
    auto database = Database::open(fixture.connectionText());
    SqlStatement odd;
    odd.line(QStringLiteral("select column1 from (values ('2.5'), (x'01'))"));
    SqliteSum rowSum;
    for (RowSet rows = database->execute(odd); !rows.eof(); rows.moveNext())
        EXPECT_FALSE(rowSum.add(rows, 0));
    EXPECT_EQ(SqliteSum().result(), QVariant());
}

} // namespace
} // namespace kl
