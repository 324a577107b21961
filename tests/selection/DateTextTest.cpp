#include "selection/DateText.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* text;
    int selStart;
    int selLength;
    char key;
    bool accepted;
};

TEST(OnlyDate, DecidesByTextCaretAndSelection)
{
    const KeyCase cases[] = {
        // typing 12.03.2008 at the end of an empty box
        {"", 0, 0, '1', true},
        {"1", 1, 0, '2', true},
        {"12", 2, 0, '.', true},
        {"12.", 3, 0, '0', true},
        {"12.0", 4, 0, '3', true},
        {"12.03", 5, 0, '.', true},
        {"12.03.", 6, 0, '2', true},
        {"12.03.200", 9, 0, '8', true},
        {"12.03.2008", 10, 0, '9', false}, // the year is full
        {"12.03.2008", 6, 4, '9', true},   // unless its digits are selected
        {"12.03.2008", 0, 0, '9', true}, // the full year only guards the caret behind the last dot
        // dot
        {"", 0, 0, '.', false},
        {"123456", 6, 0, '.', false}, // caret beyond position 5
        {"12345", 5, 0, '.', true},
        {"1.2", 2, 0, '.', false},  // directly after the dot
        {"1.2", 0, 0, '.', false},  // s = 0
        {"12.3", 2, 0, '.', false}, // directly before the dot
        {"12.3", 4, 0, '.', true},
        {"1.2.3", 3, 0, '.', false}, // a third dot
        {"1.2.3", 1, 1, '.', false},
        // digits without a dot
        {"12", 2, 0, '3', false},
        {"12", 0, 2, '3', true},
        {"12", 1, 0, '3', false},
        {"123", 3, 0, '4', true},
        // digits with one dot
        {"12.03", 5, 0, '1', false},
        {"12.03", 3, 0, '1', false}, // caret directly after the dot, month full
        {"12.03", 2, 0, '1', true},  // caret directly before the dot
        {"12.03", 1, 0, '1', true},  // caret in the day
        {"12.03", 3, 1, '1', true},
        {"12.0", 4, 0, '1', true},
        // digits with two dots
        {"1.2.2008", 4, 0, '1', false},
        {"1.2.2008", 3, 0, '1', true}, // before the last dot
        {"1.2.200", 7, 0, '8', true},
        // refused keys
        {"", 0, 0, 'a', false},
        {"1", 1, 0, '/', false},
        {"1", 1, 0, '-', false},
        {"1", 1, 0, ' ', false},
        {"1", 1, 0, 3, false},  // copy
        {"1", 1, 0, 22, false}, // paste
        {"1", 1, 0, 24, false}, // cut
        {"1", 1, 0, 9, false},
        // always
        {"12.03.2008", 10, 0, 8, true},
        {"12.03.2008", 10, 0, 13, true},
    };
    for (const KeyCase& c : cases) {
        const int result =
            kl::OnlyDate(c.key, QString::fromLatin1(c.text), c.selStart, c.selLength);
        EXPECT_EQ(result, c.accepted ? c.key : 0) << '"' << c.text << "\" s=" << c.selStart
                                                  << " l=" << c.selLength << " key " << int(c.key);
    }
}

TEST(ReadDate, DayFirstWithTwoOrFourDigitYears)
{
    const std::pair<const char*, QDate> good[] = {
        {"1.3.2008", QDate(2008, 3, 1)},   {"01.03.2008", QDate(2008, 3, 1)},
        {"29.2.2008", QDate(2008, 2, 29)}, {"1.3.08", QDate(2008, 3, 1)},
        {"31.12.29", QDate(2029, 12, 31)}, {"1.1.30", QDate(1930, 1, 1)},
        {"5.6.99", QDate(1999, 6, 5)},     {"06.06.2079", QDate(2079, 6, 6)},
        {"1.1.1900", QDate(1900, 1, 1)}};
    for (const auto& [text, day] : good) {
        EXPECT_EQ(kl::readDate(QString::fromLatin1(text)), day) << text;
        EXPECT_EQ(kl::dateText(day).size(), 10);
    }
    EXPECT_EQ(kl::dateText(QDate(2008, 3, 1)), "01.03.2008");

    for (const char* text :
         {"29.2.2007", "31.4.2008", "0.1.2008", "1.13.2008", "1.3.200", "1.3.8", "1.3.", "1.3",
          "12032008", "1.3.2008.", "123.3.2008", "31.12.1899", "07.06.2079", "1.1.0001"})
        EXPECT_FALSE(kl::readDate(QString::fromLatin1(text))) << text;
}

} // namespace
