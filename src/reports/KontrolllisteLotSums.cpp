#include "reports/KontrolllisteLotSums.h"

#include "database/DatabaseError.h"
#include "database/SqliteCollation.h"
#include "database/SqliteConnection.h"
#include "database/SqliteSum.h"
#include "reports/GroupedValues.h"
#include "reports/KontrolllisteBatchedStatements.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <numeric>
#include <unordered_map>
#include <vector>

namespace kl {

namespace {

QVariant asStored(const QVariant& value)
{
    return value;
}

constexpr std::array<const char*, 4> kVolumes{"kubatur", "kubrm", "kubatro", "stk"};

struct Lot {
    // The bare columns of the lots statement, by their value ids: SQLite
    // takes them from the row that last lowered its last min(), min(id_log).
    int liste;
    int dsart;
    qint64 firstLog;
    std::vector<int> keys; // the lot key's values in the order met
    std::array<SqliteSum, kVolumes.size()> sums;
};

using Groups = std::array<int, 3>; // of liste, lot key and dsart

struct GroupsHash {
    std::size_t operator()(const Groups& groups) const
    {
        return qHashMulti(0, groups[0], groups[1], groups[2]);
    }
};

// The lots in the order of the rows, or none where a row is one whose
// grouping only the database can be sure of.
std::optional<std::vector<Lot>> groupedLots(RowSet& rows, ValueIds& values,
                                            const std::vector<bool>* only)
{
    const qsizetype liste = rows.column(QStringLiteral("liste"));
    const qsizetype key = rows.column(QStringLiteral("lot"));
    const qsizetype dsart = rows.column(QStringLiteral("dsart"));
    const qsizetype log = rows.column(QStringLiteral("id_log"));
    std::array<qsizetype, kVolumes.size()> volumes{};
    for (std::size_t i = 0; i < kVolumes.size(); ++i)
        volumes[i] = rows.column(QString::fromLatin1(kVolumes[i]));

    std::vector<Lot> lots;
    std::unordered_map<Groups, std::size_t, GroupsHash> lotOfGroups;
    std::vector<qint64> logsMet;
    logsMet.reserve(rows.rowCount());
    Groups lastGroups{-1, -1, -1};
    std::size_t last = 0;
    for (std::size_t row = 0; !rows.eof(); rows.moveNext(), ++row) {
        if (only && !(*only)[row])
            continue;
        // A text dsart would group apart in its dsart group, which compares
        // texts in binary, and a real one could show as 2 or 2.0 there; a
        // log without a whole id has no sure place in min(id_log).
        if ((!rows.isNull(dsart) && !rows.isWholeNumber(dsart)) || !rows.isWholeNumber(log))
            return std::nullopt;
        const std::array<int, 3> ids{values.idOf(rows, liste), values.idOf(rows, key),
                                     values.idOf(rows, dsart)};
        const Groups groups{values.groupOf(ids[0]), values.groupOf(ids[1]), values.groupOf(ids[2])};
        const qint64 id = rows.integer(log);
        logsMet.push_back(id);
        if (groups != lastGroups) {
            const auto [found, added] = lotOfGroups.try_emplace(groups, lots.size());
            if (added)
                lots.push_back({ids[0], ids[2], id, {}, {}});
            last = found->second;
            lastGroups = groups;
        }
        Lot& lot = lots[last];
        // min() keeps the first of equal values.
        if (id < lot.firstLog) {
            lot.firstLog = id;
            lot.liste = ids[0];
            lot.dsart = ids[2];
        }
        if (std::find(lot.keys.begin(), lot.keys.end(), ids[1]) == lot.keys.end())
            lot.keys.push_back(ids[1]);
        // A text or blob volume is converted by sum() first: left to it.
        for (std::size_t i = 0; i < volumes.size(); ++i) {
            if (!lot.sums[i].add(rows, volumes[i]))
                return std::nullopt;
        }
    }
    // A log met twice, through a location stored twice, would be added
    // twice here, but once by the lots statement.
    std::sort(logsMet.begin(), logsMet.end());
    if (std::adjacent_find(logsMet.begin(), logsMet.end()) != logsMet.end())
        return std::nullopt;
    return lots;
}

// The lots statement orders by liste in its column's collation, then by the
// first log: where a list's lots show one spelling, the order within the
// list is that of the first logs whatever the collation. Across lists the
// order does not count. None where a list's lots show spellings apart, or
// two of them share a first log (ids stored twice), where only the
// database knows its order.
std::optional<std::vector<std::size_t>> lotOrder(const std::vector<Lot>& lots,
                                                 const ValueIds& values)
{
    // A part has a few spellings of its lists: they are ranked once.
    std::unordered_map<int, std::size_t> rank;
    for (const Lot& lot : lots)
        rank.try_emplace(lot.liste, 0);
    std::vector<int> spellings;
    std::unordered_map<QString, int> spellingOfList;
    for (const auto& [spelling, unranked] : rank) {
        if (!spellingOfList.try_emplace(sameTextKey(values.value(spelling).toString()), spelling)
                 .second)
            return std::nullopt;
        spellings.push_back(spelling);
    }
    std::sort(spellings.begin(), spellings.end(), [&](int left, int right) {
        return compareBinary(values.value(left), values.value(right)) < 0;
    });
    // Values equal in binary, such as 1 and 1.0, share their rank.
    for (std::size_t i = 0, ranked = 0; i < spellings.size(); ++i) {
        if (i > 0 && compareBinary(values.value(spellings[i - 1]), values.value(spellings[i])) != 0)
            ranked = i;
        rank[spellings[i]] = ranked;
    }
    std::vector<std::pair<std::size_t, qint64>> keys(lots.size());
    for (std::size_t i = 0; i < lots.size(); ++i)
        keys[i] = {rank.at(lots[i].liste), lots[i].firstLog};
    std::vector<std::size_t> order(lots.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t left, std::size_t right) { return keys[left] < keys[right]; });
    for (std::size_t i = 1; i < order.size(); ++i) {
        if (keys[order[i - 1]] == keys[order[i]])
            return std::nullopt;
    }
    return order;
}

} // namespace

