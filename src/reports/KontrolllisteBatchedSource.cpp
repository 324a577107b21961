#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/SqliteCollation.h"
#include "reports/GroupedValues.h"
#include "reports/KontrolllisteBatchedStatements.h"
#include "reports/KontrolllisteData.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace kl {

namespace {

QString sameText(const QString& text)
{
    return sameTextKey(text);
}

QString lotKey(const QString& liste, const QVariant& los, const QVariant& dsart)
{
    return sameText(liste) + QChar(0x1F) + groupKey(los) + QChar(0x1F) + groupKey(dsart);
}

constexpr std::array<const char*, 6> kLevels{"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"};

// The location columns as the sheet's own statement shows them: the lot key
// "<leer>" for none, the first level empty for none, the others behind a "/".
QVariant shownLotKey(const QVariant& los)
{
    return los.isNull() ? QVariant(QStringLiteral("<leer>")) : los;
}

QVariant shownFirstLevel(const QVariant& level)
{
    return level.isNull() ? QVariant(QLatin1String("")) : level;
}

// SQLite's text of a number joined to a text: 15 digits, a real always with
// its decimal point.
QString joinedNumberText(const QVariant& number)
{
    if (number.typeId() != QMetaType::Double)
        return QString::number(number.toLongLong());
    QString text = QString::number(number.toDouble(), 'g', 15);
    const qsizetype exponent = text.indexOf(u'e');
    const QStringView mantissa = QStringView(text).left(exponent < 0 ? text.size() : exponent);
    if (!mantissa.contains(u'.') && std::isfinite(number.toDouble()))
        text.insert(mantissa.size(), QStringLiteral(".0"));
    return text;
}

QVariant shownLevel(const QVariant& level)
{
    switch (level.typeId()) {
    case QMetaType::UnknownType:
        return QVariant(QLatin1String(""));
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
        return QVariant(u'/' + joinedNumberText(level));
    case QMetaType::QByteArray:
        return QVariant(u'/' + QString::fromUtf8(level.toByteArray()));
    default:
        return level.isNull() ? QVariant(QLatin1String("")) : QVariant(u'/' + level.toString());
    }
}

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
          m_lotsWithAverages(sameText(m_listType) == sameText(QStringLiteral("Holzliste")))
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
        for (const QString& number : listNumbers) {
            const QString key = sameText(number);
            m_chunk.listOfNumber.push_back(m_chunk.listIndex.value(key, m_chunk.lists.size()));
            if (m_chunk.listIndex.contains(key))
                continue;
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
        return listAt(list).lots;
    }

    void complete(qsizetype, KontrolllisteLot&) override {}

private:
    struct Chunk {
        std::vector<KontrolllisteList> lists; // one per distinct list number
        QStringList distinct;                 // their numbers
        QHash<QString, std::size_t> listIndex;
        std::vector<std::size_t> listOfNumber; // per number asked for
        QHash<QString, KontrolllisteLot*> lots;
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

    // The statements of a chunk whose values come from the lists alone.
    struct Started {
        QStringList lists;
        ReadAhead clientIds;
        ReadAhead lots;
        ReadAhead lotLogs;
        ReadAhead averages;
        ReadAhead buyers;
        ReadAhead owners;
    };

