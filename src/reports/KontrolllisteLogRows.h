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
std::unordered_map<QString, LotCodes> readLotCodes(RowSet& rows);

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

// From the rows of batchedLotBillingStatement.
ChunkParties readChunkParties(RowSet& rows);

} // namespace kl
