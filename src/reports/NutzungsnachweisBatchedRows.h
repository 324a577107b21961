#pragma once

#include "database/ReadAhead.h"
#include "database/RowSet.h"
#include "reports/UsageProofGroups.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace kl {

class Database;

// Lists per batched usage-proof statement, as many as a chunk of the
// "Kontrollliste": the chunks read side by side, so that the usage proofs,
// whose statements join the areas log by log, are not the last to end.
inline constexpr int kUsageProofListsPerChunk = 250;

// The rows of the batched usage-proof statements for any number of lists.
// Up to one chunk of lists they are the statement's own rows. Beyond it, the
// distinct list numbers go into chunks, one statement each, and the rows of
// the chunks are merged as the one statement would have grouped them: texts
// compared as on SQL Server, the first text in code order shown, the sums
// added. Those sums may then differ from one statement's in the last digit.
// On a SQLite that adds as SqliteSum does, each chunk reads its detail rows
// and groups them where they were read (see UsageProofGroups.h); where that
// grouping cannot be sure, the grouped statement runs after it.
// The statements' rows come from started where the functions below started
// them for the same lists, else they run now.
RowSet batchedLocationRows(Database& database, const QString& listType,
                           const QStringList& listNumbers,
                           int listsPerChunk = kUsageProofListsPerChunk,
                           std::vector<ReadAhead> started = {});
RowSet batchedUseTypeRows(Database& database, const QStringList& listNumbers,
                          int listsPerChunk = kUsageProofListsPerChunk,
                          std::vector<ReadAhead> started = {});

// Starts the statements of the rows above (see Database::start), so that
// they read while another sheet is written.
std::vector<ReadAhead> startLocationRows(Database& database, const QString& listType,
                                         const QStringList& listNumbers,
                                         int listsPerChunk = kUsageProofListsPerChunk);
std::vector<ReadAhead> startUseTypeRows(Database& database, const QStringList& listNumbers,
                                        int listsPerChunk = kUsageProofListsPerChunk);

// Whether both usage proofs read one statement per chunk
// (batchedUsageProofsDetailStatement): on a SQLite that groups the detail
// rows here, for "Holzliste", where the two statements find the same areas
// and every table read has rowids.
bool usageProofsReadTogether(Database& database, const QString& listType);

// The rows of batchedLocationRows() and batchedUseTypeRows() for "Holzliste",
// from one statement per chunk; a chunk whose rows cannot be grouped here
// runs each sheet's own statements.
UsageProofRows batchedUsageProofRows(Database& database, const QString& listType,
                                     const QStringList& listNumbers,
                                     int listsPerChunk = kUsageProofListsPerChunk,
                                     std::vector<ReadAhead> started = {});
std::vector<ReadAhead> startUsageProofRows(Database& database, const QStringList& listNumbers,
                                           int listsPerChunk = kUsageProofListsPerChunk);

} // namespace kl