    // Every kind of a chunk starts reading, side by side where the database
    // can, in the order the writer takes them.
    Started startReading(const QStringList& lists) const
    {
        Started started;
        started.lists = lists;
        started.clientIds = m_database.start(batchedClientIdsStatement(m_listType, lists));
        started.lots = m_database.start(lotsStatement(lists));
        started.lotLogs = m_database.start(batchedLotLogsStatement(m_listType, lists));
        if (!m_lotsWithAverages)
            started.averages = m_database.start(batchedAveragePieceVolumeStatement(lists));
        started.buyers = m_database.start(batchedBuyersStatement(m_listType, lists));
        started.owners = m_database.start(batchedOwnersStatement(m_listType, lists));
        return started;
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

    // The last client of a list with a personal record is shown.
    void readClients(Chunk& chunk)
    {
        std::vector<std::vector<qlonglong>> idsOfList(chunk.lists.size());
        QSet<qlonglong> seen;
        QVariantList ids;
        RowSet rows = m_started.clientIds.take();
        for (; !rows.eof(); rows.moveNext()) {
            const KontrolllisteList* list = listOf(chunk, rows);
            const QVariant id = rows.field(QStringLiteral("id_personal"));
            if (!list || id.isNull() || id.toLongLong() <= 0)
                continue;
            idsOfList[static_cast<std::size_t>(list - chunk.lists.data())].push_back(
                id.toLongLong());
            if (!seen.contains(id.toLongLong())) {
                seen.insert(id.toLongLong());
                ids << id.toLongLong();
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

    void readLots(Chunk& chunk)
    {
        RowSet rows = m_started.lots.take();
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
        // The vectors are complete: pointers into them stay valid.
        for (KontrolllisteList& list : chunk.lists) {
            for (KontrolllisteLot& lot : list.lots) {
                if (!lot.dsart.isNull())
                    chunk.lots.insert(lotKey(list.listNumber, lot.los, lot.dsart), &lot);
            }
        }
    }

    void readLotDetails(Chunk& chunk)
    {
        readLotLogs(chunk);

        if (!m_lotsWithAverages) {
            RowSet averages = m_started.averages.take();
            for (; !averages.eof(); averages.moveNext()) {
                if (KontrolllisteLot* lot = lotOf(chunk, averages))
                    lot->averagePieceVolumes.push_back(averages.field(QStringLiteral("dkub")));
            }
        }

        RowSet buyers = m_started.buyers.take();
        for (; !buyers.eof(); buyers.moveNext()) {
            if (KontrolllisteLot* lot = lotOf(chunk, buyers))
                lot->buyers << buyers.field(QStringLiteral("vorname")).toString() +
                                   QLatin1Char(' ') +
                                   buyers.field(QStringLiteral("name")).toString();
        }
        RowSet owners = m_started.owners.take();
        for (; !owners.eof(); owners.moveNext()) {
            if (KontrolllisteLot* lot = lotOf(chunk, owners))
                lot->owners.push_back({owners.field(QStringLiteral("a3_name")).toString(),
                                       owners.field(QStringLiteral("a3_kunde")).toString(),
                                       owners.field(QStringLiteral("a2_name")).toString(),
                                       owners.field(QStringLiteral("a2_kunde")).toString(),
                                       owners.field(QStringLiteral("frei5")).toString(),
                                       owners.field(QStringLiteral("text3")).toString()});
        }
    }

    // A lot's codes and location lines, each grouped as the sheet's own
    // statement for the lot groups them.
    struct LotLogGroups {
        GroupedRows ha;
        GroupedRows hs;
        GroupedRows gkl;
        GroupedRows locations{1 + kLevels.size()};
    };

    void readLotLogs(Chunk& chunk)
    {
        RowSet rows = m_started.lotLogs.take();
        ValueIds values;
        // Node-based: a lot's groups stay where they are while others join.
        std::unordered_map<KontrolllisteLot*, LotLogGroups> groupsOfLot;
        const qsizetype codes[] = {rows.column(QStringLiteral("ha")),
                                   rows.column(QStringLiteral("hs")),
                                   rows.column(QStringLiteral("gkl"))};
        std::array<qsizetype, 1 + kLevels.size()> place{};
        place[0] = rows.column(QStringLiteral("los"));
        for (std::size_t i = 0; i < kLevels.size(); ++i)
            place[i + 1] = rows.column(QString::fromLatin1(kLevels[i]));
        const qsizetype lotColumns[] = {rows.column(QStringLiteral("liste")),
                                        rows.column(QStringLiteral("lot")),
                                        rows.column(QStringLiteral("dsart"))};
        // A lot's logs mostly come one after the other: its key is made
        // only where the values as stored change.
        std::array<int, 3> lastKey{-1, -1, -1};
        LotLogGroups* groups = nullptr;
        for (; !rows.eof(); rows.moveNext()) {
            std::array<int, 3> key{};
            for (std::size_t i = 0; i < key.size(); ++i)
                key[i] = values.idOf(rows, lotColumns[i]);
            if (key != lastKey) {
                lastKey = key;
                groups = nullptr;
                // A lot without dsart has no logs of its own (see lotOf).
                if (!values.value(key[2]).isNull()) {
                    KontrolllisteLot* found =
                        chunk.lots.value(lotKey(values.value(key[0]).toString(),
                                                values.value(key[1]), values.value(key[2])));
                    groups = found ? &groupsOfLot[found] : nullptr;
                }
            }
            if (!groups)
                continue;
            GroupedRows* byCode[] = {&groups->ha, &groups->hs, &groups->gkl};
            GroupedRows::Ids ids{};
            for (std::size_t i = 0; i < std::size(codes); ++i) {
                ids[0] = values.idOf(rows, codes[i]);
                byCode[i]->add(ids, values);
            }
            for (std::size_t i = 0; i < place.size(); ++i)
                ids[i] = values.idOf(rows, place[i]);
            groups->locations.add(ids, values);
        }
        for (const auto& [lot, grouped] : groupsOfLot)
            showGroups(*lot, grouped, values);
    }

    static void showGroups(KontrolllisteLot& lot, const LotLogGroups& groups,
                           const ValueIds& values)
    {
        const auto asStored = [](const QVariant& value) { return value; };
        QStringList KontrolllisteLot::*lists[] = {&KontrolllisteLot::ha, &KontrolllisteLot::hs,
                                                  &KontrolllisteLot::gkl};
        const GroupedRows* byCode[] = {&groups.ha, &groups.hs, &groups.gkl};
        for (std::size_t i = 0; i < std::size(lists); ++i) {
            for (const auto& group : byCode[i]->inGroupOrder(values))
                (lot.*lists[i]) << leastBinary(group[0], values, asStored).toString();
        }
        // Distinct: groups that show alike are one line, where the first of
        // them stands.
        std::vector<std::vector<QVariant>> lines;
        for (const auto& group : groups.locations.inGroupOrder(values)) {
            std::vector<QVariant> shown{leastBinary(group[0], values, &shownLotKey),
                                        leastBinary(group[1], values, &shownFirstLevel)};
            for (std::size_t i = 2; i < group.size(); ++i)
                shown.push_back(leastBinary(group[i], values, &shownLevel));
            if (std::find(lines.begin(), lines.end(), shown) != lines.end())
                continue;
            LocationLine line{shown[0].toString(), QString()};
            for (std::size_t i = 1; i < shown.size(); ++i)
                line.text += shown[i].toString();
            lot.locations.push_back(line);
            lines.push_back(std::move(shown));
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
    Chunk m_chunk;           // of the last readAhead()
    Started m_started;       // its statements
    QStringList m_nextLists; // of readNext(), until this chunk is taken
    Started m_next;
    bool m_clientsRead = false;
    bool m_lotsRead = false;
};

} // namespace

std::unique_ptr<KontrolllisteSource>
batchedKontrolllisteSource(Database& database, const QString& listType, int listsPerChunk)
{
    return std::make_unique<BatchedSource>(database, listType, listsPerChunk);
}

} // namespace kl
