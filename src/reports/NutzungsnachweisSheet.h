#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace kl {

class RowSet;
class Worksheet;

// The steps that both usage-proof sheets share. The template supplies rows 1
// to 13; the body starts at row 14 and ends with the sum row.
namespace nutzungsnachweis {

inline constexpr int kFirstBodyRow = 14;

// The six location levels wo1 to wo6 of one result row.
using LocationLevels = std::array<QString, 6>;

// How many characters the first empty level cuts from the end of the joined
// levels: 5 for wo1 or wo2, 4 for wo3, 3 for wo4, 2 for wo5, 1 for wo6, 0
// when no level is empty.
int locationCutCount(const LocationLevels& levels);

// The levels joined by "/" (always five separators), shortened by the cut
// count: "A/B" for A, B and four empty levels.
QString locationText(const LocationLevels& levels);

// A8: "HAB: " and the list numbers, format "0".
void writeListHeading(Worksheet& sheet, const QStringList& listNumbers);

// "Druckdatum: dd.mm.yyyy" into row 6 of the given column.
void writePrintDate(Worksheet& sheet, int column, const QDate& today);

// Removes the old body: the borders of A14:R<last>, then the rows 14 to the
// last used row (at least to row 800) whole.
void clearBody(Worksheet& sheet);

// B to F of a body row: planm, ze, nh, gesamt, flaeche of the current result
// row as they come (a null leaves the cell empty), each formatted "0.000".
void writeVolumes(Worksheet& sheet, int row, const RowSet& rows);

// The sum row: "Summe" and in B to F a sum over the data rows 14 to
// sumRow - 1. Without data rows (sumRow 14) the sums are the number 0, so that
// no formula takes in its own cell.
void writeSumRow(Worksheet& sheet, int sumRow);

// Thin continuous lines around and between the columns of A12:F<sumRow>; the
// lines between the rows only when insideHorizontal.
void writeFrame(Worksheet& sheet, int sumRow, bool insideHorizontal);

} // namespace nutzungsnachweis
} // namespace kl
