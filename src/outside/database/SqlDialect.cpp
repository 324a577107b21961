/*
 * Builds the pieces of SQL text in which a name or a whole comparison is spliced in instead of
 * bound. quoteIdentifier lets a name through only once isPlainIdentifier has accepted it, so the
 * quoting has no bracket or quote character to escape. sqliteSameText takes both arguments as they
 * are: each must already be SQL.
 */
#include "outside/database/SqlDialect.h"

#include "outside/database/DatabaseError.h"

namespace kl {

bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'_';
        if (!plain)
            return false;
    }
    return true;
}

QString quoteIdentifier(SqlDialect dialect, const QString& name)
{
    if (!isPlainIdentifier(name))
        throw DatabaseError(QStringLiteral("Ungültiger Spaltenname \"%1\": erlaubt sind nur "
                                           "Buchstaben, Ziffern und Unterstriche.")
                                .arg(name));
    if (dialect == SqlDialect::SqlServer)
        return QLatin1Char('[') + name + QLatin1Char(']');
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString sqliteSameText(const QString& indexed, const QString& other)
{
    // For a.x and ? this gives: a.x between kl_text_floor(?) and kl_text_ceiling(?) and +a.x = ?
    // collate kl_text.
    return indexed + QStringLiteral(" between kl_text_floor(") + other +
           QStringLiteral(") and kl_text_ceiling(") + other + QStringLiteral(") and +") + indexed +
           QStringLiteral(" = ") + other + QStringLiteral(" collate kl_text");
}

} // namespace kl
