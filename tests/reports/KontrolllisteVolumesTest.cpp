#include "ReportTestSupport.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

using test::KontrolllisteRun;
using test::rowWith;
using test::SqliteFixture;

// One list, one lot per dsart; lot keys name the case.
const QString kGroups = QStringLiteral(R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0), (2, 'Brennholz', 0);
INSERT INTO logs (id_log, liste, listenart, los, dsart, stk, kubatur, kubrm, kubatro) VALUES
  (1, 'L', 1, '5', 5, 4, 2.0, 3.0, NULL),
  (2, 'L', 1, '6', 6, NULL, 1.25, 9.0, NULL),
  (3, 'L', 1, '2', 2, 10, 1.0, 4.0, NULL),
  (4, 'L', 1, '3', 3, 300, 0.5, 2.0, NULL),
  (5, 'L', 1, '4', 4, 3, 0.75, 1.5, NULL),
  (6, 'L', 1, '40', 4, 2, 0.25, 1.0, 0.6),
  (7, 'L', 1, '0', 0, 1, 8.0, 8.0, 8.0),
  (8, 'L', 1, '7', 7, 1, 8.0, 8.0, 8.0);
)sql");

bool same(const QVariant& cell, const QVariant& expected)
{
    return expected.isNull() ? cell.isNull() : cell == expected;
}

// Every case holds for both sources of the sheet's data.
class KontrolllisteVolumes : public testing::TestWithParam<StatementSource> {};

TEST_P(KontrolllisteVolumes, DsartGroupsAndTheirTotals)
{
    const SqliteFixture fixture(kGroups);
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("L")}, nullptr,
                         GetParam());
    Worksheet& sheet = run.sheet();

    const struct {
        double lot;
        QVariant f;
        const char* g;
        QVariant h;
        double j;
    } cases[] = {
        {5, 2.0, "FmoR", 2.0, 0.5},         // group 1 by kubatur
        {6, 1.25, "FmoR", 1.25, 1.25},      // no pieces: divided by 1
        {2, 4.0, "Rm", 1.0, 0.4},           // average on kubrm
        {3, 300.0, "100stk", 0.5, 0.01},    // pieces not divided by 100
        {4, QVariant(), "Atro", 0.75, 0.5}, // kubatro all missing: F empty
        {40, 0.6, "Atro", 0.25, 0.5},
        {0, QVariant(), "", QVariant(), 8.0},
        {7, QVariant(), "", QVariant(), 8.0},
    };
    for (const auto& c : cases) {
        const int r = rowWith(sheet, 9, 16, 1, c.lot);
        ASSERT_GT(r, 0) << c.lot;
        EXPECT_TRUE(same(run.value(r, 6), c.f)) << c.lot;
        EXPECT_EQ(run.text(r, 7), QString::fromLatin1(c.g)) << c.lot;
        EXPECT_TRUE(same(run.value(r, 8), c.h)) << c.lot;
        EXPECT_DOUBLE_EQ(run.value(r, 10).toDouble(), c.j) << c.lot;
        for (int column : {6, 8, 10})
            EXPECT_EQ(sheet.numberFormat(r, column), QStringLiteral("0.000")) << c.lot;
    }

    // Eight lots in rows 9 to 16, totals from row 18; groups 0 and 7 add nothing.
    EXPECT_EQ(run.value(18, 6), QVariant(3.25));
    EXPECT_EQ(run.value(19, 6), QVariant(4.0));
    EXPECT_EQ(run.value(20, 6), QVariant(300.0));
    EXPECT_EQ(run.value(21, 6), QVariant(0.6));
    EXPECT_DOUBLE_EQ(run.value(19, 8).toDouble(), 2.0 + 1.25 + 1.0 + 0.5 + 0.75 + 0.25);
}

// The average counts only logs of "Holzliste"; a lot without such logs shows
// 0, not the lot before it.
TEST_P(KontrolllisteVolumes, AverageOfALotWithoutHolzlisteLogsIsZero)
{
    const SqliteFixture fixture(kGroups + QStringLiteral(R"sql(
INSERT INTO logs (id_log, liste, listenart, los, dsart, stk, kubatur, kubrm) VALUES
  (20, 'B', 2, '1', 1, 4, 2.0, 2.0),
  (21, 'B', 1, '1', 1, 4, 3.0, 3.0),
  (22, 'B', 2, '2', 1, 4, 2.0, 2.0);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Brennholz"), {QStringLiteral("B")}, nullptr,
                         GetParam());
    const int withHolzliste = rowWith(run.sheet(), 9, 10, 1, 1.0);
    const int without = rowWith(run.sheet(), 9, 10, 1, 2.0);
    ASSERT_TRUE(withHolzliste && without);
    EXPECT_DOUBLE_EQ(run.value(withHolzliste, 10).toDouble(), 0.75);
    EXPECT_EQ(run.value(without, 10), QVariant(0.0));
    EXPECT_EQ(run.value(without, 6), QVariant(2.0));
}

INSTANTIATE_TEST_SUITE_P(BothSources, KontrolllisteVolumes,
                         testing::Values(StatementSource::Exact, StatementSource::Batched));

} // namespace
} // namespace kl
