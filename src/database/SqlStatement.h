#pragma once

#include "database/SqlDialect.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <vector>

namespace kl {

// An index that a statement needs: the table and its leading columns.
struct HelperIndex {
    QString table;
    QStringList columns;
};

// One statement, one source, two renderings. Each line is a fragment as the
// SQL Server text has it; where SQLite needs other words, the line's SqlText
// carries its SQLite form beside it. Values are bound positionally as "?", in the
// order of bind() calls.
//
// SQL Server joins the lines with single carriage returns; SQLite joins them
// with line feeds, because a "--" comment there ends only at a line feed.
class SqlStatement {
public:
    // A line in both renderings; a plain text reads the same in both.
    SqlStatement& line(const SqlText& text);
    // Appends text to the last line, for a line built from several pieces.
    SqlStatement& append(const SqlText& text);

    SqlStatement& bind(const QVariant& value);

    // Appends "column = ?" with value bound, a text compared as SQL Server
    // compares texts (see sqliteSameText); column is a text column of the
    // schema, whose index keeps serving the lookup on SQLite.
    SqlStatement& appendSameText(const QString& column, const QVariant& value);
    // The same for "column in (?,?,?)", one value per marker, in written as
    // given (" in " or " IN "); column is a column of table, maybe behind an
    // alias. On SQLite "column in" the stored texts of table that a
    // subquery finds for each value of a "values (?),(?)" list by its index
    // range (see sqliteSameText); each value once.
    SqlStatement& appendSameTextIn(const QString& column, const QStringList& values,
                                   const QString& table,
                                   const QString& in = QStringLiteral(" in "));

    // On SQLite, whose file the run may not change: an index that makes the
    // statement fast, on columns of table. A connection in a read
    // transaction that lacks it reads an indexed copy of the table in its
    // own temporary schema instead.
    SqlStatement& sqliteHelperIndex(const QString& table, const QStringList& columns);
    const std::vector<HelperIndex>& sqliteHelperIndexes() const { return m_helperIndexes; }

    QString text(SqlDialect dialect) const;
    // The values of the SQL Server text.
    const QVariantList& values() const { return m_values; }
    // The values of the dialect's text: SQLite may need one value more than once.
    const QVariantList& values(SqlDialect dialect) const;

private:
    // value once for SQL Server, sqliteTimes times for SQLite.
    SqlStatement& bindRepeated(const QVariant& value, int sqliteTimes);

    std::vector<SqlText> m_lines;
    QVariantList m_values;
    QVariantList m_sqliteValues;
    std::vector<HelperIndex> m_helperIndexes;
};

} // namespace kl
