#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/SqliteCollation.h"
#include "database/SqliteSum.h"
#include "reports/GroupedValues.h"
#include "reports/KontrolllisteBatchedStatements.h"
#include "reports/KontrolllisteData.h"
#include "reports/KontrolllisteLogRows.h"
#include "reports/KontrolllisteLotSums.h"
#include "reports/TablesReadTogether.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>
#include <unordered_map>

namespace kl {

namespace {

QString sameText(const QString& text)
{
    return sameTextKey(text);
}

// Lists per statement that reads the logs of lots: small enough that the
// parts of the next chunk are read side by side while the last chunk is
// written.
constexpr qsizetype kListsPerLogRead = 64;

template <typename Each> void forChunks(const QStringList& values, Each each)
{
    for (qsizetype first = 0; first < values.size(); first += kMaxValuesPerStatement)
        each(values.mid(first, kMaxValuesPerStatement));
}

class BatchedSource : public KontrolllisteSource {
public:
    BatchedSource(Database& database, QString listType, int listsPerChunk)
        : m_database(database), m_listType(std::move(listType)),
          // At most half the values a statement may bind: lists bound twice fit.
          m_listsPerChunk(std::clamp(listsPerChunk, 1, kMaxValuesPerStatement / 2 - 1)),
          m_lotsWithAverages(sameText(m_listType) == sameText(QStringLiteral("Holzliste"))),
          m_lotsFromLogs(database.dialect() == SqlDialect::Sqlite && sqliteSumsAddPlainly())
    {
    }

    int listsPerRead() const override { return m_listsPerChunk; }

    // Each kind is read for the whole chunk when the first list needs it:
    // the clients before the first block's head is complete, the lots and
    // their rows before its first lot.
    void readAhead(const QStringList& listNumbers) override
    {
        m_chunk = Chunk{};
        m_started = Started{};
        m_clientsRead = false;
        m_lotsRead = false;
        m_lotLogsTaken = false;
        m_codes.clear();
        for (const QString& number : listNumbers) {
            const QString key = sameText(number);
            m_chunk.listOfNumber.push_back(m_chunk.listIndex.value(key, m_chunk.lists.size()));
            if (m_chunk.listIndex.contains(key)) {
                ++m_chunk.timesAsked[m_chunk.listOfNumber.back()];
                continue;
            }
            m_chunk.timesAsked.push_back(1);
            m_chunk.listIndex.insert(key, m_chunk.lists.size());
            m_chunk.lists.push_back({number, {}, {}});
        }
        m_chunk.distinct = distinctLists(listNumbers);
        // The next chunk was started when the last one had been taken.
        if (m_next.lists == m_chunk.distinct)
            m_started = std::move(m_next);
        else
            m_started = startReading(m_chunk.distinct);
        m_next = Started{};
        m_nextLists.clear();
    }

    // The next chunk starts once this one's rows are all taken: no more than
    // one chunk is read ahead.
    void readNext(const QStringList& listNumbers) override
    {
        m_nextLists = distinctLists(listNumbers);
    }

    KontrolllisteClient client(qsizetype list) override
    {
        if (!m_clientsRead) {
            guarded([this] { readClients(m_chunk); });
            m_clientsRead = true;
        }
        return listAt(list).client;
    }

    std::vector<KontrolllisteLot> lots(qsizetype list) override
    {
        if (!m_lotsRead) {
            // The clients read the billing rows first, which the lots then
            // take over.
            if (!m_clientsRead) {
                guarded([this] { readClients(m_chunk); });
                m_clientsRead = true;
            }
            guarded([this] {
                readLots(m_chunk);
                readLotDetails(m_chunk);
                readInvoices(m_chunk);
            });
            m_lotsRead = true;
            if (!m_nextLists.isEmpty()) {
                m_next = startReading(m_nextLists);
                m_nextLists.clear();
            }
            // Lots are handed out by copy from here on; the lookup by key
            // is done with.
            m_chunk.lots.clear();
        }
        // A list asked for once, as lists mostly are, gives its lots away.
        const std::size_t distinct = m_chunk.listOfNumber.at(static_cast<std::size_t>(list));
        if (--m_chunk.timesAsked[distinct] == 0)
            return std::move(m_chunk.lists[distinct].lots);
        return m_chunk.lists[distinct].lots;
    }

