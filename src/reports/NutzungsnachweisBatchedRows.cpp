/*
 * Fetches the rows of the two usage-proof sheets, locations and use types, for the selected lists.
 * A long selection is split into chunks with one statement each; a chunk's rows are grouped by the
 * database or by the program, and the chunks are then merged. Reads may be started early with a
 * start function and handed to the matching batched function, which takes those whose statement is
 * still the same and runs the others itself. Where both sheets can share one detail read, its rows
 * travel packed in a single row set and are separated again afterwards.
 */
#include "reports/NutzungsnachweisBatchedRows.h"

#include "database/Database.h"
#include "database/SqliteCollation.h"
#include "database/SqliteSum.h"
#include "reports/BatchedExecution.h"
#include "reports/NutzungsnachweisBatchedStatements.h"
#include "reports/TablesReadTogether.h"
#include "reports/UsageProofGroups.h"
#include "reports/UsageProofMerge.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace kl {

namespace {

// The distinct list numbers (as the server compares them) in chunks.
std::vector<QStringList> chunksOf(const QStringList& listNumbers, int listsPerChunk)
{
    QStringList distinct = listNumbers;
    const auto textLess = [](const QString& l, const QString& r) {
        return compareTextsAsSqlServer(l.toUtf8(), r.toUtf8()) < 0;
    };
    // Numbers that the server holds equal must become one, as two chunks would otherwise both read
    // their logs. Five numbers of which two are equal leave four, so chunks of two give two
    // statements.
    std::sort(distinct.begin(), distinct.end(), textLess);
    distinct.erase(std::unique(distinct.begin(), distinct.end(),
                               [](const QString& l, const QString& r) {
                                   return compareTextsAsSqlServer(l.toUtf8(), r.toUtf8()) == 0;
                               }),
                   distinct.end());
    std::vector<QStringList> chunks;
    // listsPerChunk must be above 0, or the loop would not advance.
    for (qsizetype i = 0; i < distinct.size(); i += listsPerChunk)
        chunks.push_back(distinct.mid(i, listsPerChunk));
    return chunks;
}

// The statements that the rows below run, in their order: the lists' own
// statement up to a chunk, one per chunk beyond.
template <typename Build>
std::vector<SqlStatement> statementsOf(const QStringList& listNumbers, int listsPerChunk,
                                       Build build)
{
    // An empty selection takes this way too, so there is at least one statement. The order depends
    // only on the arguments, which is what lets started reads, detail statements and grouped
    // statements be matched by index.
    if (listNumbers.size() <= listsPerChunk)
        return {build(listNumbers)};
    std::vector<SqlStatement> statements;
    for (const QStringList& chunk : chunksOf(listNumbers, listsPerChunk))
        statements.push_back(build(chunk));
    return statements;
}

using GroupRows = std::optional<RowSet> (*)(RowSet&);

// Per chunk the grouped statement, and where the program groups the rows
// itself, the detail statement that it reads instead.
struct UsageStatements {
    std::vector<SqlStatement> grouped;
    std::vector<SqlStatement> detail; // empty where the database groups
    // Set together with detail; null means that the rows arrive already grouped.
    GroupRows group = nullptr;

