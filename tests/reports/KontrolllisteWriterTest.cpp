/*
 * Runs the whole report against small SQLite databases and reads the finished sheet back cell by
 * cell. A shared SQL script supplies three lists, and single tests append their own records to it
 * before the run. A KontrolllisteRun writes the sheet while it is constructed and then offers
 * values, statuses and warnings for checking. Row numbers follow from the layout: a block that
 * starts after offset n has its client in row n + 2, its lots from n + 9 and, after one empty row,
 * four totals rows. The next block's offset is n + 12 plus the number of lots.
 */
#include "ReportTestSupport.h"
#include "database/DatabaseError.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kl {
namespace {

using test::KontrolllisteRun;
using test::rowWith;
using test::SqliteFixture;

// Two things depend on the form of this script. Tests append logs with ids from 20 upward, so new
// base records should keep to lower ids. The failure test takes the text before the first insert
// into waldort, so the list types and the clients have to stay above it.
const QString kLists = QStringLiteral(R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0), (2, 'Brennholz', 0);
INSERT INTO personal VALUES
  (1, 'Anna', 'Forst', 'D', '12345', 'Eichstadt', 'Waldweg 1'),
  (3, NULL, 'Holz GmbH', NULL, '99999', 'Buchdorf', NULL);
INSERT INTO waldort VALUES
  (1, '12', '3', 'a', NULL, NULL, NULL),
  (2, '5', NULL, NULL, NULL, NULL, NULL),
  (3, '14', '1', NULL, NULL, NULL, NULL);
-- list 101: lot 7 with dsart 1 (two logs) and 2, and the logs without a lot (dsart 3)
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, id_waldort, ha, hs, gkl,
                  stk, kubatur, kubrm, kubatro) VALUES
  (1, '101', 1, 1, '7', 1, 1, 'FI', 'B', '2a', 10, 3.5, 5.0, NULL),
  (2, '101', 1, 1, '7', 1, 3, 'KI', 'B', '2a', 5, 1.5, 2.0, NULL),
  (3, '101', 1, 1, '7', 2, 2, 'FI', NULL, NULL, NULL, 2.0, 3.0, NULL),
  (4, '101', 1, 1, NULL, 3, NULL, NULL, NULL, NULL, 200, 4.0, 6.0, NULL),
-- list 102: one lot of dsart 4, a client without first name and street
  (5, '102', 1, 3, '3', 4, NULL, 'BU', 'C', '1', 2, 1.0, 1.5, 0.8),
-- list 300: only logs of another list type: no lot, no client
  (6, '300', 2, 1, '9', 1, NULL, NULL, NULL, NULL, 1, 1.0, 1.0, NULL);
)sql");

// Splits a cell into its lines and sorts them, because the order in which grouped rows arrive is
// not part of what these checks demand. A line feed left at the end would show up as an additional
// empty entry.
QStringList lines(const QString& text)
{
    QStringList parts = text.split(QLatin1Char('\n'));
    parts.sort();
    return parts;
}

// The same for values joined by a comma and a blank; a separator left over at the end would give
// an empty entry and fail the comparison.
QStringList items(const QString& text)
{
    QStringList parts = text.split(QStringLiteral(", "));
    parts.sort();
    return parts;
}

// The range has to match exactly; a merge that merely covers or overlaps the address does not
// count.
bool hasMerge(const Worksheet& sheet, const QString& address)
{
    for (const CellRange& range : sheet.mergedRanges()) {
        if (range == CellRange::parse(address))
            return true;
    }
    return false;
}

// Every case holds for both sources of the sheet's data.
class KontrolllisteWriter : public testing::TestWithParam<StatementSource> {};

