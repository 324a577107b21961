#pragma once

#include <QString>
#include <QXmlStreamReader>

namespace kl {

// A QXmlStreamReader over a whole part's text that can also hand back an
// element verbatim, for the parts of a package that are kept as they are.
class XmlScanner {
public:
    explicit XmlScanner(const QString& text) : m_text(text), m_reader(m_text) {}

    QXmlStreamReader& reader() { return m_reader; }
    // Moves to the next child of the current element; false at its end.
    bool nextChild() { return m_reader.readNextStartElement(); }
    QStringView name() const { return m_reader.name(); }
    QString attribute(QStringView name) const
    {
        return m_reader.attributes().value(name.toString()).toString();
    }
    // The current element's text (after nextChild()), ending on its end tag.
    QString text() { return m_reader.readElementText(QXmlStreamReader::IncludeChildElements); }
    // The current element as it stands in the file, ending on its end tag.
    QString raw();
    void skip() { m_reader.skipCurrentElement(); }
    // The current (root) element's namespace declarations and attributes,
    // written as attributes again.
    QString rootAttributes() const;
    bool failed() const { return m_reader.hasError(); }

private:
    QString m_text;
    QXmlStreamReader m_reader;
};

// ' name="value"', escaped, for an attribute that is kept as read.
QString attributeXml(const QXmlStreamAttribute& attribute);
// Text escaping for the parts the writer makes.
QString xmlEscaped(QStringView text);
// _xHHHH_ escapes of the format, resolved.
QString decodedOoxmlText(const QString& text);

} // namespace kl
