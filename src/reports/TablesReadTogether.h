#pragma once

#include <QStringList>

namespace kl {

class Database;

// Where one SQLite statement reads what two would (the usage proofs' detail
// rows, the logs with their billing rows), it tells the rows of each apart
// by the rowids of the tables it reads, and names columns unqualified as
// each of the two does. These tell whether that holds for the file's own
// tables; a file that cannot be asked is read apart.

// Each table is one of rowids: no view, not "without rowid", and no column
// of that name, which would be read instead.
bool tablesHaveRowIds(Database& database, const QStringList& tables);

// Each column is found in exactly one of the tables, so that a statement
// over all of them reads it where a statement over some of them did.
bool columnsNamedOnce(Database& database, const QStringList& tables, const QStringList& columns);

} // namespace kl
