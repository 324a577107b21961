/*
 * Prepares sheets with leftovers, runs the report over them and checks what is cleared, what stays
 * and where the output ends. Each case builds a SQLite fixture and a workbook, and the first two
 * hand the workbook to a KontrolllisteRun that writes the sheet. The last case calls the totals
 * step directly on a hand-made block, because a real run would need about a million rows to reach
 * the limit.
 */
#include "ReportTestSupport.h"
#include "reports/KontrolllisteSteps.h"
#include "workbook/WorkbookError.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

using test::KontrolllisteRun;
using test::SqliteFixture;

// Two lots of dsart 1 with volumes 1.0 and 2.0. They fill rows 9 and 10, row 11 stays empty and
// the totals take rows 12 to 15.
const QString kTwoLots = QStringLiteral(R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name) VALUES (1, 'Anna', 'Forst');
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, stk, kubatur) VALUES
  (1, '101', 1, 1, '1', 1, 1, 1.0), (2, '101', 1, 1, '2', 1, 1, 2.0);
)sql");

// Rows of an earlier, longer report below row 800 must not move up into the
// new one.
TEST(KontrolllisteReset, RemovesEveryUsedRowFromRow9)
{
    const SqliteFixture fixture(kTwoLots);
    auto workbook = Workbook::createEmpty(test::reportSheetNames());
    Worksheet& old = workbook->activate(QStringLiteral("Kontrollliste"));
    // Row 7 belongs to the column headings above the cleared area, so this text has to survive the
    // run.
    old.setValue(7, 1, QStringLiteral("Los"));
    for (int row : {9, 500, 850, 5000})
        old.setValue(row, 1, QStringLiteral("alt"));
    // Row 900 holds a border and no value, so the reset also meets a row that is marked by
    // formatting alone.
    old.setBorderLineStyle(CellRange::parse(QStringLiteral("A900:T900")), xl::xlEdgeTop,
                           xl::xlContinuous);
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("101")},
                         std::move(workbook));

    EXPECT_EQ(run.text(7, 1), QStringLiteral("Los"));
    EXPECT_EQ(run.sheet().lastUsedRow(), 15);
    EXPECT_EQ(run.value(9, 1), QVariant(1.0));

    // A second run writes the same block again, nothing twice.
    run.rerun(QStringLiteral("Holzliste"), {QStringLiteral("101")});
    // Rows appended by the second run would move this past 15, and sums carried over would turn
    // the 3.0 below into 6.0.
    EXPECT_EQ(run.sheet().lastUsedRow(), 15);
    EXPECT_EQ(run.value(13, 8), QVariant(3.0));
}

// With no list chosen the old text goes, but not even the print date in T1 is written and no
// status is reported.
TEST(KontrolllisteReset, EmptyListNumbersWriteOnlyTheReset)
{
    const SqliteFixture fixture(kTwoLots);
    auto workbook = Workbook::createEmpty(test::reportSheetNames());
    workbook->activate(QStringLiteral("Kontrollliste")).setValue(20, 2, QStringLiteral("alt"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {}, std::move(workbook));
    EXPECT_TRUE(run.value(20, 2).isNull());
    EXPECT_TRUE(run.value(1, 20).isNull());
    EXPECT_TRUE(run.statuses.isEmpty());
}

// Blocks may reach the format's last row; a row past it ends the writer with
// a clear message.
TEST(KontrolllisteRows, RunToTheLastRowAndNoFurther)
{
    // A row within the limit comes back unchanged; 40000 also lies beyond the range of a signed
    // 16-bit integer.
    EXPECT_EQ(checkedRow(xl::kMaxRows), xl::kMaxRows);
    EXPECT_EQ(checkedRow(40000), 40000);
    EXPECT_THROW(checkedRow(xl::kMaxRows + 1), WorkbookError);

    const SqliteFixture fixture(kTwoLots);
    const auto database = Database::open(fixture.connectionText());
    auto workbook = Workbook::createEmpty(test::reportSheetNames());
    Worksheet& sheet = workbook->activate(QStringLiteral("Kontrollliste"));
    ReportContext context{*database, sheet, QStringLiteral("Holzliste"), test::kRunDay};

    // The block has no lots, so its four totals rows end 13 below this start value, here exactly
    // on the last row.
    KontrolllisteBlock fits{context, QStringLiteral("101"), xl::kMaxRows - 13};
    fits.sumAtro = 2.5;
    writeTotals(fits);
    EXPECT_EQ(sheet.value(xl::kMaxRows, 6), QVariant(2.5));
    EXPECT_EQ(sheet.value(xl::kMaxRows, 7), QVariant(QStringLiteral("Atro")));

    Worksheet& other = workbook->activate(QStringLiteral("NutzungsnachweisWO"));
    ReportContext otherContext{*database, other, QStringLiteral("Holzliste"), test::kRunDay};
    // One row further down, three of the four totals rows would still fit and the fourth would
    // not.
    KontrolllisteBlock past{otherContext, QStringLiteral("101"), xl::kMaxRows - 12};
    try {
        writeTotals(past);
        // FAIL leaves the test, so the check for an untouched sheet is reached only after the
        // error was caught.
        FAIL() << "no error past the last row";
    } catch (const WorkbookError& error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("1048576"))) << error.what();
    }
    // Nothing of the block that does not fit is written.
    EXPECT_EQ(other.lastUsedRow(), 0);
}

} // namespace
} // namespace kl
