#pragma once

#include <QString>

namespace kl {

// The two databases the program speaks to.
enum class SqlDialect { SqlServer, Sqlite };

// A plain identifier (letters, digits, underscores) written as a quoted
// identifier of the dialect: [name] for SQL Server, "name" for SQLite.
// Throws DatabaseError for anything that is not a plain identifier.
QString quoteIdentifier(SqlDialect dialect, const QString& name);

// True for a non-empty text of ASCII letters, digits and underscores only.
bool isPlainIdentifier(const QString& name);

} // namespace kl
