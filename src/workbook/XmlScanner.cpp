/*
 * Copies elements and root attributes out of a part as text, and converts between plain text and
 * its escaped forms. raw() cuts from m_text by the reader's offsets, while rootAttributes() builds
 * the attributes anew and escapes their values again, since the reader has resolved the entities.
 * Both work from the reader's current start tag, so they must be called before it moves on.
 */
#include "workbook/XmlScanner.h"

#include <QRegularExpression>

namespace kl {

QString XmlScanner::raw()
{
    // The reader has read past the "<" of the start tag; attribute values
    // cannot hold a "<", so the last one before here begins the tag.
    const qsizetype start = m_text.lastIndexOf(u'<', m_reader.characterOffset() - 1);
    // `start` has to be found first, because this moves the offset past the end tag: for a in
    // "<r><a>1</a></r>" the copy runs from 3 to 11.
    m_reader.skipCurrentElement();
    if (start < 0)
        return {};
    return m_text.mid(start, m_reader.characterOffset() - start);
}

QString XmlScanner::rootAttributes() const
{
    QString out;
    for (const QXmlStreamNamespaceDeclaration& ns : m_reader.namespaceDeclarations()) {
        out += QStringLiteral(" xmlns");
        if (!ns.prefix().isEmpty())
            out += u':' + ns.prefix().toString();
        out += QStringLiteral("=\"") + xmlEscaped(ns.namespaceUri()) + u'"';
    }
    for (const QXmlStreamAttribute& a : m_reader.attributes())
        out += attributeXml(a);
    return out;
}

QString attributeXml(const QXmlStreamAttribute& a)
{
    return u' ' + a.qualifiedName().toString() + QStringLiteral("=\"") + xmlEscaped(a.value()) +
           u'"';
}

QString xmlEscaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QLatin1String("&amp;");
            break;
        case u'<':
            out += QLatin1String("&lt;");
            break;
        case u'>':
            out += QLatin1String("&gt;");
            break;
        case u'"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString decodedOoxmlText(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    auto it = escape.globalMatch(text);
    // Resolved text is not searched again: in "_x005F_x0041_" the match takes "_x005F_" and the
    // search goes on at "x0041_", which gives "_x0041_" and not "A".
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace kl
