#pragma once

#include "reports/KontrolllisteData.h"
#include "reports/ReportContext.h"
#include "workbook/CellRange.h"
#include "workbook/ExcelConstants.h"

#include <QString>

namespace kl {

// One list block of the "Kontrollliste" sheet while it is written: the row
// cursor and the list's running totals, shared by the steps of a lot row
// and the total rows.
struct KontrolllisteBlock {
    ReportContext& context;
    QString listNumber;
    int rowOffset = 0;     // intRowOffset
    double sumFmoR = 0;    // dblSumFmoR
    double sumRm = 0;      // dblSumRm
    double sum100Stk = 0;  // dblSum100Stk
    double sumAtro = 0;    // dblSumAtro
    double sumKubatur = 0; // dblSumKubatur
    double lotDkub = 0;    // dblDkub: the current lot's
};

// The row number itself, or a WorkbookError when it lies past the format's
// last row.
int checkedRow(int row);
// Columns first..last of one row.
CellRange rowRange(int row, int firstColumn, int lastColumn);

// A lot row r: borders, lot number, location, ha/hs/gkl and pieces.
void writeLotHead(KontrolllisteBlock& block, const KontrolllisteLot& lot, int r);
// F, G, H and J of lot row r, and the list's totals.
void writeVolumes(KontrolllisteBlock& block, const KontrolllisteLot& lot, int r);
// K to O of lot row r: buyers, owners and their advance invoices.
void writeParties(KontrolllisteBlock& block, const KontrolllisteLot& lot, int r);
// The four total rows below the lots.
void writeTotals(KontrolllisteBlock& block);

// Throws a WorkbookError, before anything is read of the lots, when the
// blocks of the lists would run past lastRow, naming how many of the lists,
// from the first, would fit.
void checkKontrolllisteFits(Database& database, const QString& listType,
                            const QStringList& listNumbers, int lastRow = xl::kMaxRows);

// The sheet from the given source, which Kontrollliste_Erstellen picks by
// the context's choice of statements.
void writeKontrollliste(ReportContext& context, const QStringList& listNumbers,
                        KontrolllisteSource& source);

// The values joined by ", ", as the sheet lists buyers and the lot's ha, hs
// and gkl.
QString joinedWithCommas(const QStringList& values);

// The date-and-time text of frei5: its first ten characters as a date
// "dd.mm.yyyy", a blank, and its last eight characters with "." turned into
// ":" (when there is more than the date). A text whose first ten characters
// are no date comes back as it is.
QString frei5Text(const QString& frei5);

} // namespace kl
