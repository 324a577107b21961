#pragma once

#include "database/RowSet.h"

#include <optional>

namespace kl {

// The usage proofs' grouped statements sort every log row of a chunk in
// SQLite's sorter, twice for the use types. Their detail rows, read alone,
// are grouped here instead into the very rows and order the grouped
// statements return: texts compared in kl_text, the least text in code order
// shown, each group's volumes added as SQLite's sum() adds them, in the order
// the join gives the rows (SQLite's sorter keeps that order within a group).
// Only where sqliteSumsAddPlainly() holds.
//
// Where the program cannot be sure to give the database's result, a volume
// that is no number, a sum past 64 bits, an area that is no number or whose
// group holds it in more than one form, they give none: the grouped
// statement then decides. They read the rows from the first.

// The rows of batchedNutzungsnachweisWOStatement from those of
// batchedNutzungsnachweisWODetailStatement.
std::optional<RowSet> groupedLocationRows(RowSet& detail);

// The rows of batchedNutzungsnachweisNAStatement from those of
// batchedNutzungsnachweisNADetailStatement.
std::optional<RowSet> groupedUseTypeRows(RowSet& detail);

struct UsageProofRows {
    RowSet location;
    RowSet useType;
};

// The rows of both grouped statements from those of
// batchedUsageProofsDetailStatement.
std::optional<UsageProofRows> groupedUsageProofRows(RowSet& detail);

} // namespace kl
