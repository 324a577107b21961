/*
 * Tests the text a number shows under its format and the column widths that autoFitColumns()
 * derives from shown texts. Widths depend on the fonts at hand, so columns are mostly compared
 * with each other instead of with fixed values.
 */
#include "workbook/NumberText.h"
#include "workbook/Worksheet.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

TEST(ColumnFitTest, NumbersShowAsTheirFormatShowsThem)
{
    // The date code gives its pattern with zeros for the letters, not the day itself. General
    // keeps nine decimals of 1/3 and turns to an exponent for the twelve-digit number.
    const std::tuple<double, const char*, const char*> cases[] = {
        {12.3456, "0.000", "12.346"},
        {0.12, "0.000", "0.120"},
        {101, "0", "101"},
        {1.0 / 3, "General", "0.333333333"},
        {123456789012.0, "General", "1.23457E+11"},
        {46378, "dd.mm.yyyy", "00.00.0000"},
        {1234.5, "#,##0.00", "1,234.50"},
        {0.25, "0%", "25%"},
    };
    for (const auto& [value, code, shown] : cases)
        EXPECT_EQ(numberText(value, QString::fromLatin1(code)), QString::fromLatin1(shown)) << code;
}

// Each pair of columns must come out equally wide (or the first wider).
TEST(ColumnFitTest, WidthsFollowTheShownTextFontAndMerges)
{
    Worksheet sheet(QStringLiteral("S"));
    sheet.setNumberFormat(CellRange::cell(1, 1), QStringLiteral("0.000"));
    sheet.setValue(1, 1, 12.3456);
    sheet.setValue(1, 2, QStringLiteral("12.346"));
    // The longest line sets the width, not the whole text, so column 4 holds just that line for
    // comparison.
    sheet.setValue(2, 3, QStringLiteral("kurz\nder längste Text\nmittel"));
    sheet.setValue(2, 4, QStringLiteral("der längste Text"));
    sheet.setValue(3, 5, QStringLiteral("Kubatur"));
    sheet.setFontBold(CellRange::cell(3, 5), true);
    sheet.setValue(3, 6, QStringLiteral("Kubatur"));
    sheet.setValue(4, 7, QStringLiteral("Ein sehr langer Kundenname über neun Spalten"));
    // The long name spans G to O and must not widen G, which should fit its "x" in row 5 like
    // column H.
    sheet.merge(CellRange::parse(QStringLiteral("G4:O4")));
    sheet.setValue(5, 7, QStringLiteral("x"));
    sheet.setValue(5, 8, QStringLiteral("x"));
    // Column 10 lies inside the merge and has no text of its own, so fitting must leave its width
    // alone.
    const double untouched = sheet.columnWidth(10);
    sheet.autoFitColumns();
    EXPECT_DOUBLE_EQ(sheet.columnWidth(1), sheet.columnWidth(2));
    EXPECT_DOUBLE_EQ(sheet.columnWidth(3), sheet.columnWidth(4));
    EXPECT_GT(sheet.columnWidth(5), sheet.columnWidth(6));
    EXPECT_DOUBLE_EQ(sheet.columnWidth(7), sheet.columnWidth(8));
    EXPECT_LT(sheet.columnWidth(7), 3);
    EXPECT_GT(sheet.columnWidth(4), sheet.columnWidth(2));
    EXPECT_DOUBLE_EQ(sheet.columnWidth(10), untouched);
}

// Texts and numbers that recur are measured once, but for each font and
// each format of their cells.
TEST(ColumnFitTest, RecurringTextsAndNumbersFitPerFontAndFormat)
{
    Worksheet sheet(QStringLiteral("S"));
    for (int row = 1; row <= 3; ++row) {
        for (int column = 1; column <= 4; ++column)
            sheet.setValue(row, column, QStringLiteral("Summe Kubatur"));
        sheet.setValue(row, 5, 12.5);
        sheet.setValue(row, 6, 12.5);
    }
    // Row 1 stays plain in each column, so the changed fonts come up after the same text was
    // already measured. A width remembered by text alone would leave columns 1 to 4 equal.
    sheet.setFontSize(CellRange::cell(3, 2), 16);
    sheet.setFontBold(CellRange::cell(2, 3), true);
    sheet.setFontBold(CellRange::cell(3, 4), true);
    sheet.setFontSize(CellRange::cell(3, 4), 16);
    sheet.setNumberFormat(CellRange{1, 6, 3, 6}, QStringLiteral("0.000"));
    sheet.autoFitColumns();
    EXPECT_GT(sheet.columnWidth(2), sheet.columnWidth(1));
    EXPECT_GT(sheet.columnWidth(3), sheet.columnWidth(1));
    // Both columns have size 16 in row 3; bold alone makes the difference here.
    EXPECT_GT(sheet.columnWidth(4), sheet.columnWidth(2));
    // The same 12.5 shows as 12.500 in column 6, so its width needs the format as well as the
    // value.
    EXPECT_GT(sheet.columnWidth(6), sheet.columnWidth(5));
}

} // namespace
} // namespace kl
