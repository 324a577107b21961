#include "outside/database/SqlStatement.h"

#include <QStringList>

namespace kl {

SqlStatement& SqlStatement::line(const QString& both)
{
    return line(both, both);
}

SqlStatement& SqlStatement::line(const QString& sqlServer, const QString& sqlite)
{
    m_lines.push_back({sqlServer, sqlite});
    return *this;
}

SqlStatement& SqlStatement::append(const QString& both)
{
    return append(both, both);
}

SqlStatement& SqlStatement::append(const QString& sqlServer, const QString& sqlite)
{
    if (m_lines.empty())
        return line(sqlServer, sqlite);
    m_lines.back().sqlServer += sqlServer;
    m_lines.back().sqlite += sqlite;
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
    append(column + QStringLiteral(" = ?"), sqliteSameText(column, QStringLiteral("?")));
    m_values.append(value);
    for (int i = 0; i < 3; ++i)
        m_sqliteValues.append(value);
    return *this;
}

SqlStatement& SqlStatement::appendSameTextIn(const QString& column, const QStringList& values)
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
    return append(column + QStringLiteral(" in (") + markers.join(QLatin1Char(',')) +
                      QLatin1Char(')'),
                  QLatin1Char('(') + comparisons.join(QStringLiteral(" or ")) + QLatin1Char(')'));
}

const QVariantList& SqlStatement::values(SqlDialect dialect) const
{
    return dialect == SqlDialect::SqlServer ? m_values : m_sqliteValues;
}

QString SqlStatement::text(SqlDialect dialect) const
{
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(m_lines.size()));
    for (const Line& l : m_lines)
        lines << (dialect == SqlDialect::SqlServer ? l.sqlServer : l.sqlite);
    return lines.join(dialect == SqlDialect::SqlServer ? QLatin1Char('\r') : QLatin1Char('\n'));
}

} // namespace kl
