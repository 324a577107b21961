#pragma once

#include "database/SqlStatement.h"

#include <QString>
#include <QVariant>

namespace kl {

// What every follow-up query of a lot selects its logs by.
struct LotFilter {
    QString listType;
    QString listNumber;
    QVariant los; // the lot key as the lot query gave it, "<leer>" for logs without a lot
    QVariant dsart;
};

// The lot key of a log, as the lot query selects it and every row of a lot is
// matched by: "isnull(los,'<leer>')"; SQLite compares it in kl_text.
SqlText lotKeyText();

// Fragments that the batched statements select and group alike.
// The location columns los, wo1, ... wo6 as the location statement selects them.
SqlText locationColumns();
// "wo1, ..., wo6" as texts are grouped and ordered.
SqlText locationLevels();
// "inner join listenart ... and listenart.text = ?", the list type bound
// after it.
SqlText listTypeJoinText();
// A log's dsart group: dsart 5 and 6 count as 1.
QString dsartGroup();
// The join to listenart for the list type "Holzliste".
SqlText holzlisteJoin();
// The average piece volume of a sum of volume.
SqlText averagePieceVolume(const QString& volume);
// vorname and name of a buyer.
SqlText buyerColumns();
// a3_name, a3_kunde, a2_name, a2_kunde, frei5 and text3 of an owner row.
SqlText ownerColumns();
// The owner row's grouping, also its order.
SqlText ownerGroups();
// From "FROM HEADERRECH HR" to the "AND " before the customer condition of
// an advance invoice statement of type verType ("A3" or "A2").
void appendInvoiceSource(SqlStatement& statement, const QString& verType);

// The statements of the "Kontrollliste" sheet, one builder each, every value
// bound in the order of its "?".
SqlStatement clientIdsStatement(const QString& listType, const QString& listNumber);
SqlStatement clientPersonalStatement(const QVariant& idPersonal);
SqlStatement lotsStatement(const QString& listType, const QString& listNumber);
SqlStatement locationStatement(const LotFilter& lot);
SqlStatement haStatement(const LotFilter& lot);
SqlStatement hsStatement(const LotFilter& lot);
SqlStatement gklStatement(const LotFilter& lot);
SqlStatement pieceCountStatement(const LotFilter& lot);
SqlStatement volumeStatement(const LotFilter& lot);
// Counts only logs of the list type "Holzliste", whatever the chosen one.
SqlStatement averagePieceVolumeStatement(const LotFilter& lot);
SqlStatement buyersStatement(const LotFilter& lot);
SqlStatement ownersStatement(const LotFilter& lot);
// The advance invoices of the customer ids a3_kunde (strA3Kunde) and a2_kunde
// (strA2Kunde) of the lot's last owner row.
SqlStatement a3InvoicesStatement(const QString& a3Customer);
SqlStatement a2InvoicesStatement(const QString& a2Customer);

} // namespace kl
