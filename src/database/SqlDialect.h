#pragma once

#include <QString>

namespace kl {

// The two databases the program speaks to.
enum class SqlDialect { SqlServer, Sqlite };

// A piece of statement text in both renderings. A plain text reads the same
// in both; the helpers below write the differences that recur, so that a
// statement reads like its SQL Server text, fragment for fragment.
class SqlText {
public:
    SqlText() = default;
    SqlText(const QString& both) : m_sqlServer(both), m_sqlite(both) {}
    SqlText(const char* both) : SqlText(QString::fromUtf8(both)) {}
    SqlText(QString sqlServer, QString sqlite)
        : m_sqlServer(std::move(sqlServer)), m_sqlite(std::move(sqlite))
    {
    }

    const QString& sqlServer() const { return m_sqlServer; }
    const QString& sqlite() const { return m_sqlite; }
    const QString& in(SqlDialect dialect) const
    {
        return dialect == SqlDialect::SqlServer ? m_sqlServer : m_sqlite;
    }

    SqlText& operator+=(const SqlText& more);
    friend SqlText operator+(SqlText left, const SqlText& right) { return left += right; }

private:
    QString m_sqlServer;
    QString m_sqlite;
};

// "isnull(value,fallback)" on SQL Server, "ifnull(value,fallback)" on SQLite.
SqlText isNull(const SqlText& value, const SqlText& fallback);
// Texts joined: "left + right" on SQL Server, "left || right" on SQLite.
SqlText joinedTexts(const SqlText& left, const SqlText& right);
// "SELECT TOP 1 rest" on SQL Server, "SELECT rest LIMIT 1" on SQLite.
SqlText selectTop1(const SqlText& rest);

// A date from a "dd.mm.yyyy" text: "convert(smalldatetime, value, 104)" on
// SQL Server, its commas followed by separator; kl_date104(value) on SQLite.
SqlText dateFrom104(const SqlText& value, const QString& separator);
// A date column compared with such a date: SQLite normalises the stored
// text first (datetime(column)).
SqlText dateColumn(const QString& column);

// A text operand compared or grouped as SQL Server's default collation does:
// on SQLite it is followed by "collate kl_text". Written on one operand of a
// comparison, it decides the comparison there.
SqlText collated(const SqlText& text);
// A text column of the joined tables, named as it stands, to group or order
// by: on SQLite "+column collate kl_text", because an order by takes a bare
// name for the output column of that name, which the unary plus prevents.
SqlText tableColumn(const QString& column);
// The text a group shows where SQLite merges texts that differ only in
// letter case or trailing blanks: the least of them in code point order
// (min), whichever row SQLite meets first. The same text on SQL Server.
SqlText shownText(const SqlText& text);
// The text of only one rendering.
SqlText sqlServerOnly(const SqlText& text);
SqlText sqliteOnly(const SqlText& text);

// "left = right" between texts, one side a text column with a NOCASE index
// that SQLite keeps using (see sqliteSameText).
enum class IndexedSide { Left, Right };
SqlText sameText(const QString& left, const QString& right,
                 IndexedSide indexed = IndexedSide::Left);

// SQLite text that is true where SQL Server finds the texts indexed and other
// equal: kl_text decides, and a range on indexed (a NOCASE column) around
// other, from kl_text_floor to kl_text_ceiling, lets SQLite use indexed's
// index, which a comparison in kl_text alone would defeat. The unary plus
// leaves the kl_text comparison out of SQLite's choice of index. other
// appears three times: a "?" there needs its value three times.
QString sqliteSameText(const QString& indexed, const QString& other);

// A plain identifier (letters, digits, underscores) written as a quoted
// identifier of the dialect: [name] for SQL Server, "name" for SQLite.
// Throws DatabaseError for anything that is not a plain identifier.
QString quoteIdentifier(SqlDialect dialect, const QString& name);
SqlText quotedIdentifier(const QString& name);

// True for a non-empty text of ASCII letters, digits and underscores only.
bool isPlainIdentifier(const QString& name);

} // namespace kl