TEST_P(KontrolllisteWriter, OneListBlock)
{
    const SqliteFixture fixture(kLists);
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("101")}, nullptr,
                         GetParam());
    Worksheet& sheet = run.sheet();

    // Column 20 is T, the last column of the report, so the print date stands at the right edge of
    // the block's first row.
    EXPECT_EQ(run.text(1, 20), QStringLiteral("Druckdatum: 22.12.2026"));
    EXPECT_EQ(run.text(2, 1), QStringLiteral("Anna Forst"));
    EXPECT_EQ(sheet.font(2, 1), (CellFont{QStringLiteral("Arial"), 14, true}));
    EXPECT_EQ(run.text(3, 1), QStringLiteral("Waldweg 1, 12345 Eichstadt"));
    EXPECT_EQ(run.text(5, 1), QStringLiteral("HAB: 101"));
    EXPECT_TRUE(sheet.font(5, 1).bold);
    EXPECT_EQ(sheet.font(5, 1).size, 10);
    EXPECT_EQ(sheet.numberFormat(5, 1), QStringLiteral("0"));
    // The first four merges belong to the head of the block. C13:E13 depends on the number of
    // lots: three lots end in row 11, row 12 stays empty and the first totals row is 13.
    for (const char* address : {"A1:F1", "A2:I2", "A3:E3", "A5:E5", "C13:E13"})
        EXPECT_TRUE(hasMerge(sheet, QString::fromLatin1(address))) << address;
    // The line above the client name runs through all 20 columns, so a gap in a single cell is
    // reported with its column.
    for (int column = 1; column <= 20; ++column)
        EXPECT_EQ(sheet.border(2, column, xl::xlEdgeTop),
                  (BorderLine{xl::xlContinuous, xl::xlMedium, xl::xlColorIndexAutomatic}))
            << column;

    // The three lots fill rows 9 to 11, in the order the database gives them.
    const int fmoR = rowWith(sheet, 9, 11, 7, QStringLiteral("FmoR"));
    const int rm = rowWith(sheet, 9, 11, 7, QStringLiteral("Rm"));
    const int stk = rowWith(sheet, 9, 11, 7, QStringLiteral("100stk"));
    // rowWith gives 0 when no row matches. Stopping here keeps the checks below from reading row
    // 0.
    ASSERT_TRUE(fmoR && rm && stk);
    // The empty row between the last lot and the totals.
    EXPECT_TRUE(sheet.value(12, 1).isNull());

    EXPECT_EQ(run.value(fmoR, 1), QVariant(7.0));
    // Location 1 has three levels and location 3 has two; missing levels leave no slash behind.
    // With longer text the line feed after the last line is gone, otherwise a third, empty entry
    // would appear.
    EXPECT_EQ(lines(run.text(fmoR, 2)), (QStringList{"12/3/a", "14/1"}));
    EXPECT_EQ(items(run.text(fmoR, 3)), (QStringList{"FI", "KI"}));
    EXPECT_EQ(run.text(fmoR, 4), QStringLiteral("B"));
    EXPECT_EQ(run.text(fmoR, 5), QStringLiteral("2a"));
    // The piece count, 10 + 5, is stored as a text and not as a number, so the comparison uses a
    // string.
    EXPECT_EQ(run.value(fmoR, 9), QVariant(QStringLiteral("15")));
    EXPECT_EQ(run.value(fmoR, 6), QVariant(5.0));
    EXPECT_EQ(run.value(fmoR, 8), QVariant(5.0));
    // Kubatur 3.5 + 1.5 = 5.0 divided by 15 pieces is 0.333, rounded to two places.
    EXPECT_DOUBLE_EQ(run.value(fmoR, 10).toDouble(), 0.33);

    // A location of one character keeps its line feed; pieces all missing.
    EXPECT_EQ(run.value(rm, 1), QVariant(7.0));
    EXPECT_EQ(run.text(rm, 2), QStringLiteral("5\n"));
    EXPECT_EQ(run.text(rm, 4), QString());
    EXPECT_EQ(run.text(rm, 9), QString());
    // For dsart 2 column F shows kubrm and H shows kubatur, so the two differ here, unlike in the
    // FmoR row.
    EXPECT_EQ(run.value(rm, 6), QVariant(3.0));
    EXPECT_EQ(run.value(rm, 8), QVariant(2.0));
    // The piece sum is missing and the divisor becomes 1, so the average equals the kubrm of 3.0.
    EXPECT_DOUBLE_EQ(run.value(rm, 10).toDouble(), 3.0);

    // The logs without a lot: key "<leer>" is 0, the empty location a line feed.
    EXPECT_EQ(run.value(stk, 1), QVariant(0.0));
    EXPECT_EQ(run.text(stk, 2), QStringLiteral("\n"));
    // The 200 pieces appear undivided despite the unit "100stk". The average below is kubrm 6.0 /
    // 200 = 0.03.
    EXPECT_EQ(run.value(stk, 6), QVariant(200.0));
    EXPECT_DOUBLE_EQ(run.value(stk, 10).toDouble(), 0.03);

    for (int row = 9; row <= 11; ++row) {
        for (int column : {1, 20}) {
            for (int edge : {xl::xlEdgeLeft, xl::xlEdgeTop, xl::xlEdgeBottom, xl::xlEdgeRight})
                EXPECT_EQ(sheet.border(row, column, edge).lineStyle, xl::xlContinuous)
                    << row << "/" << column << "/" << edge;
        }
        for (int column : {6, 8, 10})
            EXPECT_EQ(sheet.numberFormat(row, column), QStringLiteral("0.000"));
    }

    // Four totals rows appear even when a group has no lot, as with Atro and its 0.0. The labels
    // are spelled differently from the units in the lot rows: "RM" against "Rm" and "100Stk"
    // against "100stk".
    const struct {
        int row;
        double total;
        const char* label;
    } totals[] = {{13, 5.0, "FmoR"}, {14, 3.0, "RM"}, {15, 200.0, "100Stk"}, {16, 0.0, "Atro"}};
    for (const auto& t : totals) {
        EXPECT_EQ(run.text(t.row, 3), QStringLiteral("Summe ")) << t.row;
        EXPECT_EQ(run.value(t.row, 6), QVariant(t.total)) << t.row;
        EXPECT_EQ(sheet.numberFormat(t.row, 6), QStringLiteral("0.000")) << t.row;
        EXPECT_EQ(run.text(t.row, 7), QString::fromLatin1(t.label)) << t.row;
    }
    // The volume total has its label in the first totals row and its value one row below. It adds
    // column H over the groups: 5.0 + 2.0 + 4.0 = 11.0.
    EXPECT_EQ(run.text(13, 8), QStringLiteral("Summe Kubatur"));
    EXPECT_EQ(run.value(14, 8), QVariant(11.0));
    EXPECT_EQ(sheet.numberFormat(14, 8), QStringLiteral("0.000"));
    EXPECT_EQ(run.statuses, (QStringList{"Erstelle 101"}));
}

