#include "workbook/XmlOut.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>

namespace kl {

namespace {

bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void appendHexEscape(std::string& out, char16_t c)
{
    static const char digits[] = "0123456789ABCDEF";
    out += "_x";
    out += digits[(c >> 12) & 0xF];
    out += digits[(c >> 8) & 0xF];
    out += digits[(c >> 4) & 0xF];
    out += digits[c & 0xF];
    out += '_';
}

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

void appendEscaped(std::string& out, QStringView text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            switch (u) {
            case u'&':
                out += "&amp;";
                continue;
            case u'<':
                out += "&lt;";
                continue;
            case u'>':
                out += "&gt;";
                continue;
            case u'"':
                out += "&quot;";
                continue;
            case u'\r':
                // A bare carriage return would read back as a line feed.
                appendHexEscape(out, u);
                continue;
            case u'_':
                // A text that looks like an escape is escaped itself, so that
                // it reads back as written.
                if (i + 6 < n && text[i + 1] == u'x' && isHex(text[i + 2]) && isHex(text[i + 3]) &&
                    isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == u'_') {
                    out += "_x005F_";
                    continue;
                }
                break;
            default:
                break;
            }
            if (!isXmlChar(u)) {
                appendHexEscape(out, u);
                continue;
            }
            out += static_cast<char>(u);
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || !isXmlChar(u)) {
            appendHexEscape(out, u);
            continue;
        }
        appendUtf8(out, u);
    }
}

// Two digits at a time, from the table of all pairs.
constexpr auto kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The decimal digits of `value`, ending just before `end`; returns where they
// begin. The caller leaves room for 20.
char* digitsBefore(char* end, uint64_t value)
{
    while (value >= 100) {
        end -= 2;
        std::memcpy(end, &kDigitPairs[static_cast<size_t>(value % 100 * 2)], 2);
        value /= 100;
    }
    if (value >= 10) {
        end -= 2;
        std::memcpy(end, &kDigitPairs[static_cast<size_t>(value * 2)], 2);
    } else {
        *--end = static_cast<char>('0' + value);
    }
    return end;
}

// Values in reports are mostly short decimals, volumes to three places and
// sums to two. Such a value is written as an integer with a decimal point,
// far cheaper than the general shortest search, and only when that text reads
// back as the same double: the integer and the power of ten are exact, and
// their quotient is rounded as a reader rounds the text. Returns the end of
// the text, or nullptr for a value to be left to the general search.
char* shortDecimal(char* out, double value)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    const double magnitude = std::fabs(value);
    // Negative zero keeps its sign through the general search.
    if (!(magnitude < 1e15) || (magnitude == 0 && std::signbit(value)))
        return nullptr;
    for (size_t places = 0; places < std::size(kPowers); ++places) {
        const double scaled = magnitude * kPowers[places];
        if (!(scaled < kExactIntegers))
            return nullptr;
        // Only a candidate: a rounding off by one fails the test below.
        const auto whole =
            static_cast<uint64_t>(scaled + 0.5); // NOLINT(bugprone-incorrect-roundings)
        if (static_cast<double>(whole) / kPowers[places] != magnitude)
            continue;
        char digits[24];
        char* const end = digits + sizeof digits;
        const char* begin = digitsBefore(end, whole);
        auto count = static_cast<size_t>(end - begin);
        if (value < 0)
            *out++ = '-';
        if (places == 0) {
            std::memcpy(out, begin, count);
            return out + count;
        }
        if (count <= places) {
            *out++ = '0';
            *out++ = '.';
            std::memset(out, '0', places - count);
            out += places - count;
            std::memcpy(out, begin, count);
            return out + count;
        }
        std::memcpy(out, begin, count - places);
        out += count - places;
        *out++ = '.';
        std::memcpy(out, end - places, places);
        return out + places;
    }
    return nullptr;
}

} // namespace

std::string escapedUtf8(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    appendEscaped(out, text);
    return out;
}

XmlOut::XmlOut(ByteSink sink)
    : m_sink(std::move(sink)), m_buffer(new char[kChunk]), m_capacity(kChunk),
      m_end(m_buffer.get()), m_limit(m_buffer.get() + kChunk)
{
}

XmlOut& XmlOut::raw(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return raw(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

XmlOut& XmlOut::text(QStringView text)
{
    m_scratch.clear();
    appendEscaped(m_scratch, text);
    return raw(m_scratch);
}

XmlOut& XmlOut::number(double value)
{
    constexpr size_t kLongest = 32;
    char* at = room(kLongest);
    if (char* end = shortDecimal(at, value)) {
        m_end = end;
        return *this;
    }
    m_end = std::to_chars(at, at + kLongest, value).ptr;
    return *this;
}

XmlOut& XmlOut::integer(long long value)
{
    char* at = room(21);
    uint64_t magnitude = static_cast<uint64_t>(value);
    if (value < 0) {
        *at++ = '-';
        magnitude = 0 - magnitude;
    }
    char digits[20];
    const char* begin = digitsBefore(digits + sizeof digits, magnitude);
    const auto count = static_cast<size_t>(digits + sizeof digits - begin);
    std::memcpy(at, begin, count);
    m_end = at + count;
    return *this;
}

void XmlOut::makeRoom(size_t size)
{
    flush();
    if (size > m_capacity) {
        m_buffer.reset(new char[size]);
        m_capacity = size;
        m_end = m_buffer.get();
        m_limit = m_end + size;
    }
}

void XmlOut::flush()
{
    const auto size = static_cast<size_t>(m_end - m_buffer.get());
    if (size)
        m_sink(m_buffer.get(), size);
    m_end = m_buffer.get();
}

std::string attr(const char* name, const QString& value)
{
    return std::string(" ") + name + "=\"" + escapedUtf8(value) + "\"";
}

} // namespace kl
