#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace kl {

class Database;

// What the "Kontrollliste" sheet shows of one list, read before any of it is
// written. Every sequence keeps the order in which its statement gave the
// rows, so that the writer can replay them as the sheet always took them.

// One row of a lot's location: the row's own lot key (for the number in A)
// and its levels joined ("12/3/a").
struct LocationLine {
    QString los;
    QString text;
};

// One row of the volume statement; every measure is the server's sum, a null
// where all logs lack it.
struct VolumeRow {
    QVariant group; // the dsart group
    QVariant kubatur;
    QVariant kubrm;
    QVariant kubatro;
    QVariant stk;
};

// One owner row, every field a text (missing values already empty).
struct OwnerRow {
    QString a3Name;
    QString a3Kunde;
    QString a2Name;
    QString a2Kunde;
    QString frei5;
    QString text3;
};

struct KontrolllisteLot {
    // The lot key as the lot query gave it ("<leer>" for logs without a
    // lot): a text, or what else the column holds, so that the lot's rows
    // are found by it.
    QVariant los;
    QVariant dsart;
    std::vector<LocationLine> locations;
    QStringList ha; // each a text, a null value empty
    QStringList hs;
    QStringList gkl;
    // The sum of the piece counts (null when all lack one); no value at all
    // when the statement gave no row.
    std::optional<QVariant> pieceCount;
    std::vector<VolumeRow> volumes;
    std::vector<QVariant> averagePieceVolumes; // dkub, one per row
    QStringList buyers;                        // "vorname name", in the rows' order
    std::vector<OwnerRow> owners;
    // The advance invoice numbers of the last owner row's A3 and A2
    // customers; empty for a lot without owner rows.
    QStringList a3Invoices;
    QStringList a2Invoices;
};

struct KontrolllisteClient {
    QString name;
    QString address;
};

struct KontrolllisteList {
    QString listNumber;
    KontrolllisteClient client;
    std::vector<KontrolllisteLot> lots; // in the order of the lot query
};

// Reads the lists of the sheet from the database, in the order in which the
// writer needs them: readAhead() takes at most listsPerRead() list numbers;
// then, for the lists of that call by their index, client() and lots(), and
// complete() for each of those lots before it is written. A source may read
// a kind for all lists of the call when the first of them needs it; either
// way a failing statement, a DatabaseError, leaves what was written before.
class KontrolllisteSource {
public:
    virtual ~KontrolllisteSource() = default;
    virtual int listsPerRead() const = 0;
    virtual void readAhead(const QStringList& listNumbers) = 0;
    // The lists of the next readAhead(), told while this one's are written,
    // so that a source can start reading them; it may do nothing.
    virtual void readNext(const QStringList& listNumbers) = 0;
    virtual KontrolllisteClient client(qsizetype list) = 0;
    // The lots of the list with their lot key and dsart.
    virtual std::vector<KontrolllisteLot> lots(qsizetype list) = 0;
    virtual void complete(qsizetype list, KontrolllisteLot& lot) = 0;
};

// The sheet's own statements, per list and per lot.
std::unique_ptr<KontrolllisteSource> exactKontrolllisteSource(Database& database,
                                                              const QString& listType);

// A handful of statements per chunk of lists. listsPerChunk keeps every
// statement under the server's limit of bound values.
inline constexpr int kListsPerChunk = 250;
std::unique_ptr<KontrolllisteSource> batchedKontrolllisteSource(Database& database,
                                                                const QString& listType,
                                                                int listsPerChunk = kListsPerChunk);

// The client's name and address as the sheet shows them, from the personal
// record's fields.
KontrolllisteClient clientOf(const QVariant& vorname, const QVariant& name, const QVariant& strasse,
                             const QVariant& plz, const QVariant& ort);

} // namespace kl
