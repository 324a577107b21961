/*
 * Checks a document against XML's well-formedness rules in one forward pass and reports the first
 * fault as text. xmlWellFormednessFault() decodes the bytes and hands the text to a Checker, whose
 * document() goes through the prolog, the root element and what follows it. The parsing methods
 * share m_pos and leave it just behind what they have read. m_prefixes holds the namespace
 * prefixes in scope and grows and shrinks with the open elements. fail() throws from whatever
 * depth it is called at, and the message becomes the return value at the top.
 */
#include "workbook/XmlWellFormed.h"

#include <QSet>
#include <QStringDecoder>
#include <unordered_set>
#include <vector>

namespace kl {

namespace {

// NUL, the surrogates, U+FFFE and U+FFFF fall outside, as does the 0xFFFFFFFF that codePoint()
// gives for a lone surrogate.
bool isChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool isSpace(char32_t c)
{
    return c == 0x20 || c == 0x9 || c == 0xD || c == 0xA;
}

bool isNameStart(char32_t c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// Thrown by fail() and caught in xmlWellFormednessFault(), so no parsing method has to pass a
// failure on to its caller.
struct Fault {
    QString what;
};

class Checker {
public:
    explicit Checker(QStringView text) : m_text(text) {}

    void document()
    {
        if (peek() == 0xFEFF)
            ++m_pos;
        // A target that merely begins with xml, such as "<?xml-stylesheet", is an ordinary
        // instruction and is left to misc(). The declaration itself is accepted only here, at the
        // very start.
        if (startsWith(U"<?xml") && (m_pos + 5 >= size() || isSpace(at(m_pos + 5))))
            processingInstruction(true);
        misc();
        // misc() stops at the first thing it does not know, which has to be the root's start tag.
        // An end tag gets past this test, but name() then refuses its "/".
        if (!startsWith(U"<") || startsWith(U"<!") || startsWith(U"<?"))
            fail(QStringLiteral("kein Wurzelelement"));
        element();
        misc();
        if (m_pos < size())
            fail(QStringLiteral("Inhalt nach dem Wurzelelement"));
    }

private:
    struct Open {
        std::u32string name;
        int declaredPrefixes = 0; // how many entries of m_prefixes it added
    };

    qsizetype size() const { return m_text.size(); }
    // The UTF-16 unit at i: enough for the markup, which is ASCII.
    char32_t at(qsizetype i) const { return m_text.at(i).unicode(); }
    // The character at the position, a surrogate pair joined; a lone
    // surrogate gives a value that is no character.
    char32_t codePoint(qsizetype& length) const
    {
        const char16_t unit = m_text.at(m_pos).unicode();
        length = 1;
        if (QChar::isHighSurrogate(unit) && m_pos + 1 < size() &&
            QChar::isLowSurrogate(m_text.at(m_pos + 1).unicode())) {
            length = 2;
            return QChar::surrogateToUcs4(unit, m_text.at(m_pos + 1).unicode());
        }
        return QChar::isSurrogate(unit) ? 0xFFFFFFFF : unit;
    }
    char32_t peek() const { return m_pos < size() ? at(m_pos) : 0; }
    bool startsWith(std::u32string_view s) const
    {
        if (m_pos + static_cast<qsizetype>(s.size()) > size())
            return false;
        for (size_t i = 0; i < s.size(); ++i)
            if (at(m_pos + static_cast<qsizetype>(i)) != s[i])
                return false;
        return true;
    }
    [[noreturn]] void fail(const QString& what) const
    {
        throw Fault{QStringLiteral("%1 (Zeichen %2)").arg(what).arg(m_pos)};
    }
    void expect(std::u32string_view s, const char* what)
    {
        if (!startsWith(s))
            fail(QString::fromUtf8(what));
        m_pos += static_cast<qsizetype>(s.size());
    }
    // Loops over content may call this without testing for the end: running out of text fails
    // here, which also stops an unclosed comment, CDATA section or instruction.
    char32_t take()
    {
        if (m_pos >= size())
            fail(QStringLiteral("unerwartetes Ende"));
        qsizetype length = 0;
        const char32_t c = codePoint(length);
        m_pos += length;
        if (!isChar(c))
            fail(QStringLiteral("unerlaubtes Zeichen U+%1").arg(uint(c), 4, 16, QLatin1Char('0')));
        return c;
    }
    bool skipSpaces()
    {
        const qsizetype start = m_pos;
        while (m_pos < size() && isSpace(at(m_pos)))
            ++m_pos;
        return m_pos > start;
    }
    // Stops at the first character that cannot continue the name and leaves it for the caller to
    // judge. An empty name fails, so callers get at least one character.
    std::u32string name()
    {
        std::u32string out;
        qsizetype length = 0;
        while (m_pos < size()) {
            const char32_t c = codePoint(length);
            if (out.empty() ? !isNameStart(c) : !isNameChar(c))
                break;
            out += c;
            m_pos += length;
        }
        if (out.empty())
            fail(QStringLiteral("ungültiger Name"));
        return out;
    }

    void misc()
    {
        for (;;) {
            skipSpaces();
            if (startsWith(U"<!--"))
                comment();
            else if (startsWith(U"<?"))
                processingInstruction(false);
            else if (startsWith(U"<!DOCTYPE"))
                fail(QStringLiteral("Dokumenttyp-Deklaration"));
            else
                return;
        }
    }

    void comment()
    {
        m_pos += 4;
        for (;;) {
            // Two hyphens may stand only in the closing mark, so "--->" fails as well: at its
            // first hyphen the text reads "---" and not "-->".
            if (startsWith(U"--")) {
                expect(U"-->", "„--“ in einem Kommentar");
                return;
            }
            take();
        }
    }

    void processingInstruction(bool declaration)
    {
        m_pos += 2;
        const std::u32string target = name();
        // Setting bit 0x20 folds ASCII capitals, so XML and Xml are refused like xml; the length
        // test lets xml-stylesheet pass.
        if (!declaration && target.size() == 3 && (target[0] | 0x20) == 'x' &&
            (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
            fail(QStringLiteral("XML-Deklaration an falscher Stelle"));
        if (startsWith(U"?>")) {
            m_pos += 2;
            return;
        }
        if (!skipSpaces())
            fail(QStringLiteral("ungültige Verarbeitungsanweisung"));
        while (!startsWith(U"?>"))
            take();
        m_pos += 2;
    }

    // &lt; &#65; &#x41; and the other predefined entities.
    void reference()
    {
        ++m_pos; // '&'
        if (peek() == '#') {
            ++m_pos;
            const bool hex = peek() == 'x';
            if (hex)
                ++m_pos;
            char32_t value = 0;
            int digits = 0;
            while (m_pos < size() && at(m_pos) != ';') {
                const char32_t c = at(m_pos);
                int digit = -1;
                if (c >= '0' && c <= '9')
                    digit = static_cast<int>(c - '0');
                else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
                    digit = static_cast<int>((c | 0x20) - 'a' + 10);
                if (digit < 0)
                    fail(QStringLiteral("ungültiger Zeichenverweis"));
                // Testing the limit after each digit keeps the next step within 32 bits, however
                // many digits come: at most 0x10FFFF * 16 + 15 = 0x110000F. For "&#x41;" the value
                // is 4, then 4 * 16 + 1 = 65.
                value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
                if (value > 0x10FFFF)
                    fail(QStringLiteral("ungültiger Zeichenverweis"));
                ++digits;
                ++m_pos;
            }
            // Catches "&#;" and "&#x;", and also numbers of characters that XML does not allow
            // even as a reference, such as "&#0;".
            if (digits == 0 || !isChar(value))
                fail(QStringLiteral("ungültiger Zeichenverweis"));
            expect(U";", "„;“ fehlt");
            return;
        }
        const std::u32string entity = name();
        if (entity != U"lt" && entity != U"gt" && entity != U"amp" && entity != U"apos" &&
            entity != U"quot")
            fail(QStringLiteral("unbekannte Entität"));
        expect(U";", "„;“ fehlt");
    }

    void attributeValue()
    {
        const char32_t quote = peek();
        if (quote != '"' && quote != '\'')
            fail(QStringLiteral("Attributwert ohne Anführungszeichen"));
        ++m_pos;
        for (;;) {
            const char32_t c = peek();
            // peek() gives 0 for a NUL as well, so the end is told by position; a NUL goes on to
            // take(), which refuses it.
            if (m_pos >= size())
                fail(QStringLiteral("unerwartetes Ende"));
            if (c == quote) {
                ++m_pos;
                return;
            }
            if (c == '<')
                fail(QStringLiteral("„<“ in einem Attributwert"));
            if (c == '&')
                reference();
            else
                take();
        }
    }

    // Splits at the single colon: "a:b" gives the prefix a, "b" an empty one. Refused are ":b",
    // "a:", "a:b:c" and "a:1b", which name() lets through because it takes a colon like a letter.
    // On false the prefix is empty.
    bool validQName(const std::u32string& qname, std::u32string& prefix) const
    {
        const size_t colon = qname.find(U':');
        prefix.clear();
        if (colon == std::u32string::npos)
            return true;
        if (colon == 0 || colon + 1 == qname.size() ||
            qname.find(U':', colon + 1) != std::u32string::npos || !isNameStart(qname[colon + 1]))
            return false;
        prefix = qname.substr(0, colon);
        return true;
    }

    // The prefix xml is bound without a declaration. A name without a prefix needs none either, so
    // the default namespace is not tracked.
    bool declared(const std::u32string& prefix) const
    {
        if (prefix.empty() || prefix == U"xml")
            return true;
        for (const std::u32string& p : m_prefixes)
            if (p == prefix)
                return true;
        return false;
    }

    // One start tag; true when it was an empty-element tag.
    bool startTag(Open& open)
    {
        ++m_pos; // '<'
        open.name = name();
        std::vector<std::u32string> attributes;
        std::unordered_set<std::u32string> seen;
        for (;;) {
            const bool spaced = skipSpaces();
            if (startsWith(U"/>")) {
                m_pos += 2;
                // Names are checked only at the end of the tag, because a prefix may be used
                // before the attribute that declares it, as in "<a:b xmlns:a="u">".
                checkNames(open, attributes);
                return true;
            }
            if (peek() == '>') {
                ++m_pos;
                checkNames(open, attributes);
                return false;
            }
            if (!spaced)
                fail(QStringLiteral("Leerraum vor dem Attribut fehlt"));
            const std::u32string attribute = name();
            // A set: a tag with very many attributes must not take quadratic time.
            if (!seen.insert(attribute).second)
                fail(QStringLiteral("doppeltes Attribut"));
            attributes.push_back(attribute);
            skipSpaces();
            expect(U"=", "„=“ fehlt");
            skipSpaces();
            attributeValue();
            // A plain xmlns sets the default namespace and adds no prefix.
            if (attribute.starts_with(U"xmlns:")) {
                m_prefixes.push_back(attribute.substr(6));
                ++open.declaredPrefixes;
            }
        }
    }

    void checkNames(const Open& open, const std::vector<std::u32string>& attributes) const
    {
        std::u32string prefix;
        if (!validQName(open.name, prefix) || prefix == U"xmlns" || !declared(prefix))
            fail(QStringLiteral("ungültiger oder nicht deklarierter Präfix"));
        for (const std::u32string& attribute : attributes) {
            if (!validQName(attribute, prefix))
                fail(QStringLiteral("ungültiger Attributname"));
            // xmlns marks a declaration and is never in m_prefixes, so such attributes skip the
            // lookup; as the prefix of an element it is refused above.
            if (prefix != U"xmlns" && !declared(prefix))
                fail(QStringLiteral("nicht deklarierter Präfix"));
        }
    }

    void close(Open& open)
    {
        // Removes by number, not by name: if an inner element declares a prefix again, m_prefixes
        // holds it twice, and closing the inner element leaves the outer entry. This relies on
        // elements closing in the reverse order of their opening.
        m_prefixes.resize(m_prefixes.size() - static_cast<size_t>(open.declaredPrefixes));
    }

    void element()
    {
        // A stack of its own instead of recursion: deep nesting takes heap memory, not call stack.
        std::vector<Open> stack;
        {
            Open root;
            if (startTag(root)) {
                close(root);
                return;
            }
            stack.push_back(std::move(root));
        }
        while (!stack.empty()) {
            if (m_pos >= size())
                fail(QStringLiteral("Element „%1“ nicht geschlossen")
                         .arg(QString::fromStdU32String(stack.back().name)));
            // The order of the cases matters: the longer marks are tried before the "<!" that
            // refuses other declarations, and before the bare "<" that would take any of them for
            // a start tag.
            if (startsWith(U"</")) {
                m_pos += 2;
                if (name() != stack.back().name)
                    fail(QStringLiteral("End-Tag passt nicht"));
                skipSpaces();
                expect(U">", "„>“ fehlt");
                close(stack.back());
                stack.pop_back();
            } else if (startsWith(U"<!--")) {
                comment();
            } else if (startsWith(U"<![CDATA[")) {
                m_pos += 9;
                while (!startsWith(U"]]>"))
                    take();
                m_pos += 3;
            } else if (startsWith(U"<?")) {
                processingInstruction(false);
            } else if (startsWith(U"<!")) {
                fail(QStringLiteral("ungültige Deklaration im Inhalt"));
            } else if (peek() == '<') {
                Open child;
                if (startTag(child))
                    close(child);
                else
                    stack.push_back(std::move(child));
            } else if (peek() == '&') {
                reference();
            } else {
                if (startsWith(U"]]>"))
                    fail(QStringLiteral("„]]>“ im Text"));
                take();
            }
        }
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    std::vector<std::u32string> m_prefixes;
};

} // namespace

QString xmlWellFormednessFault(const QByteArray& document)
{
    // UTF-16 is recognised by its byte order mark alone; everything else has to decode as UTF-8,
    // whatever encoding the XML declaration names.
    const bool utf16 = document.startsWith("\xFF\xFE") || document.startsWith("\xFE\xFF");
    QStringDecoder decoder(utf16 ? QStringDecoder::Utf16 : QStringDecoder::Utf8);
    // decode() converts only when its result is turned into the QString, so hasError() has to be
    // asked after this line. The text must also outlive the Checker, which keeps just a view of
    // it.
    const QString text = decoder.decode(document);
    if (decoder.hasError())
        return QStringLiteral("ungültige Zeichenkodierung");
    try {
        Checker(text).document();
    } catch (const Fault& fault) {
        return fault.what;
    }
    return {};
}

} // namespace kl
