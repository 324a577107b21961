/*
 * Groups ungrouped log rows in memory into what each lot shows. readLotCodes() collects codes and
 * locations, readChunkParties() owners, buyers and the clients of each list; both walk the rows
 * once, let LotFinder pick the groups of a row's lot, and choose the shown texts after the last
 * row. Values are handled as ids from a ValueIds that lives for one call, so ids of different
 * calls must not be compared. For rows that carry both kinds at once, lotLogAndBillingRows() marks
 * which rows count for the lot logs and which for the billing.
 */
#include "reports/KontrolllisteLogRows.h"

#include "database/RowSet.h"
#include "database/SqliteCollation.h"
#include "reports/GroupedValues.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

namespace kl {

namespace {

// The order is that of the joined location text; the first level is the one shown without a slash.
constexpr std::array<const char*, 6> kLevels{"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"};

// For values shown unchanged, where leastBinary() still wants a function; a null stays null until
// toString() makes it empty.
QVariant asStored(const QVariant& value)
{
    return value;
}

// The texts as the sheet's own statements show them: the lot key "<leer>"
// for none, other texts empty for none, a location level below the first
// behind a "/".
QVariant shownLotKey(const QVariant& los)
{
    return los.isNull() ? QVariant(QStringLiteral("<leer>")) : los;
}

QVariant emptyForNull(const QVariant& value)
{
    return value.isNull() ? QVariant(QLatin1String("")) : value;
}

// SQLite's text of a number joined to a text: 15 digits, a real always with
// its decimal point.
QString joinedNumberText(const QVariant& number)
{
    if (number.typeId() != QMetaType::Double)
        return QString::number(number.toLongLong());
    // Format 'g' drops the point of a whole number, so it is put back before any exponent: 3.0
    // gives "3" and becomes "3.0", 1e20 gives "1e+20" and becomes "1.0e+20", 2.5 stays. Infinities
    // and NaN get no ".0".
    QString text = QString::number(number.toDouble(), 'g', 15);
    const qsizetype exponent = text.indexOf(u'e');
    const QStringView mantissa = QStringView(text).left(exponent < 0 ? text.size() : exponent);
    if (!mantissa.contains(u'.') && std::isfinite(number.toDouble()))
        text.insert(mantissa.size(), QStringLiteral(".0"));
    return text;
}

// A null level loses its slash too, while an empty text keeps it: 12, null and "a" join to "12/a",
// but 12, "" and "a" to "12//a".
QVariant shownLevel(const QVariant& level)
{
    if (level.isNull())
        return QVariant(QLatin1String(""));
    // Numbers go by their stored type, since QVariant's own text of the real 3.0 would be "3".
    // Bytes are read as UTF-8.
    switch (level.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return QVariant(u'/' + joinedNumberText(level));
    case QMetaType::QByteArray:
        return QVariant(u'/' + QString::fromUtf8(level.toByteArray()));
    default:
        return QVariant(u'/' + level.toString());
    }
}

// A lot's rows mostly come one after the other: its key is made only where
// the values as stored change.
template <typename Groups> class LotFinder {
public:
    LotFinder(const RowSet& rows, ValueIds& values)
        : m_values(values), m_columns{rows.column(QStringLiteral("liste")),
                                      rows.column(QStringLiteral("lot")),
                                      rows.column(QStringLiteral("dsart"))}
    {
    }

    // None for a lot without dsart.
    std::pair<const QString*, Groups*> groupsOf(const RowSet& rows)
    {
        std::array<int, 3> key{};
        for (std::size_t i = 0; i < key.size(); ++i)
            key[i] = m_values.idOf(rows, m_columns[i]);
        if (key != m_lastKey) {
            m_lastKey = key;
            // Cleared before the dsart is checked, so that a lot without dsart is remembered as
            // none and its next rows do not get the groups of the lot before.
            m_last = {nullptr, nullptr};
            if (const QVariant& dsart = m_values.value(key[2]); !dsart.isNull()) {
                // Finds the groups again when a lot's rows are interrupted by another lot's; new
                // ones are made only for a key not met yet.
                auto& entry = *m_groups
                                   .try_emplace(lotKey(m_values.value(key[0]).toString(),
                                                       m_values.value(key[1]), dsart))
                                   .first;
                m_last = {&entry.first, &entry.second};
            }
        }
        return m_last;
    }

    // Node-based: a lot's groups stay where they are while others join.
    std::unordered_map<QString, Groups>& groups() { return m_groups; }

private:
    // Shared with the function that made the finder, which reads its other columns through the
    // same ids; it must outlive the finder.
    ValueIds& m_values;
    std::array<qsizetype, 3> m_columns;
    std::array<int, 3> m_lastKey{-1, -1, -1};
    std::pair<const QString*, Groups*> m_last{nullptr, nullptr};
    std::unordered_map<QString, Groups> m_groups;
};

// The groups of one lot while the rows are read. Each code is grouped by its own column, a
// location by seven together: the lot number and the six levels.
struct CodesAndLocations {
    GroupedRows ha;
    GroupedRows hs;
    GroupedRows gkl;
    GroupedRows locations{1 + kLevels.size()};
};

LotCodes shownCodes(const CodesAndLocations& groups, const ValueIds& values)
{
    LotCodes lot;
    // The two arrays run in parallel: the same position must name the same code in both.
    QStringList LotCodes::*lists[] = {&LotCodes::ha, &LotCodes::hs, &LotCodes::gkl};
    const GroupedRows* byCode[] = {&groups.ha, &groups.hs, &groups.gkl};
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        for (const auto& group : byCode[i]->inGroupOrder(values))
            (lot.*lists[i]) << leastBinary(group[0], values, &asStored).toString();
    }
    // Distinct: groups that show alike are one line, where the first of them
    // stands.
    std::vector<std::vector<QVariant>> lines;
    for (const auto& group : groups.locations.inGroupOrder(values)) {
        // Column 0 is the row's own lot number and column 1 the first level; the levels from
        // column 2 on bring their slash.
        std::vector<QVariant> shown{leastBinary(group[0], values, &shownLotKey),
                                    leastBinary(group[1], values, &emptyForNull)};
        for (std::size_t i = 2; i < group.size(); ++i)
            shown.push_back(leastBinary(group[i], values, &shownLevel));
        // Compared column by column, not as joined text: a first level "a/b" and the levels "a"
        // and "b" both read "a/b" but stay two lines. A null and an empty first level show alike
        // and become one.
        if (std::find(lines.begin(), lines.end(), shown) != lines.end())
            continue;
        LocationLine line{shown[0].toString(), QString()};
        for (std::size_t i = 1; i < shown.size(); ++i)
            line.text += shown[i].toString();
        lot.locations.push_back(line);
        // Moved last, since the line above still takes its texts from shown.
        lines.push_back(std::move(shown));
    }
    return lot;
}

// The owner columns in the order the sheet's own statement groups them.
constexpr std::array<const char*, 6> kOwnerGroups{"a3_name",  "a2_name",  "frei5",
                                                  "zustext5", "a3_kunde", "a2_kunde"};

// One buyer of a lot: the ids of each spelling met for both names, and the least log and billing
// row, which set its place among the buyers.
struct Buyer {
    std::array<int, 2> groups; // of vorname and name
    std::vector<int> vornames;
    std::vector<int> names;
    qint64 firstLog;
    qint64 firstRow;
};

struct OwnersAndBuyers {
    GroupedRows owners{kOwnerGroups.size()};
    std::vector<Buyer> buyers;
};

void addBuyer(std::vector<Buyer>& buyers, const std::array<int, 2>& ids, const ValueIds& values,
              qint64 log, qint64 row)
{
    // Compared by group, not by id, so that spellings of one group make one buyer.
    const std::array<int, 2> groups{values.groupOf(ids[0]), values.groupOf(ids[1])};
    auto buyer = std::find_if(buyers.begin(), buyers.end(),
                              [&](const Buyer& b) { return b.groups == groups; });
    if (buyer == buyers.end()) {
        buyers.push_back({groups, {ids[0]}, {ids[1]}, log, row});
        return;
    }
    // Each new spelling is kept once, because the one to show can be chosen only when all rows are
    // read.
    for (auto [met, id] : {std::pair{&buyer->vornames, ids[0]}, std::pair{&buyer->names, ids[1]}}) {
        if (std::find(met->begin(), met->end(), id) == met->end())
            met->push_back(id);
    }
    // The two minima are taken separately: log 5 with row 9 and log 7 with row 2 leave 5 and 2.
    buyer->firstLog = std::min(buyer->firstLog, log);
    buyer->firstRow = std::min(buyer->firstRow, row);
}

// Sorts the buyers in place, which is why the groups are not const.
LotParties shownParties(OwnersAndBuyers& groups, const ValueIds& values)
{
    LotParties lot;
    for (const auto& group : groups.owners.inGroupOrder(values)) {
        QString shown[kOwnerGroups.size()];
        for (std::size_t i = 0; i < group.size(); ++i)
            shown[i] = leastBinary(group[i], values, &emptyForNull).toString();
        // From the order of kOwnerGroups to that of OwnerRow: the customer ids, 4 and 5 there,
        // move behind their names.
        lot.owners.push_back({shown[0], shown[4], shown[1], shown[5], shown[2], shown[3]});
    }
    // Each buyer where it first occurs: the lot's logs in their order, the
    // billing rows of a log in theirs.
    std::stable_sort(groups.buyers.begin(), groups.buyers.end(),
                     [](const Buyer& left, const Buyer& right) {
                         // The log decides before the row: (5, 9) stands before (7, 1). Where all
                         // rows are 0, the stable sort leaves buyers with the same first log in
                         // the order in which they were met.
                         return std::pair(left.firstLog, left.firstRow) <
                                std::pair(right.firstLog, right.firstRow);
                     });
    // Vorname and name are chosen independently, so the pair shown need not stand together in a
    // stored row.
    for (const Buyer& buyer : groups.buyers)
        lot.buyers << leastBinary(buyer.vornames, values, &asStored).toString() + u' ' +
                          leastBinary(buyer.names, values, &asStored).toString();
    return lot;
}

} // namespace