TEST_P(KontrolllisteWriter, SecondListStartsBelowTheFirstWithFreshTotals)
{
    const SqliteFixture fixture(kLists);
    auto workbook = Workbook::createEmpty(test::reportSheetNames());
    Worksheet& prepared = workbook->activate(QStringLiteral("Kontrollliste"));
    // The headings in rows 7 and 8 come from the prepared workbook. The second block has to repeat
    // them with their format, so they are set before the run.
    prepared.setValue(7, 1, QStringLiteral("Los"));
    prepared.setValue(8, 1, QStringLiteral("Nr."));
    prepared.setFontBold(CellRange::parse(QStringLiteral("A7:T8")), true);
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"),
                         {QStringLiteral("101"), QStringLiteral("102")}, std::move(workbook),
                         GetParam());
    Worksheet& sheet = run.sheet();

    // The first block has three lots, which gives the second an offset of 15 and puts its client
    // in row 17. Without a first name the name stands alone, with no leading blank.
    EXPECT_EQ(run.text(17, 1), QStringLiteral("Holz GmbH"));
    // A missing street leaves its separator in place, so the address begins with the comma.
    EXPECT_EQ(run.text(18, 1), QStringLiteral(", 99999 Buchdorf"));
    EXPECT_EQ(run.text(20, 1), QStringLiteral("HAB: 102"));
    EXPECT_EQ(run.text(22, 1), QStringLiteral("Los"));
    EXPECT_EQ(run.text(23, 1), QStringLiteral("Nr."));
    EXPECT_TRUE(sheet.font(22, 1).bold);
    EXPECT_EQ(run.value(24, 1), QVariant(3.0));
    EXPECT_EQ(run.text(24, 7), QStringLiteral("Atro"));
    EXPECT_EQ(run.value(24, 6), QVariant(0.8));
    // Atro averages on kubrm: 1.5 / 2 pieces = 0.75.
    EXPECT_DOUBLE_EQ(run.value(24, 10).toDouble(), 0.75);
    // The first list summed 5.0 for FmoR. The 0.0 here, and the 1.0 instead of 12.0 in H27, show
    // that sums do not carry over from block to block.
    EXPECT_EQ(run.value(26, 6), QVariant(0.0));
    EXPECT_EQ(run.value(29, 6), QVariant(0.8));
    EXPECT_EQ(run.value(27, 8), QVariant(1.0));
    EXPECT_TRUE(hasMerge(sheet, QStringLiteral("C26:E26")));
    EXPECT_EQ(run.statuses, (QStringList{"Erstelle 101", "Erstelle 102"}));
}

