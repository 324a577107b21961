#include "database/ConnectionText.h"

#include "database/DatabaseError.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <vector>

namespace kl {

namespace {

const QString kMask = QStringLiteral("***");

// One "key=value" of a connection text, with where its raw value stands so
// that masking can replace exactly that.
struct Pair {
    QString key; // lower case, inner blanks collapsed
    QString value;
    qsizetype equalsAt = -1;
    qsizetype rawStart = 0;
    qsizetype rawEnd = 0;
    bool unclosed = false; // a quote or brace that runs to the end
};

QString normalKey(const QString& key)
{
    return key.simplified().toLower();
}

// OLE DB quotes values with " or ' (a doubled quote stands for itself), ODBC
// braces them (a doubled } stands for itself); everything else ends at ";".
std::vector<Pair> splitPairs(const QString& text)
{
    std::vector<Pair> pairs;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        const qsizetype keyStart = pos;
        while (pos < n && text[pos] != u'=' && text[pos] != u';')
            ++pos;
        Pair pair;
        pair.key = normalKey(text.mid(keyStart, pos - keyStart));
        if (pos >= n || text[pos] == u';') {
            pair.rawStart = pair.rawEnd = pos;
            if (!pair.key.isEmpty())
                pairs.push_back(pair);
            ++pos;
            continue;
        }
        pair.equalsAt = pos;
        ++pos; // '='
        while (pos < n && text[pos].isSpace())
            ++pos;
        pair.rawStart = pos;
        const QChar open = pos < n ? text[pos] : QChar();
        if (open == u'"' || open == u'\'' || open == u'{') {
            const QChar close = open == u'{' ? QChar(u'}') : open;
            ++pos;
            bool closed = false;
            while (pos < n) {
                if (text[pos] == close) {
                    if (pos + 1 < n && text[pos + 1] == close) {
                        pair.value += close;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                pair.value += text[pos++];
            }
            if (closed) {
                while (pos < n && text[pos] != u';')
                    ++pos;
            }
            pair.unclosed = !closed;
            pair.rawEnd = pos;
        } else {
            while (pos < n && text[pos] != u';')
                ++pos;
            pair.rawEnd = pos;
            pair.value = text.mid(pair.rawStart, pos - pair.rawStart).trimmed();
        }
        ++pos; // ';'
        if (!pair.key.isEmpty())
            pairs.push_back(pair);
    }
    return pairs;
}

bool isSecretKey(const QString& key)
{
    return key == u"pwd" || key.contains(u"password") || key.contains(u"secret") ||
           key.contains(u"token");
}

// Where the value of the first secret key starts that is no parsed pair of
// its own (one swallowed by an unclosed quote or brace, or standing inside
// another value); -1 when there is none.
qsizetype firstStraySecret(const QString& text, const std::vector<Pair>& pairs)
{
    qsizetype keyStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u';' || c == u'{' || c == u'}' || c == u'"' || c == u'\'') {
            keyStart = i + 1;
        } else if (c == u'=') {
            if (isSecretKey(normalKey(text.mid(keyStart, i - keyStart)))) {
                const bool parsed = std::any_of(pairs.begin(), pairs.end(), [i](const Pair& p) {
                    return p.equalsAt == i && isSecretKey(p.key);
                });
                if (!parsed)
                    return i + 1;
            }
            keyStart = i + 1;
        }
    }
    return -1;
}

// Where a value ends is not known for a secret key that is no parsed pair:
// the text is masked from its value to the end, and nothing after it shows.
QString maskPairs(const QString& text, const std::vector<Pair>& pairs)
{
    qsizetype cut = firstStraySecret(text, pairs);
    // A secret value that the cut would halve is hidden whole.
    for (const Pair& pair : pairs)
        if (cut >= 0 && isSecretKey(pair.key) && pair.rawStart < cut && pair.rawEnd > cut)
            cut = pair.rawStart;
    QString masked = cut >= 0 ? text.left(cut) : text;
    for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
        if (isSecretKey(it->key) && it->rawEnd > it->rawStart && (cut < 0 || it->rawEnd <= cut))
            masked.replace(it->rawStart, it->rawEnd - it->rawStart, kMask);
    }
    if (cut >= 0)
        masked += kMask;
    return masked;
}

