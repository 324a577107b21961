#include "outside/database/SqlStatement.h"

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
    const QString name = column.section(QLatin1Char('.'), -1);
    for (const QString& value : values) {
        markers << QStringLiteral("?");
        rows << QStringLiteral("(?)");
        m_values.append(value);
        m_sqliteValues.append(value);
    }
    const QString list = QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    // The stored texts equal to the values come from a subquery of their
    // own, one index range per value: each range is read from the index
    // alone. An "or" of the ranges made SQLite fetch every row they found
    // from the table; and tested in the statement itself, every range again
    // for each row that a grouped statement reads.
    const QString chunk = QStringLiteral("kl_chunk.") + name;
    const QString sqlite =
        rows.isEmpty()
            ? QStringLiteral("0")
            : column + QStringLiteral(" in (select ") + chunk + QStringLiteral(" from (values ") +
                  rows.join(QLatin1Char(',')) + QStringLiteral(") as kl_values inner join ") +
                  table + QStringLiteral(" as kl_chunk on ") +
                  sqliteSameText(chunk, QStringLiteral("kl_values.column1")) + QLatin1Char(')');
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
    for (const SqlText& l : m_lines)
        lines << l.in(dialect);
    return lines.join(dialect == SqlDialect::SqlServer ? QLatin1Char('\r') : QLatin1Char('\n'));
}

} // namespace kl
