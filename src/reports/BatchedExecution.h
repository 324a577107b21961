#pragma once

#include "database/RowSet.h"

namespace kl {

class Database;
class ReadAhead;
class SqlStatement;

// Runs a statement of the batched source. A failure stays a DatabaseError
// with the driver's number, and its message adds how to switch to the exact
// statements (unless the connection broke, which no statement cures); nothing falls back to them on
// its own, so that a fault in the batched reading is seen, not hidden behind a slower report.
RowSet executeBatched(Database& database, const SqlStatement& statement);
// The same for a statement started ahead.
RowSet takeBatched(ReadAhead& started);

} // namespace kl
