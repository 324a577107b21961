#pragma once

#include <QString>
#include <functional>
#include <string>

namespace kl {

// Takes the written bytes piece by piece; throws when it cannot.
using ByteSink = std::function<void(const char* data, size_t size)>;

// A fast UTF-8 XML text writer into a sink, in chunks: a sheet's XML never
// stands in memory as a whole. Texts are escaped for XML; characters that XML
// cannot carry are written as the format's _xHHHH_ escapes.
class XmlOut {
public:
    explicit XmlOut(ByteSink sink) : m_sink(std::move(sink)) { m_buffer.reserve(kChunk + 4096); }
    XmlOut(const XmlOut&) = delete;
    XmlOut& operator=(const XmlOut&) = delete;

    XmlOut& raw(const char* text)
    {
        m_buffer += text;
        return maybeFlush();
    }
    XmlOut& raw(const std::string& text)
    {
        m_buffer += text;
        return maybeFlush();
    }
    XmlOut& raw(const QString& text); // UTF-8, no escaping
    XmlOut& text(QStringView text);   // escaped
    XmlOut& number(double value);
    XmlOut& integer(long long value);
    // Hands the rest to the sink; call once at the end.
    void flush();

private:
    static constexpr size_t kChunk = 64 * 1024;
    XmlOut& maybeFlush()
    {
        if (m_buffer.size() >= kChunk)
            flush();
        return *this;
    }

    ByteSink m_sink;
    std::string m_buffer;
};

// The same escaping into a string, for the small parts.
std::string escapedUtf8(QStringView text);

} // namespace kl