    void complete(qsizetype, KontrolllisteLot&) override {}

private:
    struct Chunk {
        std::vector<KontrolllisteList> lists; // one per distinct list number
        QStringList distinct;                 // their numbers
        QHash<QString, std::size_t> listIndex;
        std::vector<std::size_t> listOfNumber; // per number asked for
        std::vector<int> timesAsked;           // per distinct list, until its lots go
        QHash<QString, KontrolllisteLot*> lots;
        bool partiesTaken = false;
        ChunkParties parties; // of all parts, once taken
        // The lot of the last row looked up: a statement gives the rows of
        // a lot one after the other.
        struct {
            QVariant liste;
            QVariant lot;
            QVariant dsart;
            KontrolllisteLot* found = nullptr;
        } lastRow;
    };

    // The statements take each list once; a list asked for twice is shown
    // twice.
    static QStringList distinctLists(const QStringList& listNumbers)
    {
        QStringList distinct;
        QSet<QString> seen;
        for (const QString& number : listNumbers) {
            if (!seen.contains(sameText(number))) {
                seen.insert(sameText(number));
                distinct << number;
            }
        }
        return distinct;
    }

    // What a reader makes of a part's lot logs.
    struct LotLogDigest {
        std::unordered_map<QString, LotCodes> codes;
        std::optional<RowSet> lots; // the lots statement's rows, where made here
    };

    // The statements of a chunk whose values come from the lists alone.
    struct Started {
        QStringList lists;
        std::vector<QStringList> parts; // of the lists, kListsPerLogRead each or half that
        std::vector<ReadAhead> lots;
        // Per part of the chunk's lists.
        std::vector<ReadAhead> lotLogs;
        std::vector<std::shared_ptr<LotLogDigest>> lotLogDigests;
        ReadAhead averages;
        std::vector<ReadAhead> billing;
        std::vector<std::shared_ptr<ChunkParties>> parties;
    };

    // Every kind of a chunk starts reading, side by side where the database
    // can, in the order the writer takes them: the clients come from the
    // billing rows. The writer waits for them, not for the usage proofs.
    Started startReading(const QStringList& lists) const
    {
        constexpr WantedRows soon = WantedRows::Soon;
        Started started;
        started.lists = lists;
        // One statement that reads both kinds takes half as many lists: a
        // chunk's logs are then read on as many readers as by two.
        const qsizetype perPart = lotsTogether() ? kListsPerLogRead / 2 : kListsPerLogRead;
        for (qsizetype first = 0; first < lists.size(); first += perPart)
            started.parts.push_back(lists.mid(first, perPart));
        // The logs are read and grouped in parts, side by side: the part
        // a reader works on while the last chunk is written is no larger
        // than that chunk's first. The rows themselves are not kept.
        if (lotsTogether()) {
            for (const QStringList& part : started.parts) {
                auto parties = std::make_shared<ChunkParties>();
                auto digest = std::make_shared<LotLogDigest>();
                started.billing.push_back(m_database.start(
                    batchedLotLogsWithBillingStatement(m_listType, part),
                    [parties, digest, withAverages = m_lotsWithAverages](RowSet& rows) {
                        const LotLogAndBillingRows marks = lotLogAndBillingRows(rows);
                        *parties = readChunkParties(rows, &marks.billing);
                        rows.rewind();
                        digest->codes = readLotCodes(rows, &marks.lotLogs);
                        rows.rewind();
                        digest->lots = lotsFromLogs(rows, withAverages, &marks.lotLogs);
                        rows = RowSet();
                    },
                    soon));
                started.parties.push_back(std::move(parties));
                started.lotLogDigests.push_back(std::move(digest));
            }
        } else {
            startApart(started);
        }
        if (!m_lotsWithAverages)
            started.averages =
                m_database.start(batchedAveragePieceVolumeStatement(lists), {}, soon);
        return started;
    }

