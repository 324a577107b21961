/*
 * Drives a Worksheet in memory through its setters and checks what its getters then report;
 * nothing here is saved to a file. Rows and columns count from 1, and addresses such as "A5:E5"
 * become a CellRange through the range helper. The tables of database texts and of merges build a
 * fresh sheet for each case, so that no case can see what an earlier one left behind.
 */
#include "workbook/Worksheet.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"

#include <QDate>
#include <gtest/gtest.h>

namespace kl {
namespace {

// Lets the tests keep addresses as plain literals. A single cell such as "A2" gives a range whose
// first row and column are that cell, here 2 and 1.
CellRange range(const char* address)
{
    return CellRange::parse(QString::fromLatin1(address));
}

TEST(WorksheetTest, ValuesAsTheSpreadsheetStoresThem)
{
    Worksheet sheet(QStringLiteral("S"));
    sheet.setValue(1, 1, 42);
    sheet.setValue(1, 2, QStringLiteral("HAB: 101"));
    sheet.setFormula(1, 3, QStringLiteral("=SUM(B14:B16)"));
    // A date is stored as a day number, 46378 for this one, and the cell gets its date format
    // without a separate call.
    sheet.setValue(1, 4, QDate(2026, 12, 22));
    sheet.setValue(1, 5, QStringLiteral("Käufer\n123"));
    // F1 and G1 hold "x" first, so that a null QVariant or a null QString which failed to empty
    // the cell would be noticed.
    sheet.setValue(1, 6, QStringLiteral("x"));
    sheet.setValue(1, 6, QVariant());
    sheet.setValue(1, 7, QStringLiteral("x"));
    sheet.setValue(1, 7, QString());
    EXPECT_EQ(sheet.value(1, 1), QVariant(42.0));
    EXPECT_EQ(sheet.value(1, 2), QVariant(QStringLiteral("HAB: 101")));
    EXPECT_TRUE(sheet.isFormula(1, 3));
    // value() returns a formula with its equals sign, so the text alone cannot tell it from a
    // string; isFormula() does.
    EXPECT_EQ(sheet.value(1, 3), QVariant(QStringLiteral("=SUM(B14:B16)")));
    EXPECT_FALSE(sheet.isFormula(1, 2));
    EXPECT_EQ(sheet.value(1, 4).toDouble(), 46378.0);
    EXPECT_EQ(sheet.numberFormat(1, 4), QStringLiteral("dd.mm.yyyy"));
    EXPECT_TRUE(sheet.wrapText(1, 5));
    EXPECT_FALSE(sheet.wrapText(1, 2));
    EXPECT_TRUE(sheet.value(1, 6).isNull());
    EXPECT_TRUE(sheet.value(1, 7).isNull());
    EXPECT_TRUE(sheet.value(9, 9).isNull());
}

// Database texts stay data: neither a leading "=" nor a length beyond the
// format's limit may turn a name into a formula or lose the report.
TEST(WorksheetTest, DatabaseTextsStayTexts)
{
    struct Case {
        QString text;
        QString stored;
        bool cut;
    };
    const QString longName = QString(32767, u'n');
    // An emoji's surrogate pair that straddles the limit is left out whole.
    const QString straddling = QString(32766, u'n') + QStringLiteral("\U0001F332") + u'n';
    // Lengths count UTF-16 units. longName with "xyz" has 32770 and keeps 32767. straddling has
    // 32766 + 2 + 1 = 32769; a cut at 32767 would keep half of the pair, so 32766 remain.
    const Case cases[] = {
        {QStringLiteral("=cmd|' /C calc'!A0"), QStringLiteral("=cmd|' /C calc'!A0"), false},
        {QStringLiteral("=SUM(A1:A2)"), QStringLiteral("=SUM(A1:A2)"), false},
        {QStringLiteral("="), QStringLiteral("="), false},
        {longName, longName, false},
        {longName + QStringLiteral("xyz"), longName, true},
        {straddling, QString(32766, u'n'), true},
    };
    for (const Case& c : cases) {
        Worksheet sheet(QStringLiteral("Kontrollliste"));
        QStringList warnings;
        sheet.setTextCutHandler([&warnings](const QString& message) { warnings << message; });
        sheet.setValue(3, 2, c.text);
        EXPECT_FALSE(sheet.isFormula(3, 2)) << c.text.left(20).toStdString();
        EXPECT_EQ(sheet.value(3, 2).toString(), c.stored) << c.text.left(20).toStdString();
        // Ends the test on a missing warning, because front() below must not be called on an empty
        // list.
        ASSERT_EQ(warnings.size(), c.cut ? 1 : 0);
        if (c.cut) {
            EXPECT_EQ(warnings.front(),
                      QStringLiteral("Der Text für Zelle B3 im Blatt „Kontrollliste“ ist %1 "
                                     "Zeichen lang; er wurde auf %2 Zeichen gekürzt.")
                          .arg(c.text.size())
                          .arg(c.stored.size()));
        }
    }
}

TEST(WorksheetTest, TheFormatsLimitsAreErrors)
{
    Worksheet sheet(QStringLiteral("S"));
    // One step past the last row (1048576) and the last column (16384). Row 0 is refused as well,
    // since counting starts at 1.
    EXPECT_THROW(sheet.setValue(1048577, 1, 1), WorkbookError);
    EXPECT_THROW(sheet.setValue(1, 16385, 1), WorkbookError);
    EXPECT_THROW(sheet.setValue(0, 1, 1), WorkbookError);
    // The two refused formulas below must leave this text in A1: a failed call may not change the
    // cell.
    sheet.setValue(1, 1, QStringLiteral("bleibt"));
    // With its equals sign this formula has 8193 characters, one more than the format's 8192. The
    // next one is refused for lacking the sign.
    EXPECT_THROW(sheet.setFormula(1, 1, u'=' + QString(8192, u'1')), WorkbookError);
    EXPECT_THROW(sheet.setFormula(1, 1, QStringLiteral("SUM(A1)")), WorkbookError);
    EXPECT_EQ(sheet.value(1, 1).toString(), QStringLiteral("bleibt"));
    // The last row, the last column and the longest text are still accepted together, so the
    // limits are inclusive.
    EXPECT_NO_THROW(sheet.setValue(1048576, 16384, QString(32767, u'x')));
    try {
        sheet.setValue(1048577, 1, 1);
    } catch (const WorkbookError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral(
                      "Zeile 1048577 liegt jenseits der letzten Zeile des Formats (1048576)."));
    }
}

TEST(WorksheetTest, FormatsAndFontsOnRanges)
{
    Worksheet sheet(QStringLiteral("S"));
    sheet.setNumberFormat(range("F9:H9"), QStringLiteral("0.000"));
    sheet.setFontBold(range("A5:E5"), true);
    sheet.setFontSize(range("A5:E5"), 10);
    sheet.setFontName(range("A2"), QStringLiteral("Arial"));
    // H9 is the last cell of the formatted range and I9 the first one beyond it.
    EXPECT_EQ(sheet.numberFormat(9, 8), QStringLiteral("0.000"));
    EXPECT_EQ(sheet.numberFormat(9, 9), QStringLiteral("General"));
    EXPECT_EQ(sheet.font(5, 5), (CellFont{QStringLiteral("Calibri"), 10, true}));
    EXPECT_EQ(sheet.font(2, 1).name, QStringLiteral("Arial"));
    EXPECT_FALSE(sheet.font(2, 1).bold);
}

// A format given to a range changes each cell's style on its own: what one
// cell's style became must not be taken for another style, nor for another
// format of the same style.
TEST(WorksheetTest, EachCellKeepsItsOwnStyleUnderARangeFormat)
{
    Worksheet sheet(QStringLiteral("S"));
    // A1, B1 and C1 start from three different styles: bold, size 14, and wrapping from the line
    // break. D1 has none of its own, so the range format below must lead to a different result for
    // each.
    sheet.setFontBold(range("A1"), true);
    sheet.setFontSize(range("B1"), 14);
    sheet.setValue(1, 3, QStringLiteral("zwei\nZeilen"));
    for (int row = 1; row <= 2; ++row)
        sheet.setNumberFormat(CellRange{row, 1, row, 4}, QStringLiteral("0.000"));
    // B1 alone changes again; B2 and the rest of row 1 must keep "0.000" although they were given
    // it in the same loop.
    sheet.setNumberFormat(range("B1"), QStringLiteral("0"));
    sheet.setFontName(range("A1:D2"), QStringLiteral("Arial"));
    const struct {
        const char* cell;
        CellFont font;
        const char* format;
        bool wrap;
    } cases[] = {
        {"A1", {QStringLiteral("Arial"), 11, true}, "0.000", false},
        {"B1", {QStringLiteral("Arial"), 14, false}, "0", false},
        {"C1", {QStringLiteral("Arial"), 11, false}, "0.000", true},
        {"D1", {QStringLiteral("Arial"), 11, false}, "0.000", false},
        {"B2", {QStringLiteral("Arial"), 11, false}, "0.000", false},
    };
    for (const auto& c : cases) {
        const CellRange cell = range(c.cell);
        EXPECT_EQ(sheet.font(cell.firstRow, cell.firstColumn), c.font) << c.cell;
        EXPECT_EQ(sheet.numberFormat(cell.firstRow, cell.firstColumn), QLatin1String(c.format))
            << c.cell;
        EXPECT_EQ(sheet.wrapText(cell.firstRow, cell.firstColumn), c.wrap) << c.cell;
    }
}

// The merges in the order they are made, and the list they must leave. The vectors are compared as
// they stand, so the order of the ranges counts too.
struct MergeCase {
    std::vector<const char*> merges;
    std::vector<CellRange> expected;
};

TEST(WorksheetTest, MergesJoinOverlapsAndKeepTheTopLeftValue)
{
    // Overlapping ranges become the box around them: A1:C1 and C1:E2 share C1 and give A1:E2.
    // Joining can cascade: B80:C80 meets C1:C95 and gives B1:C95, which now covers B90 and so
    // takes in A90:B90 as well, hence A1:C95. A joined range moves to the end of the list, as
    // A1:B100 shows. A single cell makes no merge.
    const MergeCase cases[] = {
        {{"A1:F1"}, {range("A1:F1")}},
        {{"A1:F1", "A1:F1"}, {range("A1:F1")}},
        {{"A1:C1", "C1:E2"}, {range("A1:E2")}},
        {{"A1:B1", "D1:E1", "B1:D1"}, {range("A1:E1")}},
        {{"A1:B1", "A3:B3"}, {range("A1:B1"), range("A3:B3")}},
        {{"C3"}, {}},
        // A tall merge reaches rows far below its first one.
        {{"A1:A100", "C2:D2", "C50:D50", "A60:B60"},
         {range("C2:D2"), range("C50:D50"), range("A1:B100")}},
        {{"A90:B90", "C1:C95", "B80:C80"}, {range("A1:C95")}},
    };
    for (const MergeCase& c : cases) {
        Worksheet sheet(QStringLiteral("S"));
        for (const char* m : c.merges)
            sheet.merge(range(m));
        EXPECT_EQ(sheet.mergedRanges(), c.expected) << c.merges.back();
    }
    // Within A2:I2 the top left value stays and the one in B2 is dropped; A3 lies outside and
    // keeps its text.
    Worksheet sheet(QStringLiteral("S"));
    sheet.setValue(2, 1, QStringLiteral("Name"));
    sheet.setValue(2, 2, QStringLiteral("weg"));
    sheet.setValue(3, 1, QStringLiteral("bleibt"));
    sheet.merge(range("A2:I2"));
    EXPECT_EQ(sheet.value(2, 1).toString(), QStringLiteral("Name"));
    EXPECT_TRUE(sheet.value(2, 2).isNull());
    EXPECT_EQ(sheet.value(3, 1).toString(), QStringLiteral("bleibt"));
}

TEST(WorksheetTest, DeleteRowsMovesCellsFormatsHeightsAndMerges)
{
    Worksheet sheet(QStringLiteral("NutzungsnachweisWO"));
    sheet.setValue(13, 1, QStringLiteral("Kopf"));
    sheet.setValue(14, 1, QStringLiteral("alt"));
    sheet.merge(range("A20:C20"));   // inside: goes
    sheet.merge(range("E10:F15"));   // cut: shrinks to E10:F13
    sheet.merge(range("A801:D802")); // below: moves up to A14:D15
    sheet.setValue(801, 1, QStringLiteral("unten"));
    sheet.setNumberFormat(range("B803"), QStringLiteral("0.000"));
    sheet.setFormula(803, 2, QStringLiteral("=SUM(B14:B802)"));
    // Rows 14 to 800 are 787 rows, so row 801 becomes 14 and row 803 becomes 16. The formula's
    // range starts inside the deleted block; its surviving rows 801 and 802 are now 14 and 15,
    // which gives B14:B15.
    sheet.deleteRows(14, 800);
    EXPECT_EQ(sheet.value(13, 1).toString(), QStringLiteral("Kopf"));
    EXPECT_EQ(sheet.value(14, 1).toString(), QStringLiteral("unten"));
    EXPECT_EQ(sheet.numberFormat(16, 2), QStringLiteral("0.000"));
    EXPECT_EQ(sheet.value(16, 2).toString(), QStringLiteral("=SUM(B14:B15)"));
    EXPECT_EQ(sheet.mergedRanges(), (std::vector<CellRange>{range("E10:F13"), range("A14:D15")}));
    EXPECT_EQ(sheet.lastUsedRow(), 16);
    // An empty area is cheap and leaves the sheet as it is.
    Worksheet empty(QStringLiteral("S"));
    empty.deleteRows(9, 800);
    EXPECT_EQ(empty.lastUsedRow(), 0);
}

TEST(WorksheetTest, CopyRowsBringsValuesFormatsHeightsAndMerges)
{
    Worksheet sheet(QStringLiteral("Kontrollliste"));
    sheet.setValue(7, 1, QStringLiteral("Los"));
    sheet.setValue(8, 3, QStringLiteral("ha"));
    sheet.setFontBold(range("A7:O8"), true);
    sheet.setBorderLineStyle(range("A8:O8"), xl::xlEdgeBottom, xl::xlContinuous);
    sheet.merge(range("C7:E7"));
    sheet.setFormula(8, 16, QStringLiteral("=A7"));
    // B8 is empty, so the copy has to clear this old value in B23 and not just write the cells
    // that hold something.
    sheet.setValue(23, 2, QStringLiteral("alt"));
    // Rows 7 and 8 land on 22 and 23, a shift of 15. The relative reference =A7 therefore becomes
    // =A22, and C7:E7 gains a counterpart at C22:E22 while the source stays.
    sheet.copyRows(7, 8, 22);
    EXPECT_EQ(sheet.value(22, 1).toString(), QStringLiteral("Los"));
    EXPECT_EQ(sheet.value(23, 3).toString(), QStringLiteral("ha"));
    EXPECT_TRUE(sheet.value(23, 2).isNull());
    EXPECT_TRUE(sheet.font(22, 15).bold);
    EXPECT_EQ(sheet.border(23, 4, xl::xlEdgeBottom).lineStyle, xl::xlContinuous);
    EXPECT_EQ(sheet.value(23, 16).toString(), QStringLiteral("=A22"));
    EXPECT_EQ(sheet.mergedRanges(), (std::vector<CellRange>{range("C7:E7"), range("C22:E22")}));
    EXPECT_EQ(sheet.value(7, 1).toString(), QStringLiteral("Los"));
}

TEST(WorksheetTest, LastUsedRowCountsValuesFormatsAndMerges)
{
    Worksheet sheet(QStringLiteral("S"));
    EXPECT_EQ(sheet.lastUsedRow(), 0);
    sheet.setValue(3, 2, 1);
    EXPECT_EQ(sheet.lastUsedRow(), 3);
    // A format without a value is enough to make row 5 count as used.
    sheet.setNumberFormat(range("A5"), QStringLiteral("0"));
    EXPECT_EQ(sheet.lastUsedRow(), 5);
    sheet.merge(range("A7:B8"));
    EXPECT_EQ(sheet.lastUsedRow(), 8);
    EXPECT_EQ(sheet.lastUsedColumn(), 2);
}

} // namespace
} // namespace kl