    const SqlStatement& run(std::size_t i) const { return detail.empty() ? grouped[i] : detail[i]; }
};

// SQL Server groups as it always did; a SQLite that compensates its sums'
// rounding adds otherwise than SqliteSum.
bool groupsDetailRows(const Database& database)
{
    return database.dialect() == SqlDialect::Sqlite && sqliteSumsAddPlainly();
}

UsageStatements locationStatements(const Database& database, const QString& listType,
                                   const QStringList& listNumbers, int listsPerChunk)
{
    UsageStatements statements;
    statements.grouped = statementsOf(listNumbers, listsPerChunk, [&](const QStringList& lists) {
        return batchedNutzungsnachweisWOStatement(listType, lists);
    });
    if (groupsDetailRows(database)) {
        statements.detail = statementsOf(listNumbers, listsPerChunk, [&](const QStringList& lists) {
            return batchedNutzungsnachweisWODetailStatement(listType, lists);
        });
        statements.group = &groupedLocationRows;
    }
    return statements;
}

UsageStatements useTypeStatements(const Database& database, const QStringList& listNumbers,
                                  int listsPerChunk)
{
    // Unlike the locations, the use types take no list type: their statements are built from the
    // list numbers alone.
    UsageStatements statements;
    statements.grouped =
        statementsOf(listNumbers, listsPerChunk, &batchedNutzungsnachweisNAStatement);
    if (groupsDetailRows(database)) {
        statements.detail =
            statementsOf(listNumbers, listsPerChunk, &batchedNutzungsnachweisNADetailStatement);
        statements.group = &groupedUseTypeRows;
    }
    return statements;
}

// Groups the detail rows where they were read. Rows the program cannot group
// as the database would become a row set without columns, which no grouped
// statement returns: the grouped statement runs then.
RowDigest digestOf(GroupRows group)
{
    // An empty digest leaves the rows as the database grouped them.
    if (!group)
        return {};
    // Captures only the function pointer, so the digest stays valid after this call has returned,
    // as a started read needs.
    return [group](RowSet& rows) {
        std::optional<RowSet> grouped = group(rows);
        rows = grouped ? std::move(*grouped) : RowSet();
    };
}

bool sameStatement(const SqlStatement& left, const SqlStatement& right, SqlDialect dialect)
{
    // Text and bound values must both agree: the same text with other list numbers bound would
    // bring another selection's rows.
    return left.text(dialect) == right.text(dialect) &&
           left.values(dialect) == right.values(dialect);
}

// The rows of the i-th chunk: from the statement started for it, else run
// now.
RowSet rowsOfStatement(Database& database, const UsageStatements& statements,
                       std::vector<ReadAhead>& started, std::size_t i)
{
    // Rows from a started read have been through the digest already; rows read here still need it.
    // An empty started vector simply makes the statement run now.
    const SqlStatement& statement = statements.run(i);
    RowSet rows;
    if (started.size() == statements.grouped.size() && started[i].pending() &&
        sameStatement(started[i].statement(), statement, database.dialect())) {
        rows = takeBatched(started[i]);
    } else {
        rows = executeBatched(database, statement);
        if (const RowDigest digest = digestOf(statements.group))
            digest(rows);
    }
    // Without columns the digest has given up, and the database groups this chunk after all; the
    // other chunks are not affected.
    if (statements.group && rows.columns().isEmpty())
        return executeBatched(database, statements.grouped[i]);
    return rows;
}

// A reader's digest gives one row set: both sheets' rows go into it one
// after the other, each with its sheet's number first (kl_part, 0 for the
// locations) and its values where its own columns begin.
RowSet packed(const UsageProofRows& rows)
{
    const QStringList& location = rows.location.columns();
    const QStringList& useType = rows.useType.columns();
    RowSet all(QStringList{QStringLiteral("kl_part")} + location + useType);
    // Takes its part by value because reading moves the row set's cursor. A location row becomes
    // 0, its values, then nulls for the use type columns; a use type row becomes 1, nulls, then
    // its values.
    const auto copy = [&](RowSet part, qlonglong number, qsizetype before, qsizetype after) {
        for (part.rewind(); !part.eof(); part.moveNext()) {
            all.appendVariant(QVariant(number));
            for (qsizetype i = 0; i < before; ++i)
                all.appendNull();
            for (qsizetype i = 0; i < part.columns().size(); ++i)
                all.appendVariant(part.value(i));
            for (qsizetype i = 0; i < after; ++i)
                all.appendNull();
            all.endRow();
        }
    };
    copy(rows.location, 0, 0, useType.size());
    copy(rows.useType, 1, location.size(), 0);
    return all;
}

// The use types' columns begin with their name.
UsageProofRows unpacked(RowSet all)
{
    const QStringList& columns = all.columns();
    // Position 0 holds kl_part, so with na_lang at position 8 there are seven location columns, at
    // 1 to 7, and the use types start at 8.
    const qsizetype locationColumns = columns.indexOf(QStringLiteral("na_lang")) - 1;
    UsageProofRows rows{RowSet(columns.mid(1, locationColumns)),
                        RowSet(columns.mid(1 + locationColumns))};
    for (; !all.eof(); all.moveNext()) {
        const bool location = all.integer(0) == 0;
        RowSet& part = location ? rows.location : rows.useType;
        const qsizetype first = location ? 1 : 1 + locationColumns;
        for (qsizetype i = 0; i < part.columns().size(); ++i)
            part.appendVariant(all.value(first + i));
        part.endRow();
    }
    return rows;
}

} // namespace