    // The billing rows and the lot logs each by their own statement.
    void startApart(Started& started) const
    {
        constexpr WantedRows soon = WantedRows::Soon;
        for (const QStringList& part : started.parts) {
            auto parties = std::make_shared<ChunkParties>();
            started.billing.push_back(m_database.start(
                batchedLotBillingStatement(m_listType, part),
                [parties](RowSet& rows) {
                    *parties = readChunkParties(rows);
                    rows = RowSet();
                },
                soon));
            started.parties.push_back(std::move(parties));
        }
        if (!m_lotsFromLogs) {
            for (const QStringList& part : started.parts)
                started.lots.push_back(m_database.start(lotsStatement(part), {}, soon));
        }
        const LotLogColumns columns =
            m_lotsFromLogs ? LotLogColumns::CodesAndVolumes : LotLogColumns::Codes;
        for (const QStringList& part : started.parts) {
            auto digest = std::make_shared<LotLogDigest>();
            started.lotLogs.push_back(m_database.start(
                batchedLotLogsStatement(m_listType, part, columns),
                [digest, fromLogs = m_lotsFromLogs,
                 withAverages = m_lotsWithAverages](RowSet& rows) {
                    digest->codes = readLotCodes(rows);
                    if (fromLogs) {
                        rows.rewind();
                        digest->lots = lotsFromLogs(rows, withAverages);
                    }
                    rows = RowSet();
                },
                soon));
            started.lotLogDigests.push_back(std::move(digest));
        }
    }

    // Where the lots come from the lot logs, one statement reads each part's
    // logs with their billing rows, for the file's own tables allow it.
    bool lotsTogether() const
    {
        if (!m_lotsTogether) {
            const QStringList tables = lotLogsWithBillingTables();
            m_lotsTogether = m_lotsFromLogs && tablesHaveRowIds(m_database, tables) &&
                             columnsNamedOnce(m_database, tables, lotLogsWithBillingColumns());
        }
        return *m_lotsTogether;
    }

    SqlStatement lotsStatement(const QStringList& lists) const
    {
        return m_lotsWithAverages ? batchedHolzlisteLotsStatement(m_listType, lists)
                                  : batchedLotsStatement(m_listType, lists);
    }

    const KontrolllisteList& listAt(qsizetype list) const
    {
        return m_chunk.lists[m_chunk.listOfNumber.at(static_cast<std::size_t>(list))];
    }

    template <typename Read> static void guarded(Read read)
    {
        try {
            read();
        } catch (const DatabaseError& error) {
            throw error.withHint(
                QStringLiteral(" (Die Kontrollliste liest mit zusammengefassten Abfragen; "
                               "mit „Abfragen=einzeln“ in der Konfigurationsdatei oder "
                               "„--statements exact“ liest sie mit den einzelnen.)"));
        }
    }

    KontrolllisteList* listOf(Chunk& chunk, const RowSet& rows)
    {
        const auto found =
            chunk.listIndex.constFind(sameText(rows.field(QStringLiteral("liste")).toString()));
        return found == chunk.listIndex.constEnd() ? nullptr : &chunk.lists[found.value()];
    }

    // The lot of a row; none for a row of a lot that the lot query did not
    // give, and none for a lot without dsart, whose own statements compare
    // dsart with a null and so find nothing.
    static KontrolllisteLot* lotOf(Chunk& chunk, const RowSet& rows)
    {
        QVariant dsart = rows.field(QStringLiteral("dsart"));
        if (dsart.isNull())
            return nullptr;
        QVariant liste = rows.field(QStringLiteral("liste"));
        QVariant lot = rows.field(QStringLiteral("lot"));
        auto& last = chunk.lastRow;
        if (last.found && liste == last.liste && lot == last.lot && dsart == last.dsart)
            return last.found;
        KontrolllisteLot* found = chunk.lots.value(lotKey(liste.toString(), lot, dsart));
        last = {std::move(liste), std::move(lot), std::move(dsart), found};
        return found;
    }

