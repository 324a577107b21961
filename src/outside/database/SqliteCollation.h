#pragma once

#include <QByteArrayView>

struct sqlite3;

namespace kl {

// The name under which the collation below is known on a connection.
inline constexpr const char* kTextCollation = "kl_text";

// Compares two UTF-8 texts as SQL Server's default collation does: every
// letter without regard to case (Ä equals ä), accents kept apart, and
// trailing blanks ignored. Ties between texts that differ only in case come
// back as equal, so a group keeps whichever row SQLite met first.
int compareTextsAsSqlServer(QByteArrayView left, QByteArrayView right);

// Registers the collation as "kl_text" on the connection; false when SQLite
// refuses. The schema never names it, so files stay readable without it.
bool registerSqliteCollation(sqlite3* db);

} // namespace kl
