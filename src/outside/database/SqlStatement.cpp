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
    return *this;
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