TEST_P(KontrolllisteWriter, ListWithoutLotsOrClient)
{
    const SqliteFixture fixture(kLists);
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"),
                         {QStringLiteral("300"), QStringLiteral("102")}, nullptr, GetParam());
    Worksheet& sheet = run.sheet();

    EXPECT_EQ(run.text(2, 1), QString());
    EXPECT_EQ(run.text(3, 1), QString());
    // The line above the client is drawn even though no client was found.
    EXPECT_EQ(sheet.border(2, 5, xl::xlEdgeTop).weight, xl::xlMedium);
    EXPECT_EQ(run.text(5, 1), QStringLiteral("HAB: 300"));
    EXPECT_TRUE(sheet.value(9, 1).isNull());
    // Without lots row 9 stays empty and the totals move up to rows 10 to 13.
    for (int row = 10; row <= 13; ++row)
        EXPECT_EQ(run.value(row, 6), QVariant(0.0)) << row;
    EXPECT_EQ(run.value(11, 8), QVariant(0.0));
    // No lots means an offset of 12 for the next block: the client lands in 12 + 2 = 14 and the
    // list number in 12 + 5 = 17.
    EXPECT_EQ(run.text(14, 1), QStringLiteral("Holz GmbH"));
    EXPECT_EQ(run.text(17, 1), QStringLiteral("HAB: 102"));
}

// Clients with an id of 0 or below are passed over, even when a personal
// record carries that id.
TEST_P(KontrolllisteWriter, ClientIdsOfZeroOrBelowArePassedOver)
{
    // Both ids get a personal record, so the join on personal finds them. The empty heading then
    // comes from the id itself and not from a missing record.
    const SqliteFixture fixture(kLists + QStringLiteral(R"sql(
INSERT INTO personal (id_personal, vorname, name, ort) VALUES
  (0, 'Null', 'Mandant', 'Nirgends'), (-1, 'Minus', 'Mandant', 'Nirgends');
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, stk, kubatur) VALUES
  (50, '600', 1, 0, '1', 1, 1, 1.0), (51, '600', 1, -1, '1', 1, 1, 1.0);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("600")}, nullptr,
                         GetParam());
    EXPECT_EQ(run.text(2, 1), QString());
    EXPECT_EQ(run.text(3, 1), QString());
    EXPECT_EQ(run.text(5, 1), QStringLiteral("HAB: 600"));
}

// Of two clients the one read last is shown: SQLite reads them in the order
// of their first logs, whatever their ids.
TEST_P(KontrolllisteWriter, OfTwoClientsTheOneOfTheLaterFirstLogIsShown)
{
    // The first logs give the order client 3, then client 1. Log 72 names client 3 again but does
    // not move it behind client 1, because each client is read once.
    const SqliteFixture fixture(kLists + QStringLiteral(R"sql(
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, stk, kubatur) VALUES
  (70, '700', 1, 3, '9', 1, 1, 1.0), (71, '700', 1, 1, '1', 1, 1, 1.0),
  (72, '700', 1, 3, '9', 1, 1, 1.0);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("700")}, nullptr,
                         GetParam());
    EXPECT_EQ(run.text(2, 1), QStringLiteral("Anna Forst"));
}

