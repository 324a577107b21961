#pragma once

#include <QString>

namespace kl {

// Rewrites the A1 references of a formula text ("=SUM(B14:B16)", a defined
// name's "'Kontrollliste'!$7:$8") the way the spreadsheet does when rows are
// deleted or a formula is pasted elsewhere. Texts in quotes, function names
// and other names are left alone.

// Entire rows firstRow..lastRow of sheet `sheetName` were deleted. References
// without a sheet name count as references to that sheet when
// `unqualifiedIsSheet` is true (the formula stands on it). A reference wholly
// inside the deleted rows becomes "#REF!"; a range cut by them shrinks.
QString formulaAfterRowDelete(const QString& formula, const QString& sheetName,
                              bool unqualifiedIsSheet, int firstRow, int lastRow);

// The formula pasted `rowDelta` rows and `columnDelta` columns away: relative
// rows and columns move, "$" parts stay. A reference pushed off the sheet
// becomes "#REF!".
QString formulaMoved(const QString& formula, int rowDelta, int columnDelta);

// The sheet name as a reference writes it: quoted when it needs it.
QString quotedSheetName(const QString& sheetName);

} // namespace kl
