#include "workbook/WorkbookError.h"
#include "workbook/Worksheet.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

using namespace xl;

constexpr BorderLine kNone{};
constexpr BorderLine kThin{xlContinuous, xlThin, 0};
constexpr BorderLine kMedium{xlContinuous, xlMedium, xlColorIndexAutomatic};

// The lot row's frame: LineStyle, ColorIndex 0, Weight thin for 9, 8, 7, 10, 11.
void frameLotRow(Worksheet& sheet, const CellRange& range, std::initializer_list<int> indexes)
{
    for (int index : indexes) {
        sheet.setBorderLineStyle(range, index, xlContinuous);
        sheet.setBorderColorIndex(range, index, 0);
        sheet.setBorderWeight(range, index, xlThin);
    }
}

struct SideCase {
    int row;
    int column;
    int edge;
    BorderLine expected;
};

TEST(WorksheetBordersTest, EdgesAndInsideLinesLandOnTheRightSides)
{
    Worksheet sheet(QStringLiteral("Kontrollliste"));
    // B2:D4 with every edge and the inside verticals, no inside horizontals.
    frameLotRow(sheet, CellRange::parse(QStringLiteral("B2:D4")),
                {xlEdgeBottom, xlEdgeTop, xlEdgeLeft, xlEdgeRight, xlInsideVertical});
    const SideCase cases[] = {
        {2, 2, xlEdgeLeft, kThin},  {3, 2, xlEdgeLeft, kThin},   {4, 4, xlEdgeRight, kThin},
        {2, 3, xlEdgeTop, kThin},   {4, 3, xlEdgeBottom, kThin}, {3, 3, xlEdgeLeft, kThin},
        {3, 3, xlEdgeRight, kThin}, {3, 3, xlEdgeTop, kNone},    {2, 3, xlEdgeBottom, kNone},
        {3, 1, xlEdgeRight, kThin}, {3, 5, xlEdgeLeft, kThin},   {1, 3, xlEdgeBottom, kThin},
        {5, 3, xlEdgeTop, kThin},   {1, 1, xlEdgeRight, kNone},  {5, 5, xlEdgeLeft, kNone},
    };
    for (const SideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " edge " << c.edge);
        EXPECT_EQ(sheet.border(c.row, c.column, c.edge), c.expected);
    }
}

TEST(WorksheetBordersTest, InsideHorizontalOnlyBetweenRows)
{
    Worksheet sheet(QStringLiteral("S"));
    frameLotRow(sheet, CellRange::parse(QStringLiteral("A12:F15")), {xlInsideHorizontal});
    EXPECT_EQ(sheet.border(12, 1, xlEdgeBottom), kThin);
    EXPECT_EQ(sheet.border(14, 6, xlEdgeBottom), kThin);
    EXPECT_EQ(sheet.border(12, 1, xlEdgeTop), kNone);
    EXPECT_EQ(sheet.border(15, 1, xlEdgeBottom), kNone);
    EXPECT_EQ(sheet.border(13, 1, xlEdgeRight), kNone);
}

TEST(WorksheetBordersTest, PropertiesOneAtATimeAsTheSpreadsheetTakesThem)
{
    Worksheet sheet(QStringLiteral("S"));
    const CellRange a = CellRange::parse(QStringLiteral("A1:B1"));
    // The client row: LineStyle, ColorIndex automatic, Weight medium on the top.
    sheet.setBorderLineStyle(a, xlEdgeTop, xlContinuous);
    EXPECT_EQ(sheet.border(1, 1, xlEdgeTop),
              (BorderLine{xlContinuous, xlThin, xlColorIndexAutomatic}));
    sheet.setBorderColorIndex(a, xlEdgeTop, xlColorIndexAutomatic);
    sheet.setBorderWeight(a, xlEdgeTop, xlMedium);
    EXPECT_EQ(sheet.border(1, 2, xlEdgeTop), kMedium);
    // A weight or a colour on a side without a line draws a continuous one.
    sheet.setBorderWeight(a, xlEdgeBottom, xlMedium);
    EXPECT_EQ(sheet.border(1, 1, xlEdgeBottom), kMedium);
    sheet.setBorderColorIndex(a, xlEdgeLeft, 0);
    EXPECT_EQ(sheet.border(1, 1, xlEdgeLeft), kThin);
    // Setting LineStyle again keeps the weight.
    sheet.setBorderLineStyle(a, xlEdgeTop, xlContinuous);
    EXPECT_EQ(sheet.border(1, 1, xlEdgeTop), kMedium);
    sheet.setBorderLineStyle(a, xlEdgeTop, xlNone);
    EXPECT_EQ(sheet.border(1, 1, xlEdgeTop), kNone);
    EXPECT_THROW(sheet.setBorderLineStyle(a, 13, xlNone), WorkbookError);
}

