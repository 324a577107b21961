#include "workbook/XmlOut.h"

#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>

namespace kl {
namespace {

// Everything one writer handed to its sink, and how many pieces it came in.
struct Written {
    std::string bytes;
    int pieces = 0;
};

template <typename Fill> Written writeAll(Fill fill)
{
    Written written;
    XmlOut out([&written](const char* data, size_t size) {
        written.bytes.append(data, size);
        ++written.pieces;
    });
    fill(out);
    out.flush();
    return written;
}

std::string numberText(double value)
{
    return writeAll([value](XmlOut& out) { out.number(value); }).bytes;
}

TEST(XmlOutTest, NumbersAsTheSpreadsheetReadsThem)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "-0"},
        {7, "7"},
        {-42, "-42"},
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {12.345, "12.345"},
        {0.1, "0.1"},
        {0.001, "0.001"},
        {0.000125, "0.000125"},
        {8.43, "8.43"},
        {1000000, "1000000"},
        {123456789012.5, "123456789012.5"},
        {999999999999999, "999999999999999"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"},
        {1e-7, "1e-07"},
        {1e20, "1e+20"},
        {9007199254740993.0, "9007199254740992"},
        {-1.7976931348623157e308, "-1.7976931348623157e+308"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(numberText(value), text) << value;
}

// Whatever the value, the text reads back as the very same double.
TEST(XmlOutTest, EveryNumberReadsBackExactly)
{
    std::mt19937_64 random(20261222);
    std::uniform_int_distribution<int> places(0, 8);
    std::uniform_int_distribution<long long> whole(-10'000'000'000LL, 10'000'000'000LL);
    std::vector<double> values;
    for (int i = 0; i < 200'000; ++i) {
        // Short decimals, as reports hold them, and just beside them.
        const double decimal = static_cast<double>(whole(random)) / std::pow(10, places(random));
        values.push_back(decimal);
        values.push_back(std::nextafter(decimal, 1e300));
        // Any finite double at all.
        uint64_t bits = random();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
    }
    for (const double value : values) {
        const std::string text = numberText(value);
        double back = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << text;
        ASSERT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value)) << text;
    }
}

// Many small writes and a few longer than a chunk join up in order; full
// chunks go to the sink as they fill, not all at the end.
TEST(XmlOutTest, PiecesJoinInOrderWhateverTheirSize)
{
    const std::string big(200'000, 'x');
    std::string expected;
    const Written written = writeAll([&](XmlOut& out) {
        for (long long i = -50'000; i < 50'000; ++i) {
            out.raw("<v>").integer(i * 7919).raw("</v>");
            expected += "<v>" + std::to_string(i * 7919) + "</v>";
            if (i % 25'000 == 0) {
                out.raw(big);
                expected += big;
            }
        }
        out.integer(LLONG_MIN).integer(LLONG_MAX);
        expected += std::to_string(LLONG_MIN) + std::to_string(LLONG_MAX);
        out.text(u"a<b & \"c\"\r_x0041_ äé€😀");
        expected += "a&lt;b &amp; &quot;c&quot;_x000D__x005F_x0041_ äé€😀";
    });
    EXPECT_EQ(written.bytes, expected);
    EXPECT_GT(written.pieces, 10);
}

} // namespace
} // namespace kl
