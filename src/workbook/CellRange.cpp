/*
 * Turns address text such as "A14:R800" into rectangles of cells and back, and column letters into
 * numbers and back. CellRange::parse cuts the text at the colon and lets parsePart read each side;
 * a part that is missing stays 0, and the pattern of zeros decides between cells, whole rows and
 * whole columns. Both corners are inclusive and counted from 1. Invalid addresses end in a
 * WorkbookError, while columnNumber answers 0 and leaves the decision to its caller.
 */
#include "workbook/CellRange.h"

#include "workbook/ExcelConstants.h"
#include "workbook/WorkbookError.h"

#include <algorithm>

namespace kl {

namespace {

[[noreturn]] void badAddress(const QString& address)
{
    throw WorkbookError(QStringLiteral("Ungültige Zelladresse „%1“.").arg(address));
}

// One side of an address: column letters and/or row digits, each with an
// optional "$". A missing part is 0.
struct AddressPart {
    int column = 0;
    int row = 0;
};

// Reads one side from left to right and returns false when anything is left over or a limit is
// broken. "$C$20" gives column 3 and row 20, "$7" only row 7.
bool parsePart(QStringView text, AddressPart& part)
{
    qsizetype i = 0;
    if (i < text.size() && text[i] == u'$')
        ++i;
    const qsizetype lettersStart = i;
    while (i < text.size() && text[i].isLetter() && text[i].unicode() < 128)
        ++i;
    const QStringView letters = text.mid(lettersStart, i - lettersStart);
    // This "$" belongs to the row. Without letters before it, it would be a second one in a row,
    // as in "$$7".
    if (i < text.size() && text[i] == u'$') {
        if (letters.isEmpty())
            return false;
        ++i;
    }
    const qsizetype digitsStart = i;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128)
        ++i;
    const QStringView digits = text.mid(digitsStart, i - digitsStart);
    if (i != text.size() || (letters.isEmpty() && digits.isEmpty()))
        return false;
    if (!letters.isEmpty()) {
        if (letters.size() > 3)
            return false;
        part.column = columnNumber(letters.toString());
        if (part.column < 1 || part.column > xl::kMaxColumns)
            return false;
    }
    if (!digits.isEmpty()) {
        // Seven digits fit an int, so toInt cannot overflow before the row limit is checked.
        if (digits.size() > 7)
            return false;
        part.row = digits.toInt();
        if (part.row < 1 || part.row > xl::kMaxRows)
            return false;
    }
    return true;
}

} // namespace

CellRange CellRange::rows(int firstRow, int lastRow)
{
    return {firstRow, 1, lastRow, xl::kMaxColumns};
}

CellRange CellRange::all()
{
    return {1, 1, xl::kMaxRows, xl::kMaxColumns};
}

CellRange CellRange::parse(const QString& address)
{
    const QString text = address.trimmed();
    // Only the first colon splits; a second one ends up in the last part, where parsePart refuses
    // it.
    const qsizetype colon = text.indexOf(u':');
    AddressPart first;
    AddressPart last;
    if (colon < 0) {
        if (!parsePart(text, first) || first.row == 0 || first.column == 0)
            badAddress(address);
        return cell(first.row, first.column);
    }
    if (!parsePart(QStringView(text).left(colon), first) ||
        !parsePart(QStringView(text).mid(colon + 1), last))
        badAddress(address);
    // Mixed forms such as "A1:C" or "A:7" match none of the three patterns and are refused.
    const bool firstCell = first.row && first.column;
    const bool lastCell = last.row && last.column;
    CellRange range;
    if (firstCell && lastCell) {
        range = {first.row, first.column, last.row, last.column};
    } else if (!first.column && !last.column) { // "7:8"
        range = rows(first.row, last.row);
    } else if (!first.row && !last.row) { // "A:C"
        range = {1, first.column, xl::kMaxRows, last.column};
    } else {
        badAddress(address);
    }
    // The spreadsheet accepts corners in any order: "B5:A1" is A1:B5.
    if (range.firstRow > range.lastRow)
        std::swap(range.firstRow, range.lastRow);
    // Rows and columns are ordered separately, so "A5:B1" becomes A1:B5.
    if (range.firstColumn > range.lastColumn)
        std::swap(range.firstColumn, range.lastColumn);
    return range;
}

bool CellRange::contains(int row, int column) const
{
    return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
}

bool CellRange::intersects(const CellRange& other) const
{
    return firstRow <= other.lastRow && other.firstRow <= lastRow &&
           firstColumn <= other.lastColumn && other.firstColumn <= lastColumn;
}

QString CellRange::address() const
{
    // Tested before the columns, so the whole sheet is written as rows. A single full row becomes
    // "7:7", which parse reads back.
    if (firstColumn == 1 && lastColumn == xl::kMaxColumns)
        return QStringLiteral("%1:%2").arg(firstRow).arg(lastRow);
    if (firstRow == 1 && lastRow == xl::kMaxRows)
        return columnName(firstColumn) + u':' + columnName(lastColumn);
    QString first = columnName(firstColumn) + QString::number(firstRow);
    if (firstRow == lastRow && firstColumn == lastColumn)
        return first;
    return first + u':' + columnName(lastColumn) + QString::number(lastRow);
}

QString columnName(int column)
{
    if (column < 1 || column > xl::kMaxColumns)
        throw WorkbookError(QStringLiteral("Spalte %1 liegt außerhalb der Spalten des Formats "
                                           "(1 bis %2).")
                                .arg(column)
                                .arg(xl::kMaxColumns));
    QString name;
    while (column > 0) {
        // The letters have no zero, hence the minus 1: 28 gives B, then 1 gives A, so "AB"; 52
        // gives "AZ".
        const int digit = (column - 1) % 26;
        name.prepend(QChar(u'A' + digit));
        column = (column - 1) / 26;
    }
    return name;
}

int columnNumber(const QString& letters)
{
    // Three letters reach at most 18278 (ZZZ), which is beyond the format's columns, so callers
    // check the limit themselves.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int number = 0;
    for (const QChar c : letters) {
        const char16_t u = c.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            return 0;
        // "AB" is 1 * 26 + 2 = 28.
        number = number * 26 + (u - u'A' + 1);
    }
    return number;
}

} // namespace kl
