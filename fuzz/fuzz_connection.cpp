// The connection text parser and its masking: whatever the text, no value of
// a secret key survives in the masked form.

#include "FuzzSupport.h"

#include "database/ConnectionText.h"
#include "database/DatabaseError.h"

namespace {

bool isSecretKey(const QString& key)
{
    return key == u"pwd" || key.contains(u"password") || key.contains(u"secret") ||
           key.contains(u"token");
}

// Every "key=" whose key names a secret (wherever it stands, also inside a
// value) must be followed by the mask or by nothing.
void checkMasked(const QString& original, const QString& masked)
{
    qsizetype keyStart = 0;
    for (qsizetype i = 0; i < masked.size(); ++i) {
        const QChar c = masked[i];
        if (c == u';' || c == u'{' || c == u'}' || c == u'"' || c == u'\'') {
            keyStart = i + 1;
            continue;
        }
        if (c != u'=')
            continue;
        const QString key = masked.mid(keyStart, i - keyStart).simplified().toLower();
        keyStart = i + 1;
        if (!isSecretKey(key))
            continue;
        qsizetype v = i + 1;
        while (v < masked.size() && masked[v].isSpace())
            ++v;
        if (v < masked.size() && masked[v] != u';' &&
            !QStringView(masked).mid(v).startsWith(u"***"))
            kl::fuzz::finding(QStringLiteral("secret value survives masking of [%1]: [%2]")
                                  .arg(original, masked));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkMasked(text, kl::maskConnectionText(text));
    try {
        const kl::ConnectionText parsed = kl::ConnectionText::parse(text);
        checkMasked(text, parsed.masked());
        parsed.scrub(text);
    } catch (const kl::DatabaseError& error) {
        checkMasked(text, error.connectionText());
    }
    return 0;
}