// A lot whose dsart is null matches no logs in its follow-up queries, not
// even those of the same lot key with another dsart; its row still gets its
// borders and empty texts.
TEST_P(KontrolllisteWriter, LotWithNullDsartFindsNoLogs)
{
    const SqliteFixture fixture(kLists + QStringLiteral(R"sql(
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, id_waldort, ha, stk,
                  kubatur) VALUES
  (30, '400', 1, 1, '5', NULL, 1, 'FI', 4, 2.0),
  (31, '400', 1, 1, '5', 0, 2, 'KI', 3, 1.0);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("400")}, nullptr,
                         GetParam());
    Worksheet& sheet = run.sheet();
    const int zero = rowWith(sheet, 9, 10, 1, 5.0);
    ASSERT_GT(zero, 0);
    // The order of the two lots is left open, so the null lot is whichever of rows 9 and 10 the
    // dsart 0 lot does not occupy.
    const int null = zero == 9 ? 10 : 9;

    // The lot number is missing from the row as well, although the log with the null dsart does
    // carry the key '5'.
    EXPECT_TRUE(run.value(null, 1).isNull());
    for (int column : {2, 3, 4, 5, 9, 12})
        EXPECT_EQ(run.text(null, column), QString()) << column;
    for (int column : {6, 7, 8})
        EXPECT_TRUE(run.value(null, column).isNull()) << column;
    // The average is written as a number 0, unlike F, G and H, which stay empty.
    EXPECT_EQ(run.value(null, 10), QVariant(0.0));
    EXPECT_EQ(sheet.border(null, 1, xl::xlEdgeLeft).lineStyle, xl::xlContinuous);
    EXPECT_EQ(sheet.border(null, 20, xl::xlEdgeRight).lineStyle, xl::xlContinuous);

    // The dsart 0 lot: its own logs, the format on F and H but no values.
    EXPECT_EQ(run.text(zero, 2), QStringLiteral("5\n"));
    EXPECT_EQ(run.text(zero, 3), QStringLiteral("KI"));
    EXPECT_EQ(run.text(zero, 9), QStringLiteral("3"));
    EXPECT_TRUE(run.value(zero, 6).isNull());
    EXPECT_EQ(sheet.numberFormat(zero, 6), QStringLiteral("0.000"));
    // Log 31 has a kubatur of 1.0, but dsart 0 belongs to no group, so the volume total remains
    // 0.0.
    EXPECT_EQ(run.value(13, 8), QVariant(0.0));
}

// Lot keys compare without regard to letter case, as on SQL Server.
TEST_P(KontrolllisteWriter, LotKeysThatDifferOnlyInCaseAreOneLot)
{
    const SqliteFixture fixture(kLists + QStringLiteral(R"sql(
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, stk, kubatur) VALUES
  (40, '500', 1, 1, '7a', 1, 2, 1.0), (41, '500', 1, 1, '7A', 1, 3, 2.0);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("500")}, nullptr,
                         GetParam());
    // The number shown is the leading numeric part of the key, 7 for '7a'. Both logs count into
    // the one row: 2 + 3 pieces and 1.0 + 2.0 kubatur.
    EXPECT_EQ(run.value(9, 1), QVariant(7.0));
    EXPECT_EQ(run.text(9, 9), QStringLiteral("5"));
    EXPECT_EQ(run.value(9, 8), QVariant(3.0));
    EXPECT_TRUE(run.value(10, 1).isNull());
    // With one lot the totals begin in row 11, which confirms that no second lot row was written.
    EXPECT_EQ(run.text(11, 3), QStringLiteral("Summe "));
}

