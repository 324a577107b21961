/*
 * Gives a statement an index it lacks by copying the table into SQLite's temp schema under the
 * same name and indexing the copy there. The file's own indexes are checked first, then the kind
 * of table; after that the copy is declared, filled and indexed. A DatabaseError on the way drops
 * the copy and becomes a false result.
 */
#include "database/IndexedCopy.h"

#include "database/DatabaseError.h"
#include "database/SqliteConnection.h"

#include <sqlite3.h>

namespace kl {

namespace {

// Inner quotes are doubled, so a"b becomes "a""b" and stays one identifier.
QString quoted(const QString& name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QStringList firstColumnOfRows(RowSet rows)
{
    QStringList values;
    for (; !rows.eof(); rows.moveNext())
        values << rows.text(0);
    return values;
}

bool hasIndexOn(SqliteConnection& connection, const HelperIndex& wanted)
{
    const QStringList indexes = firstColumnOfRows(connection.run(
        QStringLiteral("select name from main.pragma_index_list(?)"), {wanted.table}));
    for (const QString& index : indexes) {
        const QStringList columns = firstColumnOfRows(connection.run(
            QStringLiteral("select name from main.pragma_index_info(?) order by seqno"), {index}));
        // The wanted columns must lead the index in the same order: for (a, b), an index on (A, b,
        // c) passes, one on (b, a) or on (a) alone does not.
        bool leading = columns.size() >= wanted.columns.size();
        for (qsizetype i = 0; leading && i < wanted.columns.size(); ++i)
            leading = columns.at(i).compare(wanted.columns.at(i), Qt::CaseInsensitive) == 0;
        if (leading)
            return true;
    }
    return false;
}

// The columns as the file declares them: names, types and collations, the
// rowid's alias kept as such, so that the copy compares and orders alike.
QString copiedColumns(SqliteConnection& connection, const QString& table)
{
    RowSet rows = connection.run(
        QStringLiteral("select name, type, pk from main.pragma_table_info(?) order by cid"),
        {table});
    // pk is a column's place in the primary key, 0 outside it. A key over (a, b) gives 1 and 2, so
    // keys is 2 and neither column is declared as the rowid's alias below.
    int keys = 0;
    for (RowSet count = rows; !count.eof(); count.moveNext())
        keys += count.integer(2) > 0 ? 1 : 0;
    QStringList columns;
    for (; !rows.eof(); rows.moveNext()) {
        const QString name = rows.text(0);
        const QString type = rows.text(1);
        const char* collation = nullptr;
        if (sqlite3_table_column_metadata(connection.handle(), "main", table.toUtf8().constData(),
                                          name.toUtf8().constData(), nullptr, &collation, nullptr,
                                          nullptr, nullptr) != SQLITE_OK)
            throw DatabaseError(QStringLiteral("no column metadata"));
        QString column = quoted(name) + u' ' + type;
        if (keys == 1 && rows.integer(2) > 0 && type.compare(u"INTEGER", Qt::CaseInsensitive) == 0)
            column += QStringLiteral(" PRIMARY KEY");
        if (collation)
            column += QStringLiteral(" COLLATE ") + quoted(QString::fromUtf8(collation));
        columns << column;
    }
    if (columns.isEmpty())
        throw DatabaseError(QStringLiteral("no columns"));
    return columns.join(QStringLiteral(", "));
}

void exec(SqliteConnection& connection, const QString& text)
{
    connection.exec(text.toUtf8().constData());
}

} // namespace

bool makeIndexedCopy(SqliteConnection& connection, const HelperIndex& index)
{
    const QString table = quoted(index.table);
    try {
        if (hasIndexOn(connection, index))
            return true;
        // Tables of a kind whose rows a plain copy would not keep in order.
        const RowSet kind = connection.run(
            QStringLiteral(
                "select type, sql from main.sqlite_master where name = ? collate nocase"),
            {index.table});
        if (kind.eof() || kind.text(0) != QStringLiteral("table") ||
            kind.text(1).contains(QStringLiteral("without rowid"), Qt::CaseInsensitive))
            return false;
        // SQLite looks up an unqualified name in temp before main, so a statement that names the
        // table plainly reads the copy from here on.
        exec(connection,
             "create temp table " + table + " (" + copiedColumns(connection, index.table) + ")");
        // Both schemas are named because the bare name now means the copy. Without a rowid alias
        // the rows get new rowids, but in the old order.
        exec(connection,
             "insert into temp." + table + " select * from main." + table + " order by rowid");
        QStringList columns;
        for (const QString& column : index.columns)
            columns << quoted(column);
        exec(connection, "create index temp." + quoted("kl_copy_" + index.table) + " on " + table +
                             " (" + columns.join(QStringLiteral(", ")) + ")");
        return true;
    } catch (const DatabaseError&) {
        // Without the copy the statement reads the table itself, only slower.
        try {
            // A copy left empty or half filled would hide the real table and give wrong rows. The
            // temp prefix keeps the drop away from main's table, and "if exists" covers a failure
            // before the create.
            exec(connection, "drop table if exists temp." + table);
        } catch (const DatabaseError&) {
            // Nothing was made, or the connection fails anyway: the statement
            // says so.
        }
        return false;
    }
}

} // namespace kl
