#pragma once

#include "reports/KontrolllisteData.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <unordered_map>
#include <vector>

namespace kl {

class RowSet;

// The batched source reads the logs of a chunk's lots ungrouped, a row per
// log (and billing row), and groups them per lot here as the sheet's own
// statements group them in the database: a lot has a handful of groups,
// where the database would sort every log of the chunk once per kind. The
// readers below run where the rows were read (see RowDigest), so they touch
// nothing but their rows and their result.

// A lot's key: its list number, lot key and dsart as the statements compare
// them.
QString lotKey(const QString& liste, const QVariant& lot, const QVariant& dsart);

// ha, hs, gkl and the location lines of a lot.
struct LotCodes {
    QStringList ha;
    QStringList hs;
    QStringList gkl;
    std::vector<LocationLine> locations;
};

// By lot key, from the rows of batchedLotLogsStatement. A lot without dsart
// has none: its own statements compare dsart with a null.
// The rows in only (one flag per row) are the statement's where only is
// given: the others belong to another statement read with it.
std::unordered_map<QString, LotCodes> readLotCodes(RowSet& rows,
                                                   const std::vector<bool>* only = nullptr);

// The owner rows and the buyers of a lot.
struct LotParties {
    std::vector<OwnerRow> owners;
    QStringList buyers;
};

struct ChunkParties {
    std::unordered_map<QString, LotParties> lots; // by lot key
    // By list number as sameTextKey gives it: the personal ids of the list's
    // clients in the order of their first logs.
    std::unordered_map<QString, std::vector<qint64>> clientsOfList;
};

// From the rows of batchedLotBillingStatement; only as for readLotCodes.
ChunkParties readChunkParties(RowSet& rows, const std::vector<bool>* only = nullptr);

// Which rows of batchedLotLogsWithBillingStatement each statement would have
// returned: the lot logs one per log and location, the billing rows those of
// each log's first location.
struct LotLogAndBillingRows {
    std::vector<bool> lotLogs;
    std::vector<bool> billing;
};
LotLogAndBillingRows lotLogAndBillingRows(RowSet& rows);

} // namespace kl
