/*
 * Pins the texts that a report builds from its chosen list numbers, one for the SQL set and one
 * for the heading, and the text of the print date.
 */
#include "reports/ListSet.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

TEST(ListSet, QuotedJoinedTextAndHeading)
{
    const struct {
        QStringList lists;
        const char* listSet;
        // Each heading equals its quoted text with the apostrophes taken out and a blank put after
        // each comma, so 1,5 reads 1, 5.
        const char* heading;
    } cases[] = {
        {{}, "", ""},
        {{"101"}, "'101'", "101"},
        {{"101", "102"}, "'101','102'", "101, 102"},
        // Taken unchanged: not trimmed, a list shown twice occurs twice.
        {{" 7 ", "7", "7"}, "' 7 ','7','7'", " 7 , 7, 7"},
        {{"O'Brien", "1,5"}, "'O'Brien','1,5'", "OBrien, 1, 5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(listSetText(c.lists), QString::fromUtf8(c.listSet)) << c.listSet;
        EXPECT_EQ(listNumbersForHeading(c.lists), QString::fromUtf8(c.heading)) << c.listSet;
    }
}

TEST(ListSet, PrintDateHasTwoDigitDayAndMonth)
{
    EXPECT_EQ(printDateText(QDate(2026, 3, 5)), QStringLiteral("Druckdatum: 05.03.2026"));
    EXPECT_EQ(printDateText(QDate(2026, 12, 22)), QStringLiteral("Druckdatum: 22.12.2026"));
}

} // namespace
} // namespace kl
