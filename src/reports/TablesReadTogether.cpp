/*
 * Asks SQLite's own catalogue whether tables meet two conditions for a joint read: usable row ids,
 * and column names that occur exactly once among them. A database error counts as no.
 */
#include "reports/TablesReadTogether.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

#include <QRegularExpression>

namespace kl {

namespace {

QString placeholders(qsizetype count)
{
    // Each mark has its own brackets, so VALUES makes one row per value, in column1: a count of 2
    // gives "(?), (?)".
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("(?)");
    return marks.join(QStringLiteral(", "));
}

} // namespace

bool tablesHaveRowIds(Database& database, const QStringList& tables)
try {
    SqlStatement kinds;
    kinds.line("select m.type, m.sql, ");
    kinds.line("(select count(*) from pragma_table_info(m.name, 'main') as c ");
    kinds.line("where c.name = 'rowid' collate nocase) as named ");
    kinds.line("from main.sqlite_master as m ");
    kinds.line("where m.name collate nocase in (select column1 from (values " +
               placeholders(tables.size()) + "))");
    for (const QString& table : tables)
        kinds.bind(table);
    const QRegularExpression withoutRowIds(QStringLiteral("without\\s+rowid"),
                                           QRegularExpression::CaseInsensitiveOption);
    // A view, a table without row ids or one whose own column named rowid hides the row id ends
    // the check. A name that is absent or given twice leaves found below the number of tables,
    // which is false too.
    qsizetype found = 0;
    for (RowSet rows = database.execute(kinds); !rows.eof(); rows.moveNext(), ++found) {
        if (rows.text(0) != QStringLiteral("table") || rows.text(1).contains(withoutRowIds) ||
            rows.integer(2) != 0)
            return false;
    }
    return found == tables.size();
} catch (const DatabaseError&) {
    // Not known, so read apart: each statement then meets the fault itself.
    return false;
}

bool columnsNamedOnce(Database& database, const QStringList& tables, const QStringList& columns)
try {
    SqlStatement count;
    count.line("select count(*) from (values " + placeholders(columns.size()) + ") as wanted ");
    count.line("where (select count(*) from (values " + placeholders(tables.size()) +
               ") as t, pragma_table_info(t.column1, 'main') as c ");
    // Counts the wanted columns that occur in no table or more than once; 0 means that each name
    // is unambiguous without its table.
    count.line("where c.name = wanted.column1 collate nocase) <> 1");
    // The columns are bound first because their marks come first in the text.
    for (const QString& column : columns)
        count.bind(column);
    for (const QString& table : tables)
        count.bind(table);
    return database.execute(count).integer(0) == 0;
} catch (const DatabaseError&) {
    return false;
}

} // namespace kl
