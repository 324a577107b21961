/*
 * Rewrites the cell references inside a formula text without parsing the formula as a whole. One
 * scanner walks the text, copies quoted constants and ordinary names through, and hands each
 * reference it recognises to a callback that edits row and column numbers. Row deletion and
 * pasting differ only in that callback. A reference the callback leaves alone keeps its original
 * spelling, a changed one is written anew, and a refused one becomes an error text.
 */
#include "workbook/FormulaReferences.h"

#include "workbook/CellRange.h"
#include "workbook/ExcelConstants.h"

#include <functional>
#include <optional>

namespace kl {

namespace {

// One end of a reference: column and row, 0 where the reference has none
// (row ranges have no column, column ranges no row).
struct RefEnd {
    int column = 0;
    int row = 0;
    bool absColumn = false;
    bool absRow = false;
};

struct Reference {
    QString sheet; // unquoted; empty when the reference names none
    bool hasSheet = false;
    RefEnd first;
    RefEnd last;
    // For a single cell `last` repeats `first`, so callbacks must change both ends alike; this
    // flag alone decides whether the second end is written.
    bool isRange = false;
};

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

// Column letters are A to Z only, while isNameChar also accepts letters such as "Ä" that can occur
// in names.
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Reads "$A$1", "A1", "$7", "A" at position i; advances i on success.
std::optional<RefEnd> readEnd(const QString& f, qsizetype& i)
{
    qsizetype j = i;
    RefEnd end;
    // A leading "$" is credited to the column first; when no letters follow, as in "$7", the
    // branch below hands it to the row.
    if (j < f.size() && f[j] == u'$') {
        end.absColumn = true;
        ++j;
    }
    const qsizetype letters = j;
    // Up to four letters are taken although the last column, XFD, has three: a fourth makes the
    // number exceed kMaxColumns, so "SUMM" fails here instead of being read as "SUM" plus a rest.
    while (j < f.size() && isAsciiLetter(f[j]) && j - letters < 4)
        ++j;
    if (j > letters) {
        end.column = columnNumber(f.mid(letters, j - letters));
        if (end.column < 1 || end.column > xl::kMaxColumns)
            return std::nullopt;
    } else {
        end.absRow = end.absColumn;
        end.absColumn = false;
    }
    if (j > letters && j < f.size() && f[j] == u'$') {
        end.absRow = true;
        ++j;
    }
    const qsizetype digits = j;
    // Eight digits at most keep toInt within the range of int, and still suffice for the limit
    // check to turn down rows that are too large.
    while (j < f.size() && isAsciiDigit(f[j]) && j - digits < 8)
        ++j;
    if (j > digits) {
        end.row = f.mid(digits, j - digits).toInt();
        if (end.row < 1 || end.row > xl::kMaxRows)
            return std::nullopt;
    }
    if (end.column == 0 && end.row == 0)
        return std::nullopt;
    i = j;
    return end;
}

// Finds a reference starting at i (after an optional sheet prefix); on
// success sets `next` to the position after it.
std::optional<Reference> readReference(const QString& f, qsizetype i, qsizetype& next)
{
    // Needs i to be inside the text, as f[j] is read without a check. Work is done on j, so `next`
    // stays untouched on each failing path.
    Reference ref;
    qsizetype j = i;
    if (f[j] == u'\'') {
        QString name;
        ++j;
        while (j < f.size()) {
            if (f[j] == u'\'') {
                if (j + 1 < f.size() && f[j + 1] == u'\'') {
                    name += u'\'';
                    j += 2;
                    continue;
                }
                break;
            }
            name += f[j++];
        }
        // Also catches a name whose closing quote is missing: j then stands at the end of the
        // text.
        if (j + 1 >= f.size() || f[j + 1] != u'!')
            return std::nullopt;
        ref.sheet = name;
        ref.hasSheet = true;
        j += 2;
    } else {
        qsizetype k = j;
        while (k < f.size() && isNameChar(f[k]))
            ++k;
        if (k < f.size() && k > j && f[k] == u'!') {
            ref.sheet = f.mid(j, k - j);
            ref.hasSheet = true;
            j = k + 1;
        }
    }
    const auto first = readEnd(f, j);
    if (!first)
        return std::nullopt;
    ref.first = *first;
    ref.last = *first;
    if (j < f.size() && f[j] == u':') {
        qsizetype k = j + 1;
        const auto last = readEnd(f, k);
        // Both ends must have the same parts, as in "A1:B2", "A:C" or "7:8". With "A1:B" the
        // second end is dropped, j stays at the colon and "A1" counts as a single cell.
        if (last && (last->column == 0) == (first->column == 0) &&
            (last->row == 0) == (first->row == 0)) {
            ref.last = *last;
            ref.isRange = true;
            j = k;
        }
    }
    // A lone column ("A") or row ("7") is a name or a number, not a reference.
    if (!ref.isRange && (ref.first.column == 0 || ref.first.row == 0))
        return std::nullopt;
    // "LOG10(" is a function, "A1B" or "A1_x" a name.
    if (j < f.size() && (isNameChar(f[j]) || f[j] == u'(' || f[j] == u'!'))
        return std::nullopt;
    next = j;
    return ref;
}

QString endText(const RefEnd& end)
{
    QString text;
    if (end.column) {
        if (end.absColumn)
            text += u'$';
        text += columnName(end.column);
    }
    if (end.row) {
        if (end.absRow)
            text += u'$';
        text += QString::number(end.row);
    }
    return text;
}

// The sheet name is quoted afresh, so a changed "'Data'!A5" comes out without its needless quotes.
QString referenceText(const Reference& ref)
{
    QString text;
    if (ref.hasSheet)
        text = quotedSheetName(ref.sheet) + u'!';
    text += endText(ref.first);
    if (ref.isRange)
        text += u':' + endText(ref.last);
    return text;
}

// Compares only row and column numbers; that is enough because the callbacks change neither the
// sheet nor the "$" flags.
bool sameEnds(const Reference& a, const Reference& b)
{
    return a.first.row == b.first.row && a.first.column == b.first.column &&
           a.last.row == b.last.row && a.last.column == b.last.column;
}

// Walks the formula and lets `rewrite` change each reference in place;
// rewrite returns false for "#REF!".
QString rewriteReferences(const QString& formula, const std::function<bool(Reference&)>& rewrite)
{
    QString out;
    out.reserve(formula.size());
    qsizetype i = 0;
    while (i < formula.size()) {
        const QChar c = formula[i];
        if (c == u'"') { // a text constant, "" inside it
            qsizetype j = i + 1;
            while (j < formula.size()) {
                if (formula[j] == u'"') {
                    if (j + 1 < formula.size() && formula[j + 1] == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // If the closing quote is missing, mid() stops at the end of the text and i passes it,
            // which ends the loop.
            out += formula.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // A reference may start only where no name is running, otherwise the tail of a longer word
        // could be read as a cell.
        const bool atBoundary = i == 0 || !isNameChar(formula[i - 1]);
        if (atBoundary && (c == u'\'' || c == u'$' || isNameChar(c))) {
            qsizetype next = i;
            if (auto ref = readReference(formula, i, next)) {
                const Reference before = *ref;
                // The error text replaces the whole reference, including its sheet prefix and both
                // ends of a range.
                if (!rewrite(*ref))
                    out += QStringLiteral("#REF!");
                else if (sameEnds(before, *ref))
                    out += formula.mid(i, next - i); // unchanged, spelt as it was
                else
                    out += referenceText(*ref);
                i = next;
                continue;
            }
            // Not a reference: copy the whole name, so that its inner parts
            // are not taken for one ("Summe1").
            qsizetype j = i;
            // Only the apostrophe is copied; scanning resumes right behind it.
            if (c == u'\'') {
                out += c;
                i = j + 1;
                continue;
            }
            while (j < formula.size() && (isNameChar(formula[j]) || formula[j] == u'$'))
                ++j;
            out += formula.mid(i, std::max<qsizetype>(1, j - i));
            i = std::max(j, i + 1);
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QString quotedSheetName(const QString& sheetName)
{
    // A leading digit or any character other than letters, digits, "_" and "." forces quotes, and
    // so does an empty name. Inner apostrophes are doubled, which readReference undoes: "Plan 'A'"
    // becomes "'Plan ''A'''".
    bool plain = !sheetName.isEmpty() && !isAsciiDigit(sheetName[0]);
    for (const QChar c : sheetName)
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.'))
            plain = false;
    if (plain)
        return sheetName;
    QString quoted = sheetName;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}

QString formulaAfterRowDelete(const QString& formula, const QString& sheetName,
                              bool unqualifiedIsSheet, int firstRow, int lastRow)
{
    // Expects firstRow <= lastRow. "$" has no influence here: absolute rows shift too, since the
    // cells themselves have moved.
    const int count = lastRow - firstRow + 1;
    return rewriteReferences(formula, [&](Reference& ref) {
        const bool onSheet = ref.hasSheet ? ref.sheet.compare(sheetName, Qt::CaseInsensitive) == 0
                                          : unqualifiedIsSheet;
        if (!onSheet || ref.first.row == 0) // other sheet, or whole columns
            return true;
        int top = std::min(ref.first.row, ref.last.row);
        int bottom = std::max(ref.first.row, ref.last.row);
        // A top edge inside the deleted block moves to the first row after it, a bottom edge to
        // the last row before it. Deleting rows 5 to 7 turns B3:B10 into B3:B7, B6:B10 into B5:B7
        // and B3:B6 into B3:B4. For B5:B7 the top becomes 5 and the bottom 4, so nothing is left
        // and the reference is lost.
        const int newTop = top < firstRow ? top : (top > lastRow ? top - count : firstRow);
        const int newBottom =
            bottom < firstRow ? bottom : (bottom > lastRow ? bottom - count : firstRow - 1);
        if (newBottom < newTop)
            return false;
        // A range written upside down, such as B10:B3, keeps that order.
        if (ref.first.row <= ref.last.row) {
            ref.first.row = newTop;
            ref.last.row = newBottom;
        } else {
            ref.first.row = newBottom;
            ref.last.row = newTop;
        }
        return true;
    });
}

QString formulaMoved(const QString& formula, int rowDelta, int columnDelta)
{
    return rewriteReferences(formula, [&](Reference& ref) {
        for (RefEnd* end : {&ref.first, &ref.last}) {
            // Zero means the part is absent and must stay zero, or a whole-column reference would
            // gain a row. Moved by one row and one column, "=A1+$B2" becomes "=B2+$B3"; moved up
            // one row instead, A1 would reach row 0 and is refused.
            if (end->row && !end->absRow) {
                end->row += rowDelta;
                if (end->row < 1 || end->row > xl::kMaxRows)
                    return false;
            }
            if (end->column && !end->absColumn) {
                end->column += columnDelta;
                if (end->column < 1 || end->column > xl::kMaxColumns)
                    return false;
            }
        }
        return true;
    });
}

} // namespace kl
