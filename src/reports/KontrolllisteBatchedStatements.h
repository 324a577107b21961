#pragma once

#include "database/SqlStatement.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace kl {

// The statements of the "Kontrollliste" sheet for a chunk of lists at once.
// Every row of a lot carries the list number (liste), the lot key (lot, the
// lot query's expression and collation) and the lot's dsart; where the
// sheet's own statement leaves the row order to the database, these order
// their rows as SQLite returns that statement's rows, so that both give the
// same sheet there. Every value is bound, the list numbers as
// "liste in (?,...)" through the column's own collation, so that the index
// on liste serves them.
SqlStatement batchedClientPersonalStatement(const QVariantList& idsPersonal);
// The lots with the sums of their logs; stk is also the lot's piece count.
SqlStatement batchedLotsStatement(const QString& listType, const QStringList& lists);
// The same for the list type "Holzliste" (listType is one of its spellings),
// with each lot's average piece volume (dkub) as
// batchedAveragePieceVolumeStatement gives it: both group alike.
SqlStatement batchedHolzlisteLotsStatement(const QString& listType, const QStringList& lists);
// Each log of the lots, ungrouped: lot (the lot key), dsart, and as stored
// los, ha, hs, gkl and the location levels wo1 to wo6. With volumes also
// id_log, kubatur, kubrm, kubatro and stk as stored, read as the lots
// statement reads them, so that each lot's logs come in the order its sums
// add them there.
enum class LotLogColumns { Codes, CodesAndVolumes };
SqlStatement batchedLotLogsStatement(const QString& listType, const QStringList& lists,
                                     LotLogColumns columns = LotLogColumns::Codes);
// The terms of the lots statement that follow from a lot's dsart and sums
// (dsart_group, with averages also dkub), over one row that holds them:
// dsart, kubatur, kubrm and stk are bound in this order, the sums of the
// lot's logs as the lots statement adds them.
QString lotTermsOfSumsText(bool withAverages);
// Each log of the lots with each of its billing rows, ungrouped: lot, dsart,
// id_log, the client's id_personal (null without a personal record), the
// owner columns as stored, and the billing row's buyer (its id_personal,
// null for none) with vorname and name (empty for none); on SQLite also the
// billing row's rowid as billing_row.
SqlStatement batchedLotBillingStatement(const QString& listType, const QStringList& lists);
// SQLite only: the rows of both statements above (the lot logs with volumes)
// in one pass over the logs, each log with its location and then each of its
// billing rows, and the rowids of the log, its list type and its location
// (kl_log, kl_list_type, kl_location), by which the rows of each statement
// are told apart again (see KontrolllisteLogRows.h).
SqlStatement batchedLotLogsWithBillingStatement(const QString& listType, const QStringList& lists);
// The tables it reads, and the columns that it names unqualified.
QStringList lotLogsWithBillingTables();
QStringList lotLogsWithBillingColumns();
// Counts only logs of the list type "Holzliste", whatever the chosen one.
SqlStatement batchedAveragePieceVolumeStatement(const QStringList& lists);
// The advance invoices of each customer id (KUNDE_ID), in its rows' order.
SqlStatement batchedA3InvoicesStatement(const QStringList& customerIds);
SqlStatement batchedA2InvoicesStatement(const QStringList& customerIds);

// The logs of each list (liste, logs), of any list type: a bound on its lots
// that the index on liste gives without reading the table.
SqlStatement batchedLogCountStatement(const QStringList& lists);
// The lots of each list (liste, lots) as the lot query counts them.
SqlStatement batchedLotCountStatement(const QString& listType, const QStringList& lists);

// SQL Server takes at most 2,100 bound values in one statement; a chunk of
// lists or ids keeps each statement well below.
inline constexpr int kMaxValuesPerStatement = 2000;

} // namespace kl
