/*
 * Pins how a lot key turns into a number: blanks, tabs and line ends are skipped, the numeric
 * start counts, and a key without one gives 0.
 */
#include "reports/LotKey.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

TEST(LotKey, ReadsTheNumberAtTheStartOfTheKey)
{
    // &O19 gives 1 because 9 is no octal digit, and 1e999, beyond the range of a double, gives 0.
    const struct {
        const char* key;
        double value;
    } cases[] = {
        {"7", 7},           {"12a", 12},    {"a12", 0}, {"<leer>", 0},   {"", 0},
        {" 1 2\t3\n", 123}, {"-12", -12},   {"+5", 5},  {"- 4.5", -4.5}, {"3.25", 3.25},
        {".5", 0.5},        {"1.2.3", 1.2}, {"1,5", 1}, {"2E3", 2000},   {"2d2", 200},
        {"1.5e-1x", 0.15},  {"4e", 4},      {"4e+", 4}, {"&H1F", 31},    {"&hff", 255},
        {"&O17", 15},       {"&O19", 1},    {"&HZ", 0}, {"&12", 0},      {"-", 0},
        {".", 0},           {"1e999", 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(lotKeyValue(QString::fromUtf8(c.key)), c.value) << c.key;
}

} // namespace
} // namespace kl
