/*
 * Starts the statements for the sheets wanted and later hands their rows over, sheet by sheet.
 * Where both sheets can be read by one statement, the first request fetches the rows of both and
 * keeps the other sheet's in m_taken; otherwise each sheet has its own statements.
 */
#include "reports/UsageProofsAhead.h"

#include <utility>

namespace kl {

UsageProofsAhead::UsageProofsAhead(Database& database, const QString& listType,
                                   const QStringList& listNumbers, bool location, bool useType)
{
    if (location && useType && usageProofsReadTogether(database, listType)) {
        // Kept because useTypeRows() is given no list type, yet may be the first to ask.
        m_listType = listType;
        m_both = startUsageProofRows(database, listNumbers);
        m_together = true;
        return;
    }
    if (location)
        m_location = startLocationRows(database, listType, listNumbers);
    if (useType)
        m_useType = startUseTypeRows(database, listNumbers);
}

RowSet UsageProofsAhead::locationRows(Database& database, const QString& listType,
                                      const QStringList& listNumbers)
{
    if (m_together && !m_taken)
        bothRows(database, listType, listNumbers);
    // The rows are moved out, so each sheet gets them once. The second sheet's list numbers are
    // not looked at here: both requests must name the same lists.
    if (m_together)
        return std::move(m_taken->location);
    return batchedLocationRows(database, listType, listNumbers, kUsageProofListsPerChunk,
                               std::exchange(m_location, {}));
}

RowSet UsageProofsAhead::useTypeRows(Database& database, const QStringList& listNumbers)
{
    if (m_together && !m_taken)
        bothRows(database, m_listType, listNumbers);
    if (m_together)
        return std::move(m_taken->useType);
    return batchedUseTypeRows(database, listNumbers, kUsageProofListsPerChunk,
                              std::exchange(m_useType, {}));
}

void UsageProofsAhead::bothRows(Database& database, const QString& listType,
                                const QStringList& listNumbers)
{
    // Taken once: a failure leaves the use types to their own statements.
    std::vector<ReadAhead> both = std::exchange(m_both, {});
    // Set back to true only after the rows have arrived. If the call throws, later requests find
    // it false and run their own statements.
    m_together = false;
    m_taken = batchedUsageProofRows(database, listType, listNumbers, kUsageProofListsPerChunk,
                                    std::move(both));
    m_together = true;
}

} // namespace kl
