#include "reports/BatchedExecution.h"

#include "outside/database/Database.h"
#include "outside/database/DatabaseError.h"

namespace kl {

RowSet executeBatched(Database& database, const SqlStatement& statement)
{
    try {
        return database.execute(statement);
    } catch (const DatabaseError& error) {
        throw error.withHint(QStringLiteral(" (gebündelte Abfrage; die einzelnen Abfragen wählt "
                                            "„Abfragen=einzeln“ in der Konfigurationsdatei oder "
                                            "--statements exact beim Befehl kontrollliste-batch)"));
    }
}

} // namespace kl
