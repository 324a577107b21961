/*
 * Builds SQL as pairs of texts, one per database. operator+= extends each half with its
 * counterpart, so a helper spells out only where the two differ and leaves a half empty where it
 * has nothing to add. The SQLite half calls kl_date104, kl_text_floor and kl_text_ceiling and
 * names the collation kl_text, none of them built into SQLite: the connection must have them
 * registered before it prepares such a statement.
 */
#include "database/SqlDialect.h"

#include "database/DatabaseError.h"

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
    // The test lets neither "]" nor a double quote through, so nothing in the name needs doubling.
    if (!isPlainIdentifier(name))
        throw DatabaseError(QStringLiteral("Ungültiger Spaltenname \"%1\": erlaubt sind nur "
                                           "Buchstaben, Ziffern und Unterstriche.")
                                .arg(name));
    if (dialect == SqlDialect::SqlServer)
        return QLatin1Char('[') + name + QLatin1Char(']');
    return QLatin1Char('"') + name + QLatin1Char('"');
}

SqlText quotedIdentifier(const QString& name)
{
    return {quoteIdentifier(SqlDialect::SqlServer, name),
            quoteIdentifier(SqlDialect::Sqlite, name)};
}

SqlText& SqlText::operator+=(const SqlText& more)
{
    m_sqlServer += more.m_sqlServer;
    m_sqlite += more.m_sqlite;
    return *this;
}

SqlText isNull(const SqlText& value, const SqlText& fallback)
{
    return SqlText(QStringLiteral("isnull("), QStringLiteral("ifnull(")) + value +
           QStringLiteral(",") + fallback + QStringLiteral(")");
}

SqlText joinedTexts(const SqlText& left, const SqlText& right)
{
    return left + SqlText(QStringLiteral(" + "), QStringLiteral(" || ")) + right;
}

// LIMIT closes the SQLite text, so rest must already hold any order by.
SqlText selectTop1(const SqlText& rest)
{
    return SqlText(QStringLiteral("SELECT TOP 1 "), QStringLiteral("SELECT ")) + rest +
           sqliteOnly(QStringLiteral(" LIMIT 1"));
}

// separator must bring the comma itself: ", " gives "convert(smalldatetime, ?, 104)" for a "?".
SqlText dateFrom104(const SqlText& value, const QString& separator)
{
    return SqlText(QStringLiteral("convert(smalldatetime") + separator,
                   QStringLiteral("kl_date104(")) +
           value + sqlServerOnly(separator + QStringLiteral("104")) + QStringLiteral(")");
}

SqlText dateColumn(const QString& column)
{
    return {column, QStringLiteral("datetime(") + column + QLatin1Char(')')};
}

SqlText collated(const SqlText& text)
{
    return text + sqliteOnly(QStringLiteral(" collate kl_text"));
}

SqlText tableColumn(const QString& column)
{
    return sqliteOnly(QStringLiteral("+")) + collated(column);
}

SqlText shownText(const SqlText& text)
{
    // binary: a column of the schema compares in NOCASE, where min would
    // keep whichever of two case variants it met first.
    return sqliteOnly(QStringLiteral("min(")) + text +
           sqliteOnly(QStringLiteral(" collate binary)"));
}

SqlText sqlServerOnly(const SqlText& text)
{
    return {text.sqlServer(), QString()};
}

SqlText sqliteOnly(const SqlText& text)
{
    return {QString(), text.sqlite()};
}

// SQL Server keeps the operands as given: for "?", "t.a" and Right it gets "? = t.a", while SQLite
// gets the range on t.a.
SqlText sameText(const QString& left, const QString& right, IndexedSide indexed)
{
    return {left + QStringLiteral(" = ") + right, indexed == IndexedSide::Left
                                                      ? sqliteSameText(left, right)
                                                      : sqliteSameText(right, left)};
}

// For a and "?" this reads "a between kl_text_floor(?) and kl_text_ceiling(?) and +a = ? collate
// kl_text". The range only narrows the rows; the last comparison decides. It needs parentheses
// before it is negated, since a leading "not" would take in the between alone.
QString sqliteSameText(const QString& indexed, const QString& other)
{
    return indexed + QStringLiteral(" between kl_text_floor(") + other +
           QStringLiteral(") and kl_text_ceiling(") + other + QStringLiteral(") and +") + indexed +
           QStringLiteral(" = ") + other + QStringLiteral(" collate kl_text");
}

} // namespace kl
