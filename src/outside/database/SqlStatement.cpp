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
    append(sameText(column, QStringLiteral("?")));
    m_values.append(value);
    for (int i = 0; i < 3; ++i)
        m_sqliteValues.append(value);
    return *this;
}

SqlStatement& SqlStatement::appendSameTextIn(const QString& column, const QStringList& values,
                                             const QString& in)
{
    QStringList markers;
    QStringList comparisons;
    for (const QString& value : values) {
        markers << QStringLiteral("?");
        comparisons << sqliteSameText(column, QStringLiteral("?"));
        m_values.append(value);
        for (int i = 0; i < 3; ++i)
            m_sqliteValues.append(value);
    }
    // Pairs joined until one term is left: depth log2 of the count.
    while (comparisons.size() > 1) {
        QStringList joined;
        for (qsizetype i = 0; i < comparisons.size(); i += 2)
            joined << (i + 1 < comparisons.size()
                           ? QLatin1Char('(') + comparisons.at(i) + QStringLiteral(" or ") +
                                 comparisons.at(i + 1) + QLatin1Char(')')
                           : comparisons.at(i));
        comparisons = joined;
    }
    QString sqlite = comparisons.isEmpty() ? QStringLiteral("0") : comparisons.first();
    if (values.size() < 2)
        sqlite = QLatin1Char('(') + sqlite + QLatin1Char(')');
    return append(
        SqlText(column + in + QLatin1Char('(') + markers.join(QLatin1Char(',')) + QLatin1Char(')'),
                sqlite));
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