// The separator keeps the parts apart: without it, list "1" with lot "23" and list "12" with lot
// "3" would run together. A lot is found in the readers' results by the key made here.
QString lotKey(const QString& liste, const QVariant& lot, const QVariant& dsart)
{
    return sameTextKey(liste) + QChar(0x1F) + groupKey(lot) + QChar(0x1F) + groupKey(dsart);
}

// Without only, every row counts; otherwise it needs an entry for each row from the current
// position on. The rows are left at their end, and lots without dsart are missing from the result.
std::unordered_map<QString, LotCodes> readLotCodes(RowSet& rows, const std::vector<bool>* only)
{
    ValueIds values;
    LotFinder<CodesAndLocations> finder(rows, values);
    const qsizetype codes[] = {rows.column(QStringLiteral("ha")), rows.column(QStringLiteral("hs")),
                               rows.column(QStringLiteral("gkl"))};
    std::array<qsizetype, 1 + kLevels.size()> place{};
    // The lot number as stored, not the lot key in column "lot": a null must still be seen here
    // for shownLotKey() to replace it.
    place[0] = rows.column(QStringLiteral("los"));
    for (std::size_t i = 0; i < kLevels.size(); ++i)
        place[i + 1] = rows.column(QString::fromLatin1(kLevels[i]));
    for (std::size_t row = 0; !rows.eof(); rows.moveNext(), ++row) {
        if (only && !(*only)[row])
            continue;
        CodesAndLocations* groups = finder.groupsOf(rows).second;
        if (!groups)
            continue;
        GroupedRows* byCode[] = {&groups->ha, &groups->hs, &groups->gkl};
        GroupedRows::Ids ids{};
        for (std::size_t i = 0; i < std::size(codes); ++i) {
            ids[0] = values.idOf(rows, codes[i]);
            byCode[i]->add(ids, values);
        }
        // Reuses ids: the codes needed slot 0 alone, and now all seven slots are overwritten.
        for (std::size_t i = 0; i < place.size(); ++i)
            ids[i] = values.idOf(rows, place[i]);
        groups->locations.add(ids, values);
    }
    std::unordered_map<QString, LotCodes> lots;
    for (const auto& [key, groups] : finder.groups())
        lots.emplace(key, shownCodes(groups, values));
    return lots;
}

