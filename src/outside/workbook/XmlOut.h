#pragma once

#include <QString>
#include <cstdio>
#include <string>

namespace kl {

// A fast UTF-8 XML text writer into a file, in chunks: a sheet's XML never
// stands in memory as a whole. Texts are escaped for XML; characters that XML
// cannot carry are written as the format's _xHHHH_ escapes.
class XmlOut {
public:
    explicit XmlOut(std::FILE* file) : m_file(file) { m_buffer.reserve(kChunk + 4096); }
    ~XmlOut() { flush(); }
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
    bool flush();
    bool failed() const { return m_failed; }

private:
    static constexpr size_t kChunk = 1 << 20;
    XmlOut& maybeFlush()
    {
        if (m_buffer.size() >= kChunk)
            flush();
        return *this;
    }

    std::FILE* m_file;
    std::string m_buffer;
    bool m_failed = false;
};

// The same escaping into a string, for the small parts.
std::string escapedUtf8(QStringView text);

} // namespace kl