// A lot key that is a BLOB or a text that is not UTF-8, and a dsart that is
// not UTF-8: each lot finds its own logs, a BLOB apart from the text of the
// same bytes, and the volume that no group counts is named in a warning.
TEST_P(KontrolllisteWriter, OddKeysFindTheirLogs)
{
    // X'38' is the single byte of the text '8'. Both lots therefore show 8 in column 1, and only
    // the ha value and the piece count tell which logs each row found.
    const SqliteFixture fixture(kLists + QStringLiteral(R"sql(
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, ha, stk, kubatur) VALUES
  (50, '600', 1, 1, CAST(X'4cf6' AS TEXT), 1, 'FI', 2, 2.5),
  (51, '600', 1, 1, X'38', 1, 'KI', 3, 2.5),
  (52, '600', 1, 1, '8', 1, 'BU', 4, 1.0),
  (53, '600', 1, 1, '9', CAST(X'31ff' AS TEXT), 'EI', 5, 2.5);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("600")}, nullptr,
                         GetParam());
    const struct {
        int row;
        double lot;
        const char* ha;
        const char* pieces;
        QVariant volume;
    } lots[] = {{9, 0.0, "FI", "2", 2.5},
                {10, 8.0, "KI", "3", 2.5},
                {11, 8.0, "BU", "4", 1.0},
                {12, 9.0, "EI", "5", QVariant()}};
    for (const auto& lot : lots) {
        SCOPED_TRACE(lot.row);
        EXPECT_EQ(run.value(lot.row, 1), QVariant(lot.lot));
        EXPECT_EQ(run.text(lot.row, 3), QString::fromUtf8(lot.ha));
        EXPECT_EQ(run.text(lot.row, 9), QString::fromUtf8(lot.pieces));
        EXPECT_EQ(run.value(lot.row, 8), lot.volume);
    }
    // The total is 2.5 + 2.5 + 1.0. The 2.5 of lot 9 is left out, and the single warning reports
    // that amount with a decimal comma.
    EXPECT_EQ(run.value(15, 8), QVariant(6.0));
    ASSERT_EQ(run.warnings.size(), 1);
    EXPECT_TRUE(run.warnings.first().contains(QStringLiteral("Los 9: dsart")));
    EXPECT_TRUE(run.warnings.first().contains(QStringLiteral("Kubatur 2,5")));
}

// A lot's location lines: levels that only the letter case or trailing
// blanks tell apart are one, a missing level and an empty one are not, a
// BLOB reads as its text; each line once.
TEST_P(KontrolllisteWriter, LocationLinesOfEveryKindOfLevel)
{
    // Location 12 has no first level and an empty second one, which gives "/". Locations 13 and 15
    // and the log without a location each give an empty line, shown once. The first level of 14 is
    // a blank and stays in front of "/C".
    const SqliteFixture fixture(kLists + QStringLiteral(R"sql(
INSERT INTO waldort VALUES
  (10, 'A', 'b ', NULL, NULL, NULL, NULL), (11, 'a', 'B', NULL, NULL, NULL, NULL),
  (12, NULL, '', NULL, NULL, NULL, NULL), (13, '', NULL, NULL, NULL, NULL, NULL),
  (14, ' ', X'43', NULL, NULL, NULL, NULL), (15, NULL, NULL, NULL, NULL, NULL, NULL);
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, id_waldort, stk, kubatur)
VALUES (70, '700', 1, 1, '1', 1, 10, 1, 1.0), (71, '700', 1, 1, '1', 1, 11, 1, 1.0),
       (72, '700', 1, 1, '1', 1, 12, 1, 1.0), (73, '700', 1, 1, '1', 1, 13, 1, 1.0),
       (74, '700', 1, 1, '1', 1, 14, 1, 1.0), (75, '700', 1, 1, '1', 1, 15, 1, 1.0),
       (76, '700', 1, 1, '1', 1, NULL, 1, 1.0);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("700")}, nullptr,
                         GetParam());
    // The cell is split without sorting, so the order of the lines is checked too. "A/B" stands
    // for locations 10 and 11 together and has the spelling of neither: A comes from 10 and B from
    // 11.
    EXPECT_EQ(run.text(9, 2).split(u'\n'), (QStringList{"", "/", " /C", "A/B"}));
}

// The Kelvin sign is no K and ß no SS to the server's collation: two lists
// with two clients, and two lots.
TEST_P(KontrolllisteWriter, KelvinSignAndSharpSAreTextsOfTheirOwn)
{
    // char(8490) is the Kelvin sign U+212A. Unicode case folding maps it to k, and full folding
    // maps ß to ss, so a comparison built on those rules would merge the lists or the lots.
    const SqliteFixture fixture(kLists + QStringLiteral(R"sql(
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, stk, kubatur) VALUES
  (60, 'K-1', 1, 1, 'ß1', 1, 1, 1.0),
  (61, 'K-1', 1, 1, 'SS1', 1, 1, 2.0),
  (62, char(8490) || '-1', 1, 3, '1', 1, 1, 3.0);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"),
                         {QStringLiteral("K-1"), QStringLiteral("\u212A-1")}, nullptr, GetParam());
    EXPECT_EQ(run.text(2, 1), QStringLiteral("Anna Forst"));
    EXPECT_EQ(run.value(9, 8), QVariant(1.0));
    EXPECT_EQ(run.value(10, 8), QVariant(2.0));
    // Two lots in the first block give an offset of 14, so the second list has its client in row
    // 16, its number in 19 and its lot in 23.
    EXPECT_EQ(run.text(16, 1), QStringLiteral("Holz GmbH"));
    EXPECT_EQ(run.text(19, 1), QStringLiteral("HAB: \u212A-1"));
    EXPECT_EQ(run.value(23, 8), QVariant(3.0));
}

