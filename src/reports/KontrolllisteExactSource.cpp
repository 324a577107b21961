/*
 * Reads the sheet's data one list at a time, with a round of statements for each lot. readAhead()
 * merely keeps the list numbers; client(), lots() and complete() find their list in them by index
 * and query the database when they are called, so readAhead() has to come first. lots() returns
 * lots that hold just their key and dsart, and complete() takes these two back, with the list type
 * and number, as the filter for the rest. clientOf() turns the fields of a personal record into
 * the name and address shown.
 */
#include "common/SpaceTrim.h"
#include "database/Database.h"
#include "reports/KontrolllisteData.h"
#include "reports/KontrolllisteStatements.h"

namespace kl {

namespace {

// A null counts as one space here, so a missing vorname before "Huber" joins to two spaces and the
// name; clientOf() trims the result.
QString textOrBlank(const QVariant& value)
{
    return value.isNull() ? QStringLiteral(" ") : value.toString();
}

// Reads the rows to their end, one entry for each: a null gives an empty text and is not dropped.
QStringList texts(RowSet rows, const QString& column)
{
    QStringList result;
    for (; !rows.eof(); rows.moveNext())
        result << rows.field(column).toString();
    return result;
}

class ExactSource : public KontrolllisteSource {
public:
    ExactSource(Database& database, QString listType)
        : m_database(database), m_listType(std::move(listType))
    {
    }

    int listsPerRead() const override { return 1; }

    // Replaces the numbers of the call before, so an index counts only until the next call.
    void readAhead(const QStringList& listNumbers) override { m_listNumbers = listNumbers; }
    void readNext(const QStringList&) override {}

    // Each client with a record replaces the one before: the last one read
    // is shown.
    KontrolllisteClient client(qsizetype list) override
    {
        KontrolllisteClient client;
        RowSet ids = m_database.execute(clientIdsStatement(m_listType, m_listNumbers.at(list)));
        for (; !ids.eof(); ids.moveNext()) {
            const QVariant id = ids.field(QStringLiteral("id_personal"));
            // A text that is no number converts to 0 and is passed over like a null or a negative
            // id.
            if (id.isNull() || id.toLongLong() <= 0)
                continue;
            RowSet personal = m_database.execute(clientPersonalStatement(id));
            // An id without a record keeps the client found before: of the ids 5 and 7, with a
            // record for 5 alone, 5 is shown.
            if (personal.eof())
                continue;
            client = clientOf(
                personal.field(QStringLiteral("VORNAME")), personal.field(QStringLiteral("NAME")),
                personal.field(QStringLiteral("strasse")), personal.field(QStringLiteral("plz")),
                personal.field(QStringLiteral("ort")));
        }
        return client;
    }

    std::vector<KontrolllisteLot> lots(qsizetype list) override
    {
        std::vector<KontrolllisteLot> result;
        RowSet rows = m_database.execute(lotsStatement(m_listType, m_listNumbers.at(list)));
        for (; !rows.eof(); rows.moveNext()) {
            KontrolllisteLot lot;
            lot.los = rows.field(QStringLiteral("los"));
            lot.dsart = rows.field(QStringLiteral("dsart"));
            result.push_back(std::move(lot));
        }
        return result;
    }

