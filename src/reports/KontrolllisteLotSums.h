#pragma once

#include "database/RowSet.h"

#include <optional>
#include <vector>

namespace kl {

// The lots of a chunk's part as the lots statement gives them
// (batchedLotsStatement, withAverages batchedHolzlisteLotsStatement), made
// from the rows of batchedLotLogsStatement with volumes for the same lists:
// its columns, a row per lot, the lots of a list in the order of their
// first logs. The database would sort every log of the part to group them;
// the sums are added here as SqliteSum adds, in the order the rows come, so
// only where sqliteSumsAddPlainly() holds.
//
// None where only the database can be sure of the result: the caller then
// runs the lots statement. Runs where the rows were read (see RowDigest).
// With only, of those rows the ones it flags (see readLotCodes).
std::optional<RowSet> lotsFromLogs(RowSet& rows, bool withAverages,
                                   const std::vector<bool>* only = nullptr);

} // namespace kl