namespace {

// Keeps the least log for each client, whatever the row order: client 7 met with log 20 and then
// 12 is kept with 12.
void addClient(std::vector<std::pair<qint64, qint64>>& clients, qint64 personal, qint64 log)
{
    auto found = std::find_if(clients.begin(), clients.end(),
                              [&](const auto& client) { return client.first == personal; });
    if (found == clients.end())
        clients.emplace_back(personal, log);
    else
        found->second = std::min(found->second, log);
}

} // namespace

// Takes only as readLotCodes() does and also reads from the current position to the end. Clients
// are gathered per list, owners and buyers per lot.
ChunkParties readChunkParties(RowSet& rows, const std::vector<bool>* only)
{
    ValueIds values;
    LotFinder<OwnersAndBuyers> finder(rows, values);
    const qsizetype liste = rows.column(QStringLiteral("liste"));
    const qsizetype client = rows.column(QStringLiteral("id_personal"));
    std::array<qsizetype, kOwnerGroups.size()> ownerColumns{};
    for (std::size_t i = 0; i < kOwnerGroups.size(); ++i)
        ownerColumns[i] = rows.column(QString::fromLatin1(kOwnerGroups[i]));
    const qsizetype buyer = rows.column(QStringLiteral("buyer"));
    const qsizetype vorname = rows.column(QStringLiteral("vorname"));
    const qsizetype name = rows.column(QStringLiteral("name"));
    const qsizetype log = rows.column(QStringLiteral("id_log"));
    // SQL Server has no row number: there a log's buyers come in its order.
    const qsizetype billingRow = rows.columns().contains(QStringLiteral("billing_row"))
                                     ? rows.column(QStringLiteral("billing_row"))
                                     : -1;
    // Per list, each client with its first log: the list by the group of
    // its number, and one of its spellings.
    struct ListClients {
        int spelling;
        std::vector<std::pair<qint64, qint64>> clients;
    };
    std::unordered_map<int, ListClients> clientsOfList;
    for (std::size_t row = 0; !rows.eof(); rows.moveNext(), ++row) {
        if (only && !(*only)[row])
            continue;
        // Every log of the list type counts for the clients, a lot or none.
        const bool hasClient = !rows.isNull(client) && rows.integer(client) > 0;
        if (hasClient) {
            const int spelling = values.idOf(rows, liste);
            // Keyed by the group of the list number, so its spellings share one entry; the first
            // one met stays as its spelling.
            ListClients& list =
                clientsOfList.try_emplace(values.groupOf(spelling), ListClients{spelling, {}})
                    .first->second;
            addClient(list.clients, rows.integer(client), rows.integer(log));
        }
        // Has to follow the client step: the continue for a lot without dsart would otherwise drop
        // that log's client.
        OwnersAndBuyers* groups = finder.groupsOf(rows).second;
        if (!groups)
            continue;
        // A record is enough here, whatever its id: a client with id 0 brings owner rows though it
        // is not counted among the list's clients above.
        if (!rows.isNull(client)) {
            GroupedRows::Ids ids{};
            for (std::size_t i = 0; i < ownerColumns.size(); ++i)
                ids[i] = values.idOf(rows, ownerColumns[i]);
            groups->owners.add(ids, values);
        }
        // Null when the log has no billing row or its buyer has no record; such rows name no
        // buyer.
        if (!rows.isNull(buyer))
            addBuyer(groups->buyers, {values.idOf(rows, vorname), values.idOf(rows, name)}, values,
                     rows.integer(log), billingRow < 0 ? 0 : rows.integer(billingRow));
    }
    ChunkParties parties;
    for (auto& [key, groups] : finder.groups())
        parties.lots.emplace(key, shownParties(groups, values));
    for (auto& [group, list] : clientsOfList) {
        // Orders by first log: client 7 from log 12 and client 3 from log 5 come out as 3, 7.
        std::stable_sort(
            list.clients.begin(), list.clients.end(),
            [](const auto& left, const auto& right) { return left.second < right.second; });
        // The group ids mean nothing once values is gone, so the result is keyed by the text of
        // the list number.
        std::vector<qint64>& ids =
            parties.clientsOfList[sameTextKey(values.value(list.spelling).toString())];
        for (const auto& c : list.clients)
            ids.push_back(c.first);
    }
    return parties;
}