// A list number that holds a comma or an apostrophe is reported as itself;
// the heading shows it as the sheet always has, without apostrophes.
TEST_P(KontrolllisteWriter, ListNumbersWithCommaOrApostrophe)
{
    // The doubled apostrophe is SQL quoting; the stored list number is O'Brien. If the comma
    // separated list numbers, '1,5' would be looked up as two lists and its volume of 2.0 would
    // not be found.
    const SqliteFixture fixture(kLists + QStringLiteral(R"sql(
INSERT INTO logs (id_log, liste, listenart, mandanten_id, los, dsart, stk, kubatur) VALUES
  (20, '1,5', 1, 1, '1', 1, 1, 2.0),
  (21, 'O''Brien', 1, 3, '2', 1, 1, 3.0);
)sql"));
    KontrolllisteRun run(fixture, QStringLiteral("Holzliste"),
                         {QStringLiteral("1,5"), QStringLiteral("O'Brien")}, nullptr, GetParam());
    EXPECT_EQ(run.text(5, 1), QStringLiteral("HAB: 1,5"));
    EXPECT_EQ(run.value(9, 8), QVariant(2.0));
    EXPECT_EQ(run.text(15, 1), QStringLiteral("Holz GmbH"));
    EXPECT_EQ(run.text(18, 1), QStringLiteral("HAB: OBrien"));
    EXPECT_EQ(run.value(22, 8), QVariant(3.0));
    // The status texts keep the apostrophe that the heading in row 18 drops.
    EXPECT_EQ(run.statuses, (QStringList{"Erstelle 1,5", "Erstelle O'Brien"}));
}

// A failing batched statement is a database error like any other; its
// message says how to read with the single statements instead.
TEST(KontrolllisteWriterFailure, BatchedMessageNamesTheSwitchToTheExactStatements)
{
    QString schema = test::schemaSql();
    // Removes the table definition up to its first semicolon, so that reading the locations fails
    // while the other tables exist.
    schema.remove(QRegularExpression(QStringLiteral("CREATE TABLE waldort \\([^;]*\\);")));
    // section keeps the script up to the first insert into waldort. That insert would already fail
    // while the database is being set up, so the one log the report needs is added by hand.
    const SqliteFixture fixture(schema +
                                    kLists.section(QStringLiteral("INSERT INTO waldort"), 0, 0) +
                                    QStringLiteral("INSERT INTO logs (id_log, liste, listenart, "
                                                   "mandanten_id, los, dsart) VALUES "
                                                   "(1, '101', 1, 1, '7', 1);"),
                                false);
    for (StatementSource source : {StatementSource::Exact, StatementSource::Batched}) {
        try {
            // The report runs inside the constructor, so the error arises here and the next line
            // is reached only when none was thrown.
            KontrolllisteRun run(fixture, QStringLiteral("Holzliste"), {QStringLiteral("101")},
                                 nullptr, source);
            ADD_FAILURE() << "no error without the location table";
        } catch (const DatabaseError& error) {
            const bool named = error.description().contains(QStringLiteral("Abfragen=einzeln")) &&
                               error.description().contains(QStringLiteral("--statements exact"));
            // Holds in both directions: the batched message has to name both ways to switch, and
            // the exact one must not name them together, as it would advise what is already in
            // use.
            EXPECT_EQ(named, source == StatementSource::Batched) << error.what();
            // The advice must not replace the cause; the missing table is named for both sources.
            EXPECT_TRUE(error.description().contains(QStringLiteral("waldort"))) << error.what();
        }
    }
}

// Runs each TEST_P above once per source. The failure test is a plain TEST and loops over the
// sources itself, because it expects different messages from them.
INSTANTIATE_TEST_SUITE_P(BothSources, KontrolllisteWriter,
                         testing::Values(StatementSource::Exact, StatementSource::Batched));

} // namespace
} // namespace kl
