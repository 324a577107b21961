#pragma once

#include "database/SqlStatement.h"

namespace kl {

class SqliteConnection;

// Gives the connection the index a statement needs (see
// SqlStatement::sqliteHelperIndex) where the file lacks it: a copy of the
// table in the connection's temporary schema, with the same columns, types,
// collations and rows in the same order, and the index on it. An unqualified
// name then finds the copy first, so the statement reads the same rows
// faster; the file itself stays untouched. Only for a connection that reads
// one state of the file for as long as the copy lives (a connection in a read
// transaction, whose end takes the copy away): the copy does not follow
// later changes. False, with no copy left behind,
// where it cannot be made; the statement then reads the table itself.
bool makeIndexedCopy(SqliteConnection& connection, const HelperIndex& index);

} // namespace kl