    void complete(qsizetype list, KontrolllisteLot& lot) override
    {
        // Meant for one call per lot: locations, volumes, averages, buyers and owners are
        // appended, so a second call would double them.
        readLot({m_listType, m_listNumbers.at(list), lot.los, lot.dsart}, lot);
    }

private:
    void readLot(const LotFilter& filter, KontrolllisteLot& lot)
    {

        RowSet locations = m_database.execute(locationStatement(filter));
        for (; !locations.eof(); locations.moveNext()) {
            LocationLine line{locations.field(QStringLiteral("los")).toString(), QString()};
            // Nothing is put between the levels: the slashes of "12/3/a" have to come with the
            // statement's values. A null level adds nothing.
            for (const char* level : {"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"})
                line.text += locations.field(QString::fromLatin1(level)).toString();
            lot.locations.push_back(line);
        }
        lot.ha = texts(m_database.execute(haStatement(filter)), QStringLiteral("ha"));
        lot.hs = texts(m_database.execute(hsStatement(filter)), QStringLiteral("hs"));
        lot.gkl = texts(m_database.execute(gklStatement(filter)), QStringLiteral("gkl"));
        RowSet pieces = m_database.execute(pieceCountStatement(filter));
        // No row leaves pieceCount without a value, while a row with a null sum stores that null;
        // the two stay distinguishable.
        if (!pieces.eof())
            lot.pieceCount = pieces.field(QStringLiteral("stk"));

        RowSet volumes = m_database.execute(volumeStatement(filter));
        for (; !volumes.eof(); volumes.moveNext())
            lot.volumes.push_back(
                {volumes.field(QStringLiteral("dsart")), volumes.field(QStringLiteral("kubatur")),
                 volumes.field(QStringLiteral("kubrm")), volumes.field(QStringLiteral("kubatro")),
                 volumes.field(QStringLiteral("stk"))});
        RowSet averages = m_database.execute(averagePieceVolumeStatement(filter));
        for (; !averages.eof(); averages.moveNext())
            lot.averagePieceVolumes.push_back(averages.field(QStringLiteral("dkub")));

        RowSet buyers = m_database.execute(buyersStatement(filter));
        for (; !buyers.eof(); buyers.moveNext())
            lot.buyers << buyers.field(QStringLiteral("vorname")).toString() + QLatin1Char(' ') +
                              buyers.field(QStringLiteral("name")).toString();
        RowSet owners = m_database.execute(ownersStatement(filter));
        // The fields are set by position and are all texts, so a changed order would still compile
        // and put values in the wrong field.
        for (; !owners.eof(); owners.moveNext())
            lot.owners.push_back({owners.field(QStringLiteral("a3_name")).toString(),
                                  owners.field(QStringLiteral("a3_kunde")).toString(),
                                  owners.field(QStringLiteral("a2_name")).toString(),
                                  owners.field(QStringLiteral("a2_kunde")).toString(),
                                  owners.field(QStringLiteral("frei5")).toString(),
                                  owners.field(QStringLiteral("text3")).toString()});
        // A lot without an owner row has no customer to look invoices up for.
        if (!lot.owners.empty()) {
            // The row order decides here: with owner rows for the customers 11 and then 12, only
            // the invoices of 12 are read.
            const OwnerRow& last = lot.owners.back();
            lot.a3Invoices = texts(m_database.execute(a3InvoicesStatement(last.a3Kunde)),
                                   QStringLiteral("ABSCHLAGSRECHNUNG"));
            lot.a2Invoices = texts(m_database.execute(a2InvoicesStatement(last.a2Kunde)),
                                   QStringLiteral("ABSCHLAGSRECHNUNG"));
        }
    }

    // Held by reference, so the database must outlive the source.
    Database& m_database;
    QString m_listType;
    QStringList m_listNumbers;
};

} // namespace

// The fields "Weg 1", "123" and "Au" give the address "Weg 1, 123 Au". Null address parts become
// empty texts, but the comma stays.
KontrolllisteClient clientOf(const QVariant& vorname, const QVariant& name, const QVariant& strasse,
                             const QVariant& plz, const QVariant& ort)
{
    return {trimSpaces(textOrBlank(vorname) + QLatin1Char(' ') + textOrBlank(name)),
            trimSpaces(strasse.toString() + QStringLiteral(", ") + plz.toString() +
                       QLatin1Char(' ') + ort.toString())};
}

std::unique_ptr<KontrolllisteSource> exactKontrolllisteSource(Database& database,
                                                              const QString& listType)
{
    return std::make_unique<ExactSource>(database, listType);
}

} // namespace kl