// The value of the first of keys that the text gives (its last occurrence).
std::optional<QString> valueOf(const std::vector<Pair>& pairs,
                               std::initializer_list<const char16_t*> keys)
{
    for (const char16_t* key : keys) {
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
            if (it->key == QStringView(key))
                return it->value;
        }
    }
    return std::nullopt;
}

bool isSqlServerProvider(const QString& provider)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(SQLOLEDB|SQLNCLI\\w*|MSOLEDBSQL\\w*)(\\.\\d+)?$"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(provider.trimmed()).hasMatch();
}

bool isTrue(const std::optional<QString>& value, std::initializer_list<const char16_t*> words)
{
    const QString v = value.value_or(QString()).trimmed();
    return std::any_of(words.begin(), words.end(), [&](const char16_t* word) {
        return v.compare(QStringView(word), Qt::CaseInsensitive) == 0;
    });
}

// FreeTDS understands "host", "host\instance" and a separate port; SQL Server
// texts also write "tcp:host,port" and "(local)" or "." for this machine.
void splitDataSource(QString source, QString& server, QString& port)
{
    source = source.trimmed();
    if (source.startsWith(u"tcp:", Qt::CaseInsensitive))
        source = source.mid(4).trimmed();
    const qsizetype comma = source.lastIndexOf(u',');
    if (comma >= 0) {
        port = source.mid(comma + 1).trimmed();
        source = source.left(comma).trimmed();
    }
    if (source == u"." || source.compare(u"(local)", Qt::CaseInsensitive) == 0)
        source = QStringLiteral("localhost");
    else if (source.startsWith(u".\\") || source.startsWith(u"(local)\\", Qt::CaseInsensitive))
        source = QStringLiteral("localhost") + source.mid(source.indexOf(u'\\'));
    server = source;
}

QString freeTdsText(const std::vector<Pair>& pairs)
{
    QString server;
    QString port;
    splitDataSource(
        valueOf(pairs, {u"data source", u"server", u"address", u"addr", u"network address"})
            .value_or(QString()),
        server, port);
    QStringList parts{QStringLiteral("Driver={FreeTDS}"),
                      QStringLiteral("Server=") + odbcValue(server)};
    if (!port.isEmpty())
        parts << QStringLiteral("Port=") + odbcValue(port);
    const QString database = valueOf(pairs, {u"initial catalog", u"database"}).value_or(QString());
    if (!database.isEmpty())
        parts << QStringLiteral("Database=") + odbcValue(database);
    const QString tdsVersion = valueOf(pairs, {u"tds_version"}).value_or(QString());
    parts << QStringLiteral("TDS_Version=") +
                 (tdsVersion.isEmpty() ? QStringLiteral("7.4") : odbcValue(tdsVersion));
    const bool trusted =
        isTrue(valueOf(pairs, {u"integrated security"}), {u"sspi", u"true", u"yes"}) ||
        isTrue(valueOf(pairs, {u"trusted_connection"}), {u"yes", u"true"});
    if (trusted) {
        parts << QStringLiteral("Trusted_Connection=Yes");
    } else {
        if (const auto user = valueOf(pairs, {u"user id", u"uid", u"user"}))
            parts << QStringLiteral("UID=") + odbcValue(*user);
        if (const auto password = valueOf(pairs, {u"password", u"pwd"}))
            parts << QStringLiteral("PWD=") + odbcValue(*password);
    }
    // Asked-for encryption must hold: without it the password would cross the
    // network in the clear. Otherwise FreeTDS's own default stands.
    const std::initializer_list<const char16_t*> required = {u"true", u"yes", u"mandatory",
                                                             u"strict"};
    if (isTrue(valueOf(pairs, {u"use encryption for data"}), required) ||
        isTrue(valueOf(pairs, {u"encrypt"}), required))
        parts << QStringLiteral("Encryption=require");
    return parts.join(u';') + u';';
}

} // namespace

