/*
 * Collects a statement line by line in both renderings, with a separate value list for each, since
 * SQLite may repeat a marker. text() and values() belong together for the same dialect. Values
 * meet their markers by position alone, so they must be bound in the order in which the markers
 * enter the text.
 */
#include "database/SqlStatement.h"

#include <QStringList>

namespace kl {

SqlStatement& SqlStatement::line(const SqlText& text)
{
    m_lines.push_back(text);
    return *this;
}

SqlStatement& SqlStatement::append(const SqlText& text)
{
    if (m_lines.empty())
        return line(text);
    m_lines.back() += text;
    return *this;
}

SqlStatement& SqlStatement::bind(const QVariant& value)
{
    m_values.append(value);
    m_sqliteValues.append(value);
    return *this;
}

SqlStatement& SqlStatement::appendSameText(const QString& column, const QVariant& value)
{
    // The 3 matches the three markers of sqliteSameText(): one value joins the SQL Server list,
    // three join the SQLite list.
    return append(sameText(column, QStringLiteral("?"))).bindRepeated(value, 3);
}

SqlStatement& SqlStatement::bindRepeated(const QVariant& value, int sqliteTimes)
{
    m_values.append(value);
    for (int i = 0; i < sqliteTimes; ++i)
        m_sqliteValues.append(value);
    return *this;
}

SqlStatement& SqlStatement::appendSameTextIn(const QString& column, const QStringList& values,
                                             const QString& table, const QString& in)
{
    QStringList markers;
    QStringList rows;
    // "a.name" gives "name", as the subquery reads the table under its own alias kl_stored.
    const QString name = column.section(QLatin1Char('.'), -1);
    for (const QString& value : values) {
        markers << QStringLiteral("?");
        rows << QStringLiteral("(?)");
        m_values.append(value);
        m_sqliteValues.append(value);
    }
    const QString list = QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    // The stored texts equal to the values are found by walking the index
    // of table: for each value, from the least stored text of its range to
    // the next greater one, one seek per distinct stored text. Reading the
    // range row by row, or joining it, compared every row of the chunk in
    // kl_text, once per statement.
    const QString stored = QStringLiteral("kl_stored.") + name;
    // Left open: each use below adds its bounds and the closing parenthesis. The walk starts at
    // the least text in a value's range, then takes the next greater one. With two stored texts x
    // and y in the range it finds x, y and then null, as min over no rows is null, and stops.
    const QString least = QStringLiteral("(select min(") + stored + QStringLiteral(") from ") +
                          table + QStringLiteral(" as kl_stored where ") + stored;
    const QString sqlite =
        rows.isEmpty()
            ? QStringLiteral("0")
            : column +
                  QStringLiteral(" in (with recursive kl_walk(kl_value, kl_found) as (select "
                                 "column1, ") +
                  least +
                  QStringLiteral(" between kl_text_floor(column1) and kl_text_ceiling(column1)) "
                                 "from (values ") +
                  rows.join(QLatin1Char(',')) + QStringLiteral(") union all select kl_value, ") +
                  least + QStringLiteral(" > kl_found and ") + stored +
                  QStringLiteral(" <= kl_text_ceiling(kl_value)) from kl_walk where kl_found is "
                                 "not null) select kl_found from kl_walk where +kl_found = "
                                 "kl_value collate kl_text)");
    return append(SqlText(column + in + list, sqlite));
}

const QVariantList& SqlStatement::values(SqlDialect dialect) const
{
    return dialect == SqlDialect::SqlServer ? m_values : m_sqliteValues;
}

QString SqlStatement::text(SqlDialect dialect) const
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(m_lines.size()));
    // A line that is empty in this dialect still leaves an empty line in the text.
    for (const SqlText& l : m_lines)
        lines << l.in(dialect);
    return lines.join(dialect == SqlDialect::SqlServer ? QLatin1Char('\r') : QLatin1Char('\n'));
}

// Only notes the index: text and values stay as they are, and a second call adds a further entry.
SqlStatement& SqlStatement::sqliteHelperIndex(const QString& table, const QStringList& columns)
{
    m_helperIndexes.push_back({table, columns});
    return *this;
}

} // namespace kl
