#pragma once

#include "reports/NutzungsnachweisBatchedRows.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kl {

class Database;

// The usage proofs' statements started for the sheets a run writes, read
// while the sheets before them are written. Where both sheets read together,
// the first to ask takes the rows of both, and the use types' wait here.
class UsageProofsAhead {
public:
    UsageProofsAhead() = default;
    UsageProofsAhead(Database& database, const QString& listType, const QStringList& listNumbers,
                     bool location, bool useType);

    RowSet locationRows(Database& database, const QString& listType,
                        const QStringList& listNumbers);
    RowSet useTypeRows(Database& database, const QStringList& listNumbers);

private:
    void bothRows(Database& database, const QString& listType, const QStringList& listNumbers);

    std::vector<ReadAhead> m_location;
    std::vector<ReadAhead> m_useType;
    std::vector<ReadAhead> m_both;
    QString m_listType;
    bool m_together = false;
    std::optional<UsageProofRows> m_taken;
};

} // namespace kl