QString odbcValue(const QString& value)
{
    const bool braces = value.contains(u';') || value.contains(u'{') || value.contains(u'}') ||
                        (!value.isEmpty() && (value.front().isSpace() || value.back().isSpace()));
    if (!braces)
        return value;
    QString escaped = value;
    escaped.replace(QStringLiteral("}"), QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString maskConnectionText(const QString& text)
{
    return maskPairs(text, splitPairs(text));
}

ConnectionText ConnectionText::parse(const QString& text)
{
    const std::vector<Pair> pairs = splitPairs(text);
    ConnectionText result;
    result.m_masked = maskPairs(text, pairs);
    // A secret in an unclosed quote or brace has no known end: a driver that
    // echoes the text may show all of the rest, or the rest up to the next
    // separator.
    const auto addSecret = [&result](const QString& secret, bool unended) {
        static const QRegularExpression separator(QStringLiteral("[;{}\"']"));
        for (const QString& piece : {secret, secret.left(secret.indexOf(separator)).trimmed()}) {
            if (!piece.isEmpty() && !result.m_secrets.contains(piece))
                result.m_secrets << piece;
            if (!unended)
                break;
        }
    };
    for (const Pair& pair : pairs) {
        if (isSecretKey(pair.key))
            addSecret(pair.value, pair.unclosed);
        else if (!pair.value.isEmpty())
            result.m_shownValues << pair.value;
    }
    if (const qsizetype stray = firstStraySecret(text, pairs); stray >= 0)
        addSecret(text.mid(stray).trimmed(), true);

    if (text.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Es ist keine Verbindungszeichenfolge angegeben."));

    const std::optional<QString> provider = valueOf(pairs, {u"provider"});
    if (provider && provider->trimmed().compare(u"SQLite", Qt::CaseInsensitive) == 0) {
        result.m_kind = Kind::Sqlite;
        result.m_sqliteFile = valueOf(pairs, {u"data source"}).value_or(QString()).trimmed();
        if (result.m_sqliteFile.isEmpty())
            throw DatabaseError(0,
                                QStringLiteral("In der Verbindungszeichenfolge fehlt die "
                                               "Datenbankdatei (Data Source)."),
                                result.m_masked);
        return result;
    }
    if (provider && isSqlServerProvider(*provider)) {
        result.m_kind = Kind::Odbc;
        result.m_odbcText = freeTdsText(pairs);
        bool ok = false;
        const int timeout = valueOf(pairs, {u"connect timeout", u"connection timeout", u"timeout"})
                                .value_or(QString())
                                .toInt(&ok);
        result.m_loginTimeoutSeconds = ok && timeout > 0 ? timeout : 0;
        return result;
    }
    if (!provider && (valueOf(pairs, {u"driver"}) || valueOf(pairs, {u"dsn"}))) {
        result.m_kind = Kind::Odbc;
        result.m_odbcText = text;
        return result;
    }
    throw DatabaseError(
        0,
        QStringLiteral("Unbekannte Art von Verbindungszeichenfolge. Erwartet wird "
                       "\"Provider=SQLite;Data Source=Datei\", eine OLE-DB-"
                       "Verbindung zum SQL Server (Provider=SQLOLEDB, SQLNCLI, "
                       "MSOLEDBSQL) oder eine ODBC-Verbindung (Driver= oder DSN=)."),
        result.m_masked);
}

QString ConnectionText::scrub(const QString& message) const
{
    QString clean = message;
    for (const QString& secret : m_secrets) {
        // A secret that is also a shown value (a password equal to the user
        // id) would be told by its mask; it is no secret of the message.
        if (m_shownValues.contains(secret, Qt::CaseInsensitive))
            continue;
        // Whole words only: a short password must not garble the message.
        const auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == u'_'; };
        qsizetype from = 0;
        while ((from = clean.indexOf(secret, from)) >= 0) {
            const qsizetype end = from + secret.size();
            const bool bounded =
                (from == 0 || !isWordChar(clean[from - 1]) || !isWordChar(secret.front())) &&
                (end == clean.size() || !isWordChar(clean[end]) || !isWordChar(secret.back()));
            if (bounded) {
                clean.replace(from, secret.size(), kMask);
                from += kMask.size();
            } else {
                from = end;
            }
        }
    }
    return clean;
}

} // namespace kl
