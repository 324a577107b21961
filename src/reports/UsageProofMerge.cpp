/*
 * Folds the grouped rows of several chunks into the rows of a single grouping. Both entry points
 * copy each part into plain vectors, find the key and sum columns by name and let merged() sort
 * and fold them. Location rows are keyed by six texts and the area, use types by their name alone.
 * The use types' grand totals are kept apart from that folding and go back on as the last row.
 */
#include "reports/UsageProofMerge.h"

#include "database/DatabaseError.h"
#include "database/SqliteCollation.h"

#include <QVariant>
#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <vector>

namespace kl {

namespace {

using Row = std::vector<QVariant>;

// Texts as the server's collation orders them; a null before every text.
int compareTexts(const QVariant& left, const QVariant& right)
{
    // Two nulls count as equal, so rows without a text fold into one group.
    if (left.isNull() || right.isNull())
        return left.isNull() == right.isNull() ? 0 : (left.isNull() ? -1 : 1);
    return compareTextsAsSqlServer(left.toString().toUtf8(), right.toString().toUtf8());
}

int compareNumbers(const QVariant& left, const QVariant& right)
{
    if (left.isNull() || right.isNull())
        return left.isNull() == right.isNull() ? 0 : (left.isNull() ? -1 : 1);
    const double l = left.toDouble();
    const double r = right.toDouble();
    // Gives -1, 0 or 1: for 2.5 and 4.0 it is 0 - 1 = -1. Whole numbers are compared as doubles
    // too, so 5 and 5.0 are one key.
    return (l > r) - (l < r);
}

// A sum of the database: null when nothing was added.
QVariant added(const QVariant& left, const QVariant& right)
{
    // Null and 4 give 4, two nulls stay null: a group without any value does not turn into 0.
    if (left.isNull())
        return right;
    if (right.isNull())
        return left;
    return left.toDouble() + right.toDouble();
}

// The text that "min" of the database would pick: the first in code order.
QVariant firstText(const QVariant& left, const QVariant& right)
{
    if (left.isNull() || right.isNull())
        return left.isNull() ? right : left;
    // UTF-8 bytes sort in code point order, which UTF-16 units do not beyond the basic plane. Of
    // equal texts the left one stays.
    return right.toString().toUtf8() < left.toString().toUtf8() ? right : left;
}

std::vector<Row> rowsOf(RowSet rows)
{
    std::vector<Row> result;
    for (; !rows.eof(); rows.moveNext()) {
        Row row;
        for (const QString& column : rows.columns())
            row.push_back(rows.field(column));
        result.push_back(std::move(row));
    }
    return result;
}

// Positions within a Row. The text keys are compared before the number keys, each in the order
// listed, and that is also the order of the merged rows.
struct Columns {
    std::vector<std::size_t> textKeys;
    std::vector<std::size_t> numberKeys;
    std::vector<std::size_t> sums;
};

// Sorts the rows by their keys and folds the rows of one key into one: the
// key texts by firstText, the sums added; other columns keep the first row's.
std::vector<Row> merged(std::vector<Row> rows, const Columns& columns)
{
    const auto compare = [&](const Row& l, const Row& r) {
        for (std::size_t column : columns.textKeys) {
            if (const int c = compareTexts(l[column], r[column]))
                return c;
        }
        for (std::size_t column : columns.numberKeys) {
            if (const int c = compareNumbers(l[column], r[column]))
                return c;
        }
        return 0;
    };
    // Stable, so that rows of one key stay in the order of the parts: the earliest gives the
    // columns that are neither key nor sum, and the sums are added in that order.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& l, const Row& r) { return compare(l, r) < 0; });
    std::vector<Row> result;
    for (Row& row : rows) {
        // Equal keys are neighbours after the sort, so looking at the last result is enough.
        // Folding may replace its key text, but only by one that compares equal, so the next
        // comparison comes out the same.
        if (result.empty() || compare(result.back(), row) != 0) {
            result.push_back(std::move(row));
            continue;
        }
        Row& into = result.back();
        for (std::size_t column : columns.textKeys)
            into[column] = firstText(into[column], row[column]);
        for (std::size_t column : columns.sums)
            into[column] = added(into[column], row[column]);
    }
    return result;
}

std::vector<std::size_t> indexes(const QStringList& columns,
                                 std::initializer_list<const char*> names)
{
    std::vector<std::size_t> result;
    for (const char* name : names) {
        const qsizetype index = columns.indexOf(QString::fromLatin1(name));
        if (index < 0)
            throw DatabaseError(
                QStringLiteral("Das Feld \"%1\" gibt es im Ergebnis nicht.").arg(name));
        result.push_back(static_cast<std::size_t>(index));
    }
    return result;
}

} // namespace

RowSet mergedLocationRows(std::vector<RowSet> parts)
{
    QStringList columns;
    std::vector<Row> rows;
    for (RowSet& part : parts) {
        columns = part.columns();
        std::vector<Row> partRows = rowsOf(std::move(part));
        std::move(partRows.begin(), partRows.end(), std::back_inserter(rows));
    }
    // Has to come before the names are looked up: without parts there are no columns, and
    // indexes() would throw.
    if (rows.empty())
        return RowSet(columns, {});
    // The area is a key here, not a sum: planm 10 and 4 at the same place fold to 14 where both
    // areas are 2.5, but stay two rows where one is 3.0.
    const Columns keys{indexes(columns, {"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"}),
                       indexes(columns, {"flaeche"}),
                       indexes(columns, {"planm", "ze", "nh", "gesamt"})};
    return RowSet(columns, merged(std::move(rows), keys));
}

RowSet mergedUseTypeRows(std::vector<RowSet> parts)
{
    const std::initializer_list<const char*> kUseTypeSums = {"planm", "ze", "nh", "gesamt",
                                                             "flaeche"};
    QStringList columns;
    std::vector<Row> useTypes;
    Row total;
    for (RowSet& part : parts) {
        columns = part.columns();
        std::vector<Row> partRows = rowsOf(std::move(part));
        // The last row is the chunk's grand total.
        if (partRows.empty())
            continue;
        if (total.empty()) {
            total = partRows.back();
        } else {
            for (std::size_t column : indexes(columns, kUseTypeSums))
                total[column] = added(total[column], partRows.back()[column]);
        }
        // Left among the use types, the total, whose na_lang is null, would fold with the use type
        // without a name.
        std::move(partRows.begin(), partRows.end() - 1, std::back_inserter(useTypes));
    }
    const Columns keys{indexes(columns, {"na_lang"}), {}, indexes(columns, kUseTypeSums)};
    std::vector<Row> rows = merged(std::move(useTypes), keys);
    if (!total.empty())
        rows.push_back(std::move(total));
    return RowSet(columns, rows);
}

} // namespace kl
