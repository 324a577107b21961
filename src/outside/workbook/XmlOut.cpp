/*
 * Encodes UTF-16 text as escaped UTF-8 and hands it to a sink in chunks. The writing methods
 * append to one buffer and then let maybeFlush() pass it on once it has reached the chunk size.
 * What remains below that size reaches the sink only through a final flush(). Both XmlOut::text()
 * and escapedUtf8() go through appendEscaped(), so streamed and small parts are escaped alike.
 */
#include "outside/workbook/XmlOut.h"

#include <charconv>
#include <cmath>

namespace kl {

namespace {

// The characters XML 1.0 allows. Surrogates, U+FFFE, U+FFFF and control characters other than tab,
// line feed and carriage return fall outside.
bool isXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Expects a code point, not half of a surrogate pair. U+20AC takes the three-byte branch and gives
// E2 82 AC.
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

// Four upper-case hex digits for one UTF-16 unit: 0x0D becomes _x000D_.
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
            // Control characters end here; tab and line feed are allowed and pass through.
            if (!isXmlChar(u)) {
                appendHexEscape(out, u);
                continue;
            }
            out += static_cast<char>(u);
            continue;
        }
        // A valid pair is joined into one code point, and the extra step skips its low half.
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(u, text[i + 1].unicode()));
            ++i;
            continue;
        }
        // A surrogate without its partner has no UTF-8 form, so it is escaped like U+FFFE and
        // U+FFFF.
        if (QChar::isSurrogate(u) || !isXmlChar(u)) {
            appendHexEscape(out, u);
            continue;
        }
        appendUtf8(out, u);
    }
}

} // namespace

std::string escapedUtf8(QStringView text)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    appendEscaped(out, text);
    return out;
}

XmlOut& XmlOut::raw(const QString& text)
{
    m_buffer += text.toStdString();
    return maybeFlush();
}

// Each call is escaped on its own. A surrogate pair or an escape-like text split over two calls
// would not be recognised.
XmlOut& XmlOut::text(QStringView text)
{
    appendEscaped(m_buffer, text);
    return maybeFlush();
}

XmlOut& XmlOut::number(double value)
{
    // The shortest digits that read back as the same double, with a point whatever the locale.
    // They fit the 32 bytes, so the result's error code is not examined.
    char digits[32];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_buffer.append(digits, result.ptr);
    return maybeFlush();
}

XmlOut& XmlOut::integer(long long value)
{
    // The longest 64-bit value takes 20 characters with its sign.
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_buffer.append(digits, result.ptr);
    return maybeFlush();
}

void XmlOut::flush()
{
    // The sink is not called for an empty buffer. If it throws, the buffer keeps its content.
    if (!m_buffer.empty())
        m_sink(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

} // namespace kl
