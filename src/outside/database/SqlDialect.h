#pragma once

#include <QString>

namespace kl {

// The two databases the program speaks to.
enum class SqlDialect { SqlServer, Sqlite };

// A plain identifier (letters, digits, underscores) written as a quoted
// identifier of the dialect: [name] for SQL Server, "name" for SQLite.
// Throws DatabaseError for anything that is not a plain identifier.
QString quoteIdentifier(SqlDialect dialect, const QString& name);

// SQLite text that is true where SQL Server finds the texts indexed and other
// equal: kl_text decides, and a range on indexed (a NOCASE column) around
// other, from kl_text_floor to kl_text_ceiling, lets SQLite use indexed's
// index, which a comparison in kl_text alone would defeat. The unary plus
// keeps SQLite from building a temporary index in kl_text instead. other
// appears three times: a "?" there needs its value three times.
QString sqliteSameText(const QString& indexed, const QString& other);

// True for a non-empty text of ASCII letters, digits and underscores only.
bool isPlainIdentifier(const QString& name);

} // namespace kl