// A log with locations L1 and L2 and billing rows B1 and B2 comes as L1B1, L1B2, L2B1, L2B2. The
// lot log marks are then yes, no, yes, no: each location once. The billing marks are yes, yes, no,
// no: each billing row once, at the first location.
LotLogAndBillingRows lotLogAndBillingRows(RowSet& rows)
{
    const qsizetype log = rows.column(QStringLiteral("kl_log"));
    const qsizetype listType = rows.column(QStringLiteral("kl_list_type"));
    const qsizetype location = rows.column(QStringLiteral("kl_location"));
    using Id = std::optional<qint64>;
    // Null becomes an empty Id, and two empty ones are equal, so the rows of a log without a
    // location still count as one location.
    const auto idOf = [&rows](qsizetype column) {
        return rows.isNull(column) ? Id() : Id(rows.integer(column));
    };
    LotLogAndBillingRows marks;
    marks.lotLogs.reserve(rows.rowCount());
    marks.billing.reserve(rows.rowCount());
    std::pair<Id, Id> lastLog;
    Id lastLocation;
    Id firstLocation;
    for (rows.rewind(); !rows.eof(); rows.moveNext()) {
        const std::pair<Id, Id> now{idOf(log), idOf(listType)};
        const Id where = idOf(location);
        // The check for the first row is needed because a first row with both ids null would equal
        // the initial lastLog.
        const bool newLog = marks.lotLogs.empty() || now != lastLog;
        if (newLog)
            firstLocation = where;
        // Looks back one row only, so the rows of a log, and within it those of a location, must
        // be adjacent: L1, L2, L1 would mark L1 twice.
        marks.lotLogs.push_back(newLog || where != lastLocation);
        marks.billing.push_back(where == firstLocation);
        lastLog = now;
        lastLocation = where;
    }
    // The readers start where the rows stand, so they are handed back at the first row.
    rows.rewind();
    return marks;
}

} // namespace kl
