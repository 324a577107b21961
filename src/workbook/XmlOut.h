#pragma once

#include <QString>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kl {

// Takes the written bytes piece by piece; throws when it cannot.
using ByteSink = std::function<void(const char* data, size_t size)>;

// A fast UTF-8 XML text writer into a sink, in chunks: a sheet's XML never
// stands in memory as a whole. Texts are escaped for XML; characters that XML
// cannot carry are written as the format's _xHHHH_ escapes.
class XmlOut {
public:
    explicit XmlOut(ByteSink sink);
    XmlOut(const XmlOut&) = delete;
    XmlOut& operator=(const XmlOut&) = delete;

    // A literal: its length is known when compiled.
    template <size_t N> XmlOut& raw(const char (&text)[N])
    {
        return raw(std::string_view(text, N - 1));
    }
    XmlOut& raw(std::string_view text)
    {
        char* at = room(text.size());
        std::memcpy(at, text.data(), text.size());
        m_end = at + text.size();
        return *this;
    }
    XmlOut& raw(const QString& text); // UTF-8, no escaping
    XmlOut& text(QStringView text);   // escaped
    // A text that reads back as the same double: a short decimal as it is
    // (1000000, 0.125), others as their shortest text.
    XmlOut& number(double value);
    XmlOut& integer(long long value);
    // Hands the rest to the sink; call once at the end.
    void flush();

private:
    static constexpr size_t kChunk = size_t{64} * 1024;
    // Space for `size` more bytes at the end, handing full chunks to the sink.
    char* room(size_t size)
    {
        if (static_cast<size_t>(m_limit - m_end) < size)
            makeRoom(size);
        return m_end;
    }
    void makeRoom(size_t size);

    ByteSink m_sink;
    std::unique_ptr<char[]> m_buffer;
    size_t m_capacity = 0;
    char* m_end = nullptr;
    char* m_limit = nullptr;
    std::string m_scratch; // escaped text on its way into the buffer
};

// The same escaping into a string, for the small parts.
std::string escapedUtf8(QStringView text);

// ` name="value"`, the value escaped.
std::string attr(const char* name, const QString& value);

} // namespace kl