std::optional<RowSet> lotsFromLogs(RowSet& rows, bool withAverages, const std::vector<bool>* only)
{
    ValueIds values;
    const std::optional<std::vector<Lot>> lots = groupedLots(rows, values, only);
    if (!lots)
        return std::nullopt;
    const std::optional<std::vector<std::size_t>> order = lotOrder(*lots, values);
    if (!order)
        return std::nullopt;

    QStringList columns{QStringLiteral("liste"), QStringLiteral("lot"), QStringLiteral("dsart"),
                        QStringLiteral("first_log")};
    for (const char* volume : kVolumes)
        columns << QString::fromLatin1(volume);
    columns << QStringLiteral("dsart_group");
    if (withAverages)
        columns << QStringLiteral("dkub");
    RowSet result(columns);

    if (order->empty())
        return result;
    // round() and the division of whole or real numbers are SQLite's own:
    // the terms are its own too, evaluated over the sums. Where that
    // connection fails (no memory), the lots statement computes the same and
    // reports its own failure, if any.
    try {
        const std::unique_ptr<SqliteConnection> terms =
            SqliteConnection::openReadOnly(QStringLiteral(":memory:"));
        const QString termsText = lotTermsOfSumsText(withAverages);
        for (std::size_t index : *order) {
            const Lot& lot = (*lots)[index];
            std::array<QVariant, kVolumes.size()> sums;
            for (std::size_t i = 0; i < sums.size(); ++i) {
                // Whole numbers past 64 bits fail the statement: it says so.
                const std::optional<QVariant> sum = lot.sums[i].result();
                if (!sum)
                    return std::nullopt;
                sums[i] = *sum;
            }
            const QVariant& dsart = values.value(lot.dsart);
            const RowSet derived = terms->run(termsText, {dsart, sums[0], sums[1], sums[3]});
            result.appendVariant(values.value(lot.liste));
            result.appendVariant(leastBinary(lot.keys, values, &asStored));
            result.appendVariant(dsart);
            result.appendInteger(lot.firstLog);
            for (const QVariant& sum : sums)
                result.appendVariant(sum);
            result.appendVariant(derived.value(0));
            if (withAverages)
                result.appendVariant(derived.value(1));
            result.endRow();
        }
    } catch (const DatabaseError&) {
        return std::nullopt;
    }
    return result;
}

} // namespace kl
