#pragma once

#include "database/SqlStatement.h"

#include <QString>
#include <QStringList>

namespace kl {

// The usage proofs read in one pass over the logs: each log row's volume goes
// into planm, ze or nh by a conditional sum, where the exact statements look
// the row up again four times. The rows are those of the exact statements,
// ordered explicitly as SQLite returns the exact ones.

// Volumes and areas per forest location, ordered by the six levels and the
// area; the list type is bound once, then one value per list number.
SqlStatement batchedNutzungsnachweisWOStatement(const QString& listType,
                                                const QStringList& listNumbers);
// SQLite only: the same statement's detail rows, a row per log and area in
// the order its grouping meets them, for a program that groups them itself
// (see UsageProofGroups.h). Bound alike.
SqlStatement batchedNutzungsnachweisWODetailStatement(const QString& listType,
                                                      const QStringList& listNumbers);

// Volumes and areas per use type ("Holzliste" rows only), ordered by the use
// type, the grand total last; one value per list number.
SqlStatement batchedNutzungsnachweisNAStatement(const QStringList& listNumbers);
// SQLite only: its rows before either grouping, with the area's and the use
// type's ids (kl_area, kl_use_type) that the inner grouping takes.
SqlStatement batchedNutzungsnachweisNADetailStatement(const QStringList& listNumbers);

// SQLite only, for "Holzliste": the detail rows of both statements above in
// one pass over the logs. Each log row comes with its location, its use type
// and the areas that either statement finds for it, each flagged by the
// statement that finds it (kl_by_location, kl_by_use_type), and the rowid of
// every table read, by which the rows of each statement are told apart again
// (see UsageProofGroups.h). One value per list number.
SqlStatement batchedUsageProofsDetailStatement(const QStringList& listNumbers);

} // namespace kl
