/*
 * Pins down how a location's six levels become one text and how a report sheet is emptied before
 * it is filled again. The first test runs a table of level sets through locationCutCount and
 * locationText; the second fills rows by hand and lets clearBody remove them. No database is
 * involved.
 */
#include "reports/NutzungsnachweisSheet.h"
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

using nutzungsnachweis::LocationLevels;

struct LocationCase {
    LocationLevels levels;
    int cutCount;
    const char* text;
};

TEST(NutzungsnachweisSheet, LocationTextCutsAtTheFirstEmptyLevel)
{
    // The cut count is in characters, taken from the right end of the six levels joined by '/',
    // and depends on the first empty level alone. A, B, empty, D, empty, empty joins to
    // "A/B//D//"; 4 characters less leave "A/B/", so D is lost and a trailing slash stays.
    const LocationCase cases[] = {
        {{"A", "B", "", "", "", ""}, 4, "A/B"},
        {{"A", "B", "C", "D", "E", "F"}, 0, "A/B/C/D/E/F"},
        {{"A", "B", "C", "D", "E", ""}, 1, "A/B/C/D/E"},
        {{"", "", "", "", "", ""}, 5, ""},
        {{"", "B", "", "", "", ""}, 5, "/"},
        {{"A", "B", "", "D", "", ""}, 4, "A/B/"},
        {{"A", "", "C", "", "", ""}, 5, "A/"},
        {{"Ab", "Cd", "Ef", "Gh", "", "Kl"}, 2, "Ab/Cd/Ef/Gh//"},
        {{"A", "B", "C", "", "E", "F"}, 3, "A/B/C//"},
    };
    for (const LocationCase& c : cases) {
        const QString joined = QStringList(c.levels.begin(), c.levels.end()).join('/');
        EXPECT_EQ(nutzungsnachweis::locationCutCount(c.levels), c.cutCount) << joined.toStdString();
        EXPECT_EQ(nutzungsnachweis::locationText(c.levels), QString(c.text))
            << joined.toStdString();
    }
}

// An earlier run may have left a longer body than row 800; nothing of it may
// stay, while the template's head above row 14 does.
TEST(NutzungsnachweisSheet, ClearingRemovesTheWholeOldBody)
{
    auto workbook = Workbook::createEmpty({"NutzungsnachweisWO"});
    Worksheet& sheet = workbook->activeSheet();
    sheet.setValue(13, 1, "Waldort");
    sheet.setValue(14, 1, "alt");
    sheet.setValue(800, 2, 1.0);
    sheet.setFormula(950, 6, "=SUM(F14:F949)");
    sheet.setBorderLineStyle(CellRange{14, 1, 950, 6}, xl::xlEdgeLeft, xl::xlContinuous);

    nutzungsnachweis::clearBody(sheet);

    EXPECT_EQ(sheet.lastUsedRow(), 13);
    EXPECT_EQ(sheet.value(13, 1), QVariant("Waldort"));
    EXPECT_EQ(sheet.border(14, 1, xl::xlEdgeLeft).lineStyle, xl::xlNone);
}

} // namespace
} // namespace kl