// Tells whether one detail statement may serve both sheets. startUsageProofRows and
// batchedUsageProofRows do not ask this themselves, so it has to be settled before they are
// called.
bool usageProofsReadTogether(Database& database, const QString& listType)
{
    // The joint statement is built without a list type, so it can stand in for the location
    // statement only when the chosen type compares equal to "Holzliste".
    if (!groupsDetailRows(database) ||
        compareTextsAsSqlServer(listType.toUtf8(), QByteArrayLiteral("Holzliste")) != 0)
        return false;
    // Each statement compares the location with the other side's collation
    // first; only where both declare the same do they find the same areas.
    const std::optional<QString> logs =
        database.sqliteColumnCollation(QStringLiteral("logs"), QStringLiteral("id_waldort"));
    const std::optional<QString> areas = database.sqliteColumnCollation(
        QStringLiteral("naturalvollzug"), QStringLiteral("id_waldort"));
    // A collation that cannot be told counts as a difference; the names are compared without
    // regard to case.
    if (!logs || !areas || logs->compare(*areas, Qt::CaseInsensitive) != 0)
        return false;
    // The location levels are named unqualified, as by the location
    // statement, which does not join the use types.
    const QStringList tables{QStringLiteral("logs"), QStringLiteral("listenart"),
                             QStringLiteral("waldort"), QStringLiteral("nutzungsart"),
                             QStringLiteral("naturalvollzug")};
    return tablesHaveRowIds(database, tables) &&
           columnsNamedOnce(database, tables,
                            {QStringLiteral("wo1"), QStringLiteral("wo2"), QStringLiteral("wo3"),
                             QStringLiteral("wo4"), QStringLiteral("wo5"), QStringLiteral("wo6")});
}

RowSet batchedLocationRows(Database& database, const QString& listType,
                           const QStringList& listNumbers, int listsPerChunk,
                           std::vector<ReadAhead> started)
{
    // The list numbers and chunk size must be those the reads were started with; otherwise the
    // statements do not match and are run anew.
    const UsageStatements statements =
        locationStatements(database, listType, listNumbers, listsPerChunk);
    if (listNumbers.size() <= listsPerChunk)
        return rowsOfStatement(database, statements, started, 0);
    // The same group can occur in several chunks, so their rows are merged, while a single
    // statement's rows are returned as they are.
    std::vector<RowSet> parts;
    for (std::size_t i = 0; i < statements.grouped.size(); ++i)
        parts.push_back(rowsOfStatement(database, statements, started, i));
    return mergedLocationRows(std::move(parts));
}

RowSet batchedUseTypeRows(Database& database, const QStringList& listNumbers, int listsPerChunk,
                          std::vector<ReadAhead> started)
{
    const UsageStatements statements = useTypeStatements(database, listNumbers, listsPerChunk);
    if (listNumbers.size() <= listsPerChunk)
        return rowsOfStatement(database, statements, started, 0);
    std::vector<RowSet> parts;
    for (std::size_t i = 0; i < statements.grouped.size(); ++i)
        parts.push_back(rowsOfStatement(database, statements, started, i));
    return mergedUseTypeRows(std::move(parts));
}

