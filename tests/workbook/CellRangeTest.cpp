/*
 * Tests the translation between cell addresses and numbers in both directions. Addresses are
 * parsed into ranges and written back in normal form, bad ones must throw an error that quotes
 * them, and column names are converted to numbers and back.
 */
#include "workbook/CellRange.h"
#include "workbook/WorkbookError.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// The range lists first row, first column, last row and last column, so "C20:E20" is {20, 3, 20,
// 5}.
struct AddressCase {
    const char* text;
    CellRange range;
    const char* address;
};

TEST(CellRangeTest, ParsesTheAddressesTheWritersBuild)
{
    const AddressCase cases[] = {
        {"A14:R800", {14, 1, 800, 18}, "A14:R800"},
        {"C20:E20", {20, 3, 20, 5}, "C20:E20"},
        {"t1", {1, 20, 1, 20}, "T1"},
        {"$A$1:$T$50", {1, 1, 50, 20}, "A1:T50"},
        {"7:8", {7, 1, 8, 16384}, "7:8"},
        {"A:C", {1, 1, 1048576, 3}, "A:C"},
        {"B5:A1", {1, 1, 5, 2}, "A1:B5"},
        {"XFD1048576", {1048576, 16384, 1048576, 16384}, "XFD1048576"},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.text);
        const CellRange range = CellRange::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(range, c.range);
        EXPECT_EQ(range.address(), QString::fromLatin1(c.address));
    }
}

TEST(CellRangeTest, RejectsBadAddressesNamingThem)
{
    // XFE and row 1048577 lie just past the last column and row of a sheet; the rest are
    // incomplete or malformed.
    for (const char* text :
         {"A0", "", "A", "14", "1A", "XFE1", "A1048577", "A1:", "A1:B", "A-1", "Ä1", "A1:B2:C3"}) {
        SCOPED_TRACE(text);
        try {
            CellRange::parse(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const WorkbookError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(text))) << e.what();
        }
    }
}

TEST(CellRangeTest, ColumnNamesBothWays)
{
    // Letters count in base 26 without a zero: ZZ is 26 * 26 + 26 = 702, so AAA is 703.
    const std::pair<int, const char*> cases[] = {
        {1, "A"}, {20, "T"}, {26, "Z"}, {27, "AA"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"}};
    for (const auto& [number, name] : cases) {
        EXPECT_EQ(columnName(number), QString::fromLatin1(name));
        EXPECT_EQ(columnNumber(QString::fromLatin1(name)), number);
    }
    // Text that is no column name yields 0, whereas a number out of range throws.
    EXPECT_EQ(columnNumber(QStringLiteral("a1")), 0);
    EXPECT_THROW(columnName(0), WorkbookError);
    EXPECT_THROW(columnName(16385), WorkbookError);
}

} // namespace
} // namespace kl