// The whole line at once leaves every side as the three properties in turn
// do, whatever lines the cells and their neighbours had before.
TEST(WorksheetBordersTest, WholeLineAtOnceAsThePropertiesInTurn)
{
    const BorderLine colouredMedium{xlContinuous, xlMedium, 3};
    const struct {
        const char* name;
        void (*before)(Worksheet&);
    } starts[] = {
        {"empty", [](Worksheet&) {}},
        {"medium on the cells",
         [](Worksheet& s) {
             for (int index = xlEdgeLeft; index <= xlInsideHorizontal; ++index)
                 s.setBorderWeight(CellRange::parse(QStringLiteral("B2:E3")), index, xlMedium);
         }},
        {"lines on the neighbours",
         [](Worksheet& s) {
             frameLotRow(s, CellRange::parse(QStringLiteral("A1:F1")), {xlEdgeBottom});
             frameLotRow(s, CellRange::parse(QStringLiteral("A2:A3")), {xlEdgeRight});
             s.setBorderColorIndex(CellRange::parse(QStringLiteral("F2:F3")), xlEdgeLeft, 3);
             s.setBorderWeight(CellRange::parse(QStringLiteral("A4:F4")), xlEdgeTop, xlMedium);
         }},
    };
    const CellRange range = CellRange::parse(QStringLiteral("B2:E3"));
    for (const auto& start : starts) {
        for (const BorderLine& line : {kThin, kMedium, colouredMedium, kNone}) {
            SCOPED_TRACE(testing::Message() << start.name << ", line " << line.lineStyle << " "
                                            << line.weight << " " << line.colorIndex);
            Worksheet inTurn(QStringLiteral("S"));
            Worksheet atOnce(QStringLiteral("S"));
            start.before(inTurn);
            start.before(atOnce);
            for (int index = xlEdgeLeft; index <= xlInsideHorizontal; ++index) {
                inTurn.setBorderLineStyle(range, index, line.lineStyle);
                if (line.lineStyle != xlNone) {
                    inTurn.setBorderColorIndex(range, index, line.colorIndex);
                    inTurn.setBorderWeight(range, index, line.weight);
                }
                atOnce.setBorder(range, index, line);
            }
            for (int row = 1; row <= 4; ++row)
                for (int column = 1; column <= 6; ++column)
                    for (int edge = xlEdgeLeft; edge <= xlEdgeRight; ++edge)
                        EXPECT_EQ(atOnce.border(row, column, edge),
                                  inTurn.border(row, column, edge))
                            << row << "," << column << " edge " << edge;
        }
    }
}

// One call along a row meets neighbours with other lines and cells that do
// not exist yet; each side follows its own neighbour, whatever the cell
// before it became.
TEST(WorksheetBordersTest, EachSideOfARunFollowsItsOwnNeighbour)
{
    const BorderLine medium3{xlContinuous, xlMedium, 3};
    const BorderLine thin3{xlContinuous, xlThin, 3};
    Worksheet sheet(QStringLiteral("S"));
    // Row 1 above the run: B thin, C medium, E medium; A, D and F without.
    sheet.setBorder(CellRange::parse(QStringLiteral("B1")), xlEdgeBottom, kThin);
    sheet.setBorder(CellRange::parse(QStringLiteral("C1")), xlEdgeBottom, kMedium);
    sheet.setBorder(CellRange::parse(QStringLiteral("E1")), xlEdgeBottom, kMedium);
    // In row 2, only D exists before the call, with a value.
    sheet.setValue(2, 4, QStringLiteral("da"));
    sheet.setBorderColorIndex(CellRange::parse(QStringLiteral("A2:F2")), xlEdgeTop, 3);
    const BorderLine expected[] = {thin3, thin3, medium3, thin3, medium3, thin3};
    for (int column = 1; column <= 6; ++column) {
        EXPECT_EQ(sheet.border(2, column, xlEdgeTop), expected[column - 1]) << column;
        EXPECT_EQ(sheet.border(1, column, xlEdgeBottom), expected[column - 1]) << column;
    }
    EXPECT_EQ(sheet.value(2, 4).toString(), QStringLiteral("da"));
    // The same call on a row below, without neighbours, draws the thin line
    // everywhere, and taking it away again leaves row 1 as it was.
    sheet.setBorderColorIndex(CellRange::parse(QStringLiteral("A5:F5")), xlEdgeTop, 3);
    for (int column = 1; column <= 6; ++column)
        EXPECT_EQ(sheet.border(5, column, xlEdgeTop), thin3) << column;
    sheet.setBorderLineStyle(CellRange::parse(QStringLiteral("A2:F2")), xlEdgeTop, xlNone);
    for (int column = 1; column <= 6; ++column)
        EXPECT_EQ(sheet.border(1, column, xlEdgeBottom), kNone) << column;
}

TEST(WorksheetBordersTest, NoneRemovesTheLineFromBothNeighbours)
{
    Worksheet sheet(QStringLiteral("S"));
    // A line set as the right side of A1 is the left side of B1 ...
    frameLotRow(sheet, CellRange::parse(QStringLiteral("A1")), {xlEdgeRight, xlEdgeBottom});
    EXPECT_EQ(sheet.border(1, 2, xlEdgeLeft), kThin);
    EXPECT_EQ(sheet.border(2, 1, xlEdgeTop), kThin);
    // ... and the reset of B1:T800 (edge left, edge top) removes it from both.
    const CellRange reset = CellRange::parse(QStringLiteral("B1:T800"));
    for (int index = xlEdgeLeft; index <= xlInsideHorizontal; ++index)
        sheet.setBorderLineStyle(reset, index, xlNone);
    EXPECT_EQ(sheet.border(1, 1, xlEdgeRight), kNone);
    EXPECT_EQ(sheet.border(1, 2, xlEdgeLeft), kNone);
    EXPECT_EQ(sheet.border(1, 1, xlEdgeBottom), kThin);
    // Removing lines creates no cells.
    EXPECT_EQ(sheet.lastUsedRow(), 1);
    EXPECT_EQ(sheet.lastUsedColumn(), 1);
}

} // namespace
} // namespace kl