namespace {

RowDigest bothDigest()
{
    // Groups once for both sheets and packs the result, because a digest hands on one row set; a
    // result without columns means that the grouping failed.
    return [](RowSet& rows) {
        std::optional<UsageProofRows> grouped = groupedUsageProofRows(rows);
        rows = grouped ? packed(*grouped) : RowSet();
    };
}

std::vector<SqlStatement> bothStatements(const QStringList& listNumbers, int listsPerChunk)
{
    return statementsOf(listNumbers, listsPerChunk, &batchedUsageProofsDetailStatement);
}

} // namespace

UsageProofRows batchedUsageProofRows(Database& database, const QString& listType,
                                     const QStringList& listNumbers, int listsPerChunk,
                                     std::vector<ReadAhead> started)
{
    // All three sets of statements are cut from the same lists by the same rule, so index i means
    // the same chunk in each. The separate ones run only for a chunk whose joint rows cannot be
    // grouped.
    const std::vector<SqlStatement> both = bothStatements(listNumbers, listsPerChunk);
    const UsageStatements locations =
        locationStatements(database, listType, listNumbers, listsPerChunk);
    const UsageStatements useTypes = useTypeStatements(database, listNumbers, listsPerChunk);
    std::vector<RowSet> locationParts;
    std::vector<RowSet> useTypeParts;
    for (std::size_t i = 0; i < both.size(); ++i) {
        RowSet rows;
        // A started read's rows were packed by its digest; rows read here are packed at once, so
        // both ways meet in the same form.
        if (started.size() == both.size() && started[i].pending() &&
            sameStatement(started[i].statement(), both[i], database.dialect())) {
            rows = takeBatched(started[i]);
        } else {
            rows = executeBatched(database, both[i]);
            bothDigest()(rows);
        }
        if (rows.columns().isEmpty()) {
            // Rows the program cannot group: each sheet's own statements.
            std::vector<ReadAhead> none;
            // The empty vector is passed because the started reads hold the joint statements, not
            // the ones needed here.
            locationParts.push_back(rowsOfStatement(database, locations, none, i));
            useTypeParts.push_back(rowsOfStatement(database, useTypes, none, i));
            continue;
        }
        UsageProofRows parts = unpacked(std::move(rows));
        locationParts.push_back(std::move(parts.location));
        useTypeParts.push_back(std::move(parts.useType));
    }
    // statementsOf gives at least one statement, so front() exists, and a lone part has nothing to
    // be merged with.
    if (both.size() == 1)
        return {std::move(locationParts.front()), std::move(useTypeParts.front())};
    return {mergedLocationRows(std::move(locationParts)),
            mergedUseTypeRows(std::move(useTypeParts))};
}

std::vector<ReadAhead> startUsageProofRows(Database& database, const QStringList& listNumbers,
                                           int listsPerChunk)
{
    // Uses the same statements, order and digest as batchedUsageProofRows, so that each read is
    // recognised later by its index and statement.
    std::vector<ReadAhead> started;
    for (const SqlStatement& statement : bothStatements(listNumbers, listsPerChunk))
        started.push_back(database.start(statement, bothDigest()));
    return started;
}

std::vector<ReadAhead> startLocationRows(Database& database, const QString& listType,
                                         const QStringList& listNumbers, int listsPerChunk)
{
    const UsageStatements statements =
        locationStatements(database, listType, listNumbers, listsPerChunk);
    std::vector<ReadAhead> started;
    // Starts what run(i) chooses, together with its digest, so that detail rows come back grouped
    // and batchedLocationRows does not group them a second time.
    for (std::size_t i = 0; i < statements.grouped.size(); ++i)
        started.push_back(database.start(statements.run(i), digestOf(statements.group)));
    return started;
}

std::vector<ReadAhead> startUseTypeRows(Database& database, const QStringList& listNumbers,
                                        int listsPerChunk)
{
    const UsageStatements statements = useTypeStatements(database, listNumbers, listsPerChunk);
    std::vector<ReadAhead> started;
    // The digest must go with the statement: rowsOfStatement takes a started read's rows as
    // finished, and ungrouped detail rows would pass for the sheet's.
    for (std::size_t i = 0; i < statements.grouped.size(); ++i)
        started.push_back(database.start(statements.run(i), digestOf(statements.group)));
    return started;
}

} // namespace kl
