/*
 * Generates a SQLite database of demo or benchmark data and sums up such a database as text. The
 * writer works on a temporary file: schema first, then the choice of indexes, then one transaction
 * that fills the reference tables and after them the lists that refer to them. Both steps draw
 * from one seeded Random, so swapping them would change the data. The target path is touched only
 * by the final rename. The summary opens its file read-only and shares nothing with the writer but
 * the schema.
 */
#include "DemoDatabase.h"

#include "DemoLists.h"
#include "DemoReferences.h"
#include "DemoSchema.h"
#include "SqliteFile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace kl::demo {

namespace {

// The lookups that a database of another make still has: a list's logs by
// lot, a log's billing rows, a customer's invoice positions and a list's
// areas. Everything else, the planner's statistics included, is missing.
constexpr const char* kMinimalIndexesSql = R"sql(
DROP INDEX logs_by_list;
DROP INDEX logs_by_type;
DROP INDEX logs_by_dsart;
DROP INDEX logs_by_waldort;
DROP INDEX logs_by_relation;
DROP INDEX logs_rech_by_log;
DROP INDEX naturalvollzug_by_list;
DROP INDEX naturalvollzug_by_location;
DROP INDEX nn_positionen_by_customer;
DROP INDEX headerrech_by_name;
CREATE INDEX ix_logs_liste ON logs (liste, los, dsart);
CREATE INDEX ix_logs_rech_id_log ON logs_rech (id_log);
CREATE INDEX ix_nn_positionen_kunde ON NN_POSITIONEN (KUNDE_ID);
CREATE INDEX ix_naturalvollzug_liste ON naturalvollzug (liste);
)sql";

} // namespace

int budgetYearOf(const QDate& day)
{
    // The year changes on 1 October: 30 September 2024 becomes 30 December 2024 and gives 2024, 1
    // October 2024 becomes 1 January 2025 and gives 2025.
    return day.addMonths(3).year();
}

void writeDemoDatabase(const std::string& path, const DemoOptions& options)
{
    const std::string temporary = path + ".tmp";
    // An exception further down leaves the temporary file behind, so a leftover is cleared here;
    // that there is usually none is no error.
    std::remove(temporary.c_str());
    {
        SqliteFile file(temporary, SqliteFile::Mode::Create);
        // Without journal or syncing a crash can ruin the file, which costs only the temporary
        // one. SQLite does not change these settings inside a transaction, so they come before
        // BEGIN.
        file.exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
        file.exec(kDemoSchemaSql);
        const bool minimal = options.indexes == DemoOptions::Indexes::Minimal;
        // Dropped while the tables are still empty, so that no time goes into filling indexes that
        // are not kept.
        if (minimal)
            file.exec(kMinimalIndexesSql);
        file.exec("BEGIN");
        Random random(options.seed);
        const DemoReferences refs = writeReferenceTables(file, options, random);
        DemoLists(file, options, random, refs).write();
        file.exec("COMMIT");
        // Statistics for the query planner, since the program only reads.
        if (!minimal)
            file.exec("ANALYZE");
    }
    // On POSIX systems the rename replaces an existing file in one step, so the path holds either
    // the old database or the finished new one. The block above has ended by then, and the
    // SqliteFile with it.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error(path + ": cannot be written");
    }
}

std::string demoSummary(const std::string& path)
{
    SqliteFile file(path, SqliteFile::Mode::ReadOnly);
    const auto rows = file.query(
        "SELECT listenart.text, ifnull(listenart.disable, 0), ifnull(reltable.kurzname, '-'), "
        "count(DISTINCT logs.liste) FROM logs "
        "INNER JOIN listenart ON listenart.listenart = logs.listenart "
        "LEFT JOIN reltable ON logs.Reltable1 = reltable.id "
        "GROUP BY listenart.listenart, reltable.kurzname ORDER BY listenart.listenart, "
        "reltable.kurzname");
    std::vector<std::string> years;
    std::vector<std::string> types;
    std::map<std::pair<std::string, std::string>, std::string> counts;
    for (const auto& row : rows) {
        const std::string type = row[0] + (row[1] != "0" ? " (gesperrt)" : "");
        // The rows come ordered by list type, so comparing with the last entry is enough; years
        // recur under several types and have to be searched for.
        if (types.empty() || types.back() != type)
            types.push_back(type);
        if (std::find(years.begin(), years.end(), row[2]) == years.end())
            years.push_back(row[2]);
        counts[{type, row[2]}] = row[3];
    }
    std::sort(years.begin(), years.end());

    char cell[64];
    std::string text = "Listen je Listenart und Haushaltsjahr\n";
    std::snprintf(cell, sizeof cell, "%-32s", "Listenart");
    text += cell;
    for (const std::string& year : years) {
        std::snprintf(cell, sizeof cell, "%8s", year.c_str());
        text += cell;
    }
    text += "\n";
    for (const std::string& type : types) {
        std::snprintf(cell, sizeof cell, "%-32s", type.c_str());
        text += cell;
        for (const std::string& year : years) {
            const auto found = counts.find({type, year});
            std::snprintf(cell, sizeof cell, "%8s",
                          found == counts.end() ? "-" : found->second.c_str());
            text += cell;
        }
        text += "\n";
    }
    // A lot is a distinct combination of list, lot key and dsart: key 3 with dsart 1 and 2 counts
    // as two lots, and logs without a key count as one lot per list and dsart.
    const auto totals =
        file.query("SELECT count(DISTINCT liste), (SELECT count(*) FROM (SELECT DISTINCT liste, "
                   "ifnull(los, '<leer>'), dsart FROM logs)), count(*) FROM logs");
    text += "Listen: " + totals[0][0] + ", Lose: " + totals[0][1] +
            ", Holzlisteneinträge: " + totals[0][2] + "\n";
    return text;
}

} // namespace kl::demo
