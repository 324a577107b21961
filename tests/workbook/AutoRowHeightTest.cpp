/*
 * Tests how a row's height follows the fonts and line breaks of its cells, and when it must not.
 * Cells are filled through Worksheet, and rowHeight() is compared with multiples of
 * lineHeightPoints(), where 0 stands for the default height. Further tests move and copy rows,
 * compare single line heights with fixed points, and take a sheet through a saved file and back. A
 * height set by hand wins over the cells throughout.
 */
#include "workbook/AutoRowHeight.h"
#include "workbook/Workbook.h"
#include "workbook/ZipArchive.h"

#include <QFontInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace kl {
namespace {

CellRange range(const char* address)
{
    return CellRange::parse(QString::fromLatin1(address));
}

FontStyle font(double size, bool bold = false)
{
    FontStyle f;
    f.size = size;
    f.bold = bold;
    return f;
}

// Writes straight into the sheet's data, with customHeight set. That flag is what separates a
// fixed height from one derived from the cells.
void setHandHeight(Worksheet& sheet, int row, double points)
{
    Row& r = sheetData(sheet).rows[row];
    r.customHeight = true;
    r.height = points;
}

// One row to fill and the height it should get, given as a number of lines in the font that
// decides it.
struct RowCase {
    const char* what;
    std::function<void(Worksheet&)> fill; // fills row 2
    double lines;                         // of `font`; 0: the default height
    FontStyle font;
};

TEST(AutoRowHeightTest, ARowFollowsItsTallestCell)
{
    const RowCase cases[] = {
        {"one line", [](Worksheet& s) { s.setValue(2, 1, QStringLiteral("Käufer")); }, 0, font(11)},
        {"three lines",
         [](Worksheet& s) {
             s.setValue(2, 12, QStringLiteral("Käufer\nAZ-2026-0005\nAZ-2026-0007"));
         },
         3, font(11)},
        {"the tallest of several cells",
         [](Worksheet& s) {
             // The four lines in B2 decide the row; the two lines in A2 and the number in C2 stay
             // below them.
             s.setValue(2, 1, QStringLiteral("a\nb"));
             s.setValue(2, 2, QStringLiteral("a\nb\nc\nd"));
             s.setValue(2, 3, 1.5);
         },
         4, font(11)},
        {"size 14 bold",
         [](Worksheet& s) {
             s.setValue(2, 1, QStringLiteral("Kontrollliste"));
             // Here the font changes after the value is set, in the next case before it. Both
             // orders must lead to a height that fits the font.
             s.setFontSize(range("A2"), 14);
             s.setFontBold(range("A2"), true);
         },
         1, font(14, true)},
        {"size 14 bold on two lines",
         [](Worksheet& s) {
             s.setFontSize(range("A2:C2"), 14);
             s.setFontBold(range("A2:C2"), true);
             s.setValue(2, 2, QStringLiteral("Käufer\nAZ"));
         },
         2, font(14, true)},
        {"a later value with fewer lines",
         [](Worksheet& s) {
             // Heights must shrink as well as grow, so a later value replaces the three lines
             // instead of adding to a maximum.
             s.setValue(2, 1, QStringLiteral("a\nb\nc"));
             s.setValue(2, 1, QStringLiteral("a\nb"));
         },
         2, font(11)},
        {"a later value on one line",
         [](Worksheet& s) {
             s.setValue(2, 1, QStringLiteral("a\nb\nc"));
             s.setValue(2, 1, QStringLiteral("a"));
         },
         0, font(11)},
        {"an emptied cell",
         [](Worksheet& s) {
             s.setValue(2, 1, QStringLiteral("a\nb\nc"));
             // An invalid QVariant empties the cell, and the row falls back to the default height.
             s.setValue(2, 1, QVariant());
         },
         0, font(11)},
        {"a smaller font later",
         [](Worksheet& s) {
             s.setValue(2, 1, QStringLiteral("a\nb"));
             // The row has to come down again from size 20: two lines of size 8 decide, not the
             // largest font it ever had.
             s.setFontSize(range("A2"), 20);
             s.setFontSize(range("A2"), 8);
         },
         2, font(8)},
        {"a merged cell's lines take no part",
         [](Worksheet& s) {
             // The merge comes after the value, so the height already gained from three lines must
             // be given back.
             s.setValue(2, 1, QStringLiteral("a\nb\nc"));
             s.merge(range("A2:C2"));
         },
         0, font(11)},
        {"a merged name row in size 14 bold counts one line of its font",
         [](Worksheet& s) {
             s.merge(range("A2:I2"));
             s.setFontBold(range("A2:I2"), true);
             s.setFontSize(range("A2:I2"), 14);
             s.setValue(2, 1, QStringLiteral("Gemeinde Tannau"));
         },
         1, font(14, true)},
        {"a merge over two rows takes no part",
         [](Worksheet& s) {
             // Unlike the merge within one row above, this one contributes nothing, not even a
             // line of its size 20 font.
             s.merge(range("A2:C3"));
             s.setFontSize(range("A2:C3"), 20);
             s.setValue(2, 1, QStringLiteral("a"));
         },
         0, font(11)},
    };
    for (const RowCase& c : cases) {
        Worksheet sheet(QStringLiteral("S"));
        c.fill(sheet);
        const double expected = c.lines * lineHeightPoints(c.font);
        // Heights up to 15 points count as the default and are reported as 0. With a line height
        // of 15 for size 11, three lines give 45; with 18.75 for size 14 bold, even a single line
        // exceeds the default.
        EXPECT_DOUBLE_EQ(sheet.rowHeight(2), expected > 15 ? expected : 0) << c.what;
        // Row 3 stays at the default in each case, also where the merge reaches into it.
        EXPECT_EQ(sheet.rowHeight(3), 0) << c.what;
    }
}

TEST(AutoRowHeightTest, HandSetHeightsStayAndRowsCarryTheirHeights)
{
    const double threeLines = 3 * lineHeightPoints(font(11));
    Worksheet sheet(QStringLiteral("Kontrollliste"));
    setHandHeight(sheet, 3, 27);
    // Five lines would need far more than 27 points, but the height set by hand stays.
    sheet.setValue(3, 1, QStringLiteral("a\nb\nc\nd\ne"));
    sheet.setValue(5, 1, QStringLiteral("a\nb\nc"));
    sheet.setValue(6, 1, QStringLiteral("x"));
    EXPECT_EQ(sheet.rowHeight(3), 27);

    // Both arguments are row numbers, first and last, so one row goes: 3 becomes 2, 5 becomes 4
    // and 6 becomes 5, each with its height.
    sheet.deleteRows(2, 2);
    EXPECT_EQ(sheet.rowHeight(2), 27);
    EXPECT_DOUBLE_EQ(sheet.rowHeight(4), threeLines);
    EXPECT_EQ(sheet.rowHeight(5), 0);

    setHandHeight(sheet, 11, 40);
    // Rows 2 to 4 land on 10 to 12. Row 11 had a height set by hand, which the copy must clear.
    sheet.copyRows(2, 4, 10);
    EXPECT_EQ(sheet.rowHeight(10), 27);
    EXPECT_EQ(sheet.rowHeight(11), 0); // the blank row 3 came over the hand-set one
    EXPECT_DOUBLE_EQ(sheet.rowHeight(12), threeLines);
    // A copied row then follows its own values.
    sheet.setValue(12, 1, QStringLiteral("a"));
    EXPECT_EQ(sheet.rowHeight(12), 0);
    // The source row keeps its three lines, so the copy shares no state with it.
    EXPECT_DOUBLE_EQ(sheet.rowHeight(4), threeLines);
}

// Heights as the spreadsheet gives them; they need the metric-compatible
// faces the fontconfig aliases map Calibri and Arial to.
TEST(AutoRowHeightTest, LineHeightsOfTheDefaultFonts)
{
    // QFontInfo tells which family is really used, not the one asked for. With other faces the
    // expected points would not hold, so the test is skipped rather than failed.
    const QString calibri = QFontInfo(QFont(QStringLiteral("Calibri"))).family();
    const QString arial = QFontInfo(QFont(QStringLiteral("Arial"))).family();
    if ((calibri != u"Calibri" && calibri != u"Carlito") ||
        (arial != u"Arial" && arial != u"Liberation Sans"))
        GTEST_SKIP() << "Calibri resolves to " << calibri.toStdString() << ", Arial to "
                     << arial.toStdString()
                     << "; install fonts-crosextra-carlito and fonts-liberation2";
    FontStyle arial10 = font(10);
    arial10.name = QStringLiteral("Arial");
    // The points are multiples of 0.75, one pixel at 96 dpi: 15 is 20 pixels, 18.75 is 25 and
    // 12.75 is 17.
    const std::pair<FontStyle, double> cases[] = {
        {font(11), 15},   {font(14, true), 18.75}, {font(10), 12.75},
        {font(8), 11.25}, {arial10, 12.75},
    };
    for (const auto& [f, points] : cases)
        EXPECT_DOUBLE_EQ(lineHeightPoints(f), points) << f.name.toStdString() << ' ' << f.size;
}

TEST(AutoRowHeightTest, WrittenAsTheSpreadsheetWritesThem)
{
    auto workbook = Workbook::createEmpty({QStringLiteral("Blatt1")});
    Worksheet& sheet = workbook->activeSheet();
    sheet.setValue(1, 1, QStringLiteral("eine Zeile"));
    sheet.setValue(2, 1, QStringLiteral("a\nb\nc"));
    setHandHeight(sheet, 3, 33);
    sheet.setValue(3, 1, QStringLiteral("a\nb\nc"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Hoehen.xlsx"));
    workbook->save(file);
    const QString xml = QString::fromUtf8(ZipReader(file, QStringLiteral("unlesbar"))
                                              .read(QStringLiteral("xl/worksheets/sheet1.xml")));
    // The second group takes whatever follows the row number, so an unexpected attribute on a row
    // fails the comparison too.
    const QRegularExpression rowTag(QStringLiteral("<row r=\"(\\d+)\"([^>]*)>"));
    QStringList rows;
    for (const auto& m : rowTag.globalMatch(xml))
        rows << m.captured(1) + m.captured(2);
    // Row 1 has the default height and gets no ht. Row 2 has ht without customHeight, and row 3
    // has both because its height was set by hand.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1"),
                                 QStringLiteral("2 ht=\"%1\"").arg(sheet.rowHeight(2)),
                                 QStringLiteral("3 ht=\"33\" customHeight=\"1\"")}));

    auto reread = Workbook::fromTemplate(file);
    EXPECT_DOUBLE_EQ(reread->activeSheet().rowHeight(2), sheet.rowHeight(2));
    EXPECT_EQ(reread->activeSheet().rowHeight(3), 33);
    // A height read without customHeight is the cells' again, not fixed.
    reread->activeSheet().setValue(2, 1, QStringLiteral("a"));
    EXPECT_EQ(reread->activeSheet().rowHeight(2), 0);
}

} // namespace
} // namespace kl