    // The parts of a kind, each given to each(index, rows): those a reader
    // runs last, so that the ones it has not begun run here meanwhile. The
    // parts hold lists apart, so their order does not matter.
    template <typename Each> static void takeParts(std::vector<ReadAhead>& parts, Each each)
    {
        std::vector<std::size_t> underWay;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i].underWay())
                underWay.push_back(i);
            else
                each(i, parts[i].take());
        }
        for (std::size_t i : underWay)
            each(i, parts[i].take());
    }

    // The parties of the chunk's lots and lists: the clients come from them
    // before the lots, the owners and buyers after.
    ChunkParties& partiesOf(Chunk& chunk)
    {
        if (!chunk.partiesTaken) {
            takeParts(m_started.billing, [&](std::size_t i, RowSet&& /*rows*/) {
                ChunkParties& part = *m_started.parties[i];
                chunk.parties.lots.merge(part.lots);
                chunk.parties.clientsOfList.merge(part.clientsOfList);
            });
            chunk.partiesTaken = true;
        }
        return chunk.parties;
    }

    // The last client of a list with a personal record is shown.
    void readClients(Chunk& chunk)
    {
        const ChunkParties& parties = partiesOf(chunk);
        std::vector<std::vector<qint64>> idsOfList(chunk.lists.size());
        for (std::size_t i = 0; i < chunk.lists.size(); ++i) {
            const auto found = parties.clientsOfList.find(sameText(chunk.lists[i].listNumber));
            if (found != parties.clientsOfList.end())
                idsOfList[i] = found->second;
        }
        QSet<qlonglong> seen;
        QVariantList ids;
        for (const std::vector<qint64>& ofList : idsOfList) {
            for (qint64 id : ofList) {
                if (!seen.contains(id)) {
                    seen.insert(id);
                    ids << id;
                }
            }
        }
        QHash<qlonglong, KontrolllisteClient> clients;
        for (qsizetype first = 0; first < ids.size(); first += kMaxValuesPerStatement) {
            RowSet personal = m_database.execute(
                batchedClientPersonalStatement(ids.mid(first, kMaxValuesPerStatement)));
            for (; !personal.eof(); personal.moveNext())
                clients.insert(personal.field(QStringLiteral("ID_PERSONAL")).toLongLong(),
                               clientOf(personal.field(QStringLiteral("VORNAME")),
                                        personal.field(QStringLiteral("NAME")),
                                        personal.field(QStringLiteral("strasse")),
                                        personal.field(QStringLiteral("plz")),
                                        personal.field(QStringLiteral("ort"))));
        }
        for (std::size_t i = 0; i < chunk.lists.size(); ++i) {
            for (qlonglong id : idsOfList[i]) {
                const auto found = clients.constFind(id);
                if (found != clients.constEnd())
                    chunk.lists[i].client = found.value();
            }
        }
    }

    // The codes of all parts; on SQLite the lots too, made from the same
    // rows, or else read with the lots statement.
    void takeLotLogs(Chunk& chunk)
    {
        if (m_lotLogsTaken)
            return;
        const auto use = [&](std::size_t i) {
            LotLogDigest& digest = *m_started.lotLogDigests[i];
            if (m_lotsFromLogs) {
                if (digest.lots)
                    readLotRows(chunk, std::move(*digest.lots));
                else
                    readLotRows(chunk, m_database.execute(lotsStatement(m_started.parts[i])));
            }
            m_codes.merge(digest.codes);
        };
        if (m_started.lotLogs.empty()) {
            // Read with the billing rows.
            partiesOf(chunk);
            for (std::size_t i = 0; i < m_started.lotLogDigests.size(); ++i)
                use(i);
        } else {
            takeParts(m_started.lotLogs, [&](std::size_t i, RowSet&& /*rows*/) { use(i); });
        }
        m_lotLogsTaken = true;
    }

    void readLots(Chunk& chunk)
    {
        if (m_lotsFromLogs)
            takeLotLogs(chunk);
        else
            takeParts(m_started.lots,
                      [&](std::size_t, RowSet&& rows) { readLotRows(chunk, std::move(rows)); });
        // The vectors are complete: pointers into them stay valid.
        for (KontrolllisteList& list : chunk.lists) {
            for (KontrolllisteLot& lot : list.lots) {
                if (!lot.dsart.isNull())
                    chunk.lots.insert(lotKey(list.listNumber, lot.los, lot.dsart), &lot);
            }
        }
    }

    // A list's lots come from one part, in the order of the lot query.
    void readLotRows(Chunk& chunk, RowSet rows)
    {
        for (; !rows.eof(); rows.moveNext()) {
            if (KontrolllisteList* list = listOf(chunk, rows)) {
                KontrolllisteLot lot;
                lot.los = rows.field(QStringLiteral("lot"));
                lot.dsart = rows.field(QStringLiteral("dsart"));
                // A sum without grouping always gives a row: a lot without
                // dsart, whose own statements find no logs, counts no pieces.
                lot.pieceCount = QVariant();
                if (!lot.dsart.isNull()) {
                    lot.volumes.push_back(
                        {rows.field(QStringLiteral("dsart_group")),
                         rows.field(QStringLiteral("kubatur")), rows.field(QStringLiteral("kubrm")),
                         rows.field(QStringLiteral("kubatro")), rows.field(QStringLiteral("stk"))});
                    lot.pieceCount = lot.volumes.back().stk;
                    if (m_lotsWithAverages)
                        lot.averagePieceVolumes.push_back(rows.field(QStringLiteral("dkub")));
                }
                list->lots.push_back(std::move(lot));
            }
        }
    }

    void readLotDetails(Chunk& chunk)
    {
        takeLotLogs(chunk);
        std::unordered_map<QString, LotCodes>& codes = m_codes;
        ChunkParties& parties = partiesOf(chunk);
        for (auto it = chunk.lots.constBegin(); it != chunk.lots.constEnd(); ++it) {
            KontrolllisteLot& lot = *it.value();
            if (const auto found = codes.find(it.key()); found != codes.end()) {
                lot.ha = std::move(found->second.ha);
                lot.hs = std::move(found->second.hs);
                lot.gkl = std::move(found->second.gkl);
                lot.locations = std::move(found->second.locations);
            }
            if (const auto found = parties.lots.find(it.key()); found != parties.lots.end()) {
                lot.owners = std::move(found->second.owners);
                lot.buyers = std::move(found->second.buyers);
            }
        }
        codes.clear();
        parties.lots.clear();

        if (!m_lotsWithAverages) {
            RowSet averages = m_started.averages.take();
            for (; !averages.eof(); averages.moveNext()) {
                if (KontrolllisteLot* lot = lotOf(chunk, averages))
                    lot->averagePieceVolumes.push_back(averages.field(QStringLiteral("dkub")));
            }
        }
    }

    // The invoices of the last owner row's customers, looked up for all
    // lots of the chunk at once.
    void readInvoices(Chunk& chunk)
    {
        QStringList a3Ids;
        QStringList a2Ids;
        QSet<QString> a3Seen;
        QSet<QString> a2Seen;
        for (const KontrolllisteLot* lot : std::as_const(chunk.lots)) {
            if (lot->owners.empty())
                continue;
            const OwnerRow& last = lot->owners.back();
            if (!a3Seen.contains(sameText(last.a3Kunde))) {
                a3Seen.insert(sameText(last.a3Kunde));
                a3Ids << last.a3Kunde;
            }
            if (!a2Seen.contains(sameText(last.a2Kunde))) {
                a2Seen.insert(sameText(last.a2Kunde));
                a2Ids << last.a2Kunde;
            }
        }
        // The lots come out of a hash: sorted ids give the same statements
        // in every run.
        a3Ids.sort();
        a2Ids.sort();
        const QHash<QString, QStringList> a3 = invoicesOf(a3Ids, &batchedA3InvoicesStatement);
        const QHash<QString, QStringList> a2 = invoicesOf(a2Ids, &batchedA2InvoicesStatement);
        for (KontrolllisteLot* lot : std::as_const(chunk.lots)) {
            if (lot->owners.empty())
                continue;
            lot->a3Invoices = a3.value(sameText(lot->owners.back().a3Kunde));
            lot->a2Invoices = a2.value(sameText(lot->owners.back().a2Kunde));
        }
    }

    QHash<QString, QStringList> invoicesOf(const QStringList& ids,
                                           SqlStatement (*statement)(const QStringList&))
    {
        QHash<QString, QStringList> invoices;
        forChunks(ids, [&](const QStringList& part) {
            RowSet rows = m_database.execute(statement(part));
            for (; !rows.eof(); rows.moveNext())
                invoices[sameText(rows.field(QStringLiteral("KUNDE_ID")).toString())]
                    << rows.field(QStringLiteral("ABSCHLAGSRECHNUNG")).toString();
        });
        return invoices;
    }

    Database& m_database;
    QString m_listType;
    int m_listsPerChunk;
    // The averages count only "Holzliste" logs: for that list type the lots
    // statement reads them with the lots.
    bool m_lotsWithAverages;
    // Where SQLite's sum() adds as SqliteSum does, the lots are made from
    // the lot logs, which are read anyway, instead of by a statement that
    // sorts them all once more.
    bool m_lotsFromLogs;
    mutable std::optional<bool> m_lotsTogether; // see lotsTogether()
    Chunk m_chunk;                              // of the last readAhead()
    Started m_started;                          // its statements
    QStringList m_nextLists;                    // of readNext(), until this chunk is taken
    Started m_next;
    bool m_clientsRead = false;
    bool m_lotsRead = false;
    bool m_lotLogsTaken = false;
    std::unordered_map<QString, LotCodes> m_codes; // of the lot logs, until handed to the lots
};

} // namespace

std::unique_ptr<KontrolllisteSource>
batchedKontrolllisteSource(Database& database, const QString& listType, int listsPerChunk)
{
    return std::make_unique<BatchedSource>(database, listType, listsPerChunk);
}

} // namespace kl
