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
    QStringList ranges;
    const QString name = column.section(QLatin1Char('.'), -1);
    for (const QString& value : values) {
        markers << QStringLiteral("?");
        ranges << name + QStringLiteral(" between kl_text_floor(?) and kl_text_ceiling(?)");
        m_values.append(value);
        m_sqliteValues.append(value);
        m_sqliteValues.append(value);
    }
    for (const QString& value : values)
        m_sqliteValues.append(value);
    // Pairs joined until one term is left: depth log2 of the count.
    while (ranges.size() > 1) {
        QStringList joined;
        for (qsizetype i = 0; i < ranges.size(); i += 2)
            joined << (i + 1 < ranges.size()
                           ? QLatin1Char('(') + ranges.at(i) + QStringLiteral(" or ") +
                                 ranges.at(i + 1) + QLatin1Char(')')
                           : ranges.at(i));
        ranges = joined;
    }
    const QString list = QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')');
    // The texts equal to the values are found in a subquery of their own
    // (where the statement groups its rows, SQLite would otherwise test
    // every range again for each row it reads); the statement then finds its
    // rows by those stored texts through the column's index. No "distinct":
    // SQLite would read the whole index in order for it.
    const QString sqlite =
        ranges.isEmpty()
            ? QStringLiteral("0")
            : column + QStringLiteral(" in (select ") + name + QStringLiteral(" from ") + table +
                  QStringLiteral(" where ") + ranges.first() + QStringLiteral(" and +") + name +
                  QStringLiteral(" collate kl_text in ") + list + QLatin1Char(')');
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
