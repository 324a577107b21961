/*
 * Runs a statement or collects one started ahead, and on a DatabaseError throws it again with a
 * hint on choosing the single statements.
 */
#include "reports/BatchedExecution.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

namespace kl {

namespace {

// The call is passed in as a function so that it runs inside the try block. Other exceptions pass
// through without the hint.
template <typename Run> RowSet batched(Run run)
{
    try {
        return run();
    } catch (const DatabaseError& error) {
        throw error.withHint(QStringLiteral(" (gebündelte Abfrage; die einzelnen Abfragen wählt "
                                            "„Abfragen=einzeln“ in der Konfigurationsdatei oder "
                                            "--statements exact beim Befehl kontrollliste-batch)"));
    }
}

} // namespace

RowSet executeBatched(Database& database, const SqlStatement& statement)
{
    return batched([&] { return database.execute(statement); });
}

RowSet takeBatched(ReadAhead& started)
{
    return batched([&] { return started.take(); });
}

} // namespace kl
