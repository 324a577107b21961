#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>
#include <vector>

namespace kl {

// A forward-only, read-only row set on its first row. The rows are fetched
// when the statement runs, so several row sets can be open on one connection
// at once (nested lookups), also over drivers that allow only one active
// result per connection.
class RowSet {
public:
    RowSet() = default;
    RowSet(QStringList columns, std::vector<std::vector<QVariant>> rows);

    // True when no current row is left; an empty result is at its end at once.
    bool eof() const;
    void moveNext();

    // The current row's value of a column, matched without regard to letter
    // case. A null is QVariant() (isNull() is what to test); an empty text is
    // a QString that is not null. Dates are QDateTime, whole numbers
    // qlonglong (SQLite) or int, other numbers double, texts QString. Throws
    // DatabaseError at the end of the row set or for an unknown column.
    QVariant field(const QString& name) const;

    void close();

    const QStringList& columns() const { return m_columns; }

private:
    qsizetype columnIndex(const QString& name) const;

    QStringList m_columns;
    mutable std::vector<std::pair<QString, qsizetype>> m_lookups;
    std::vector<std::vector<QVariant>> m_rows;
    std::size_t m_current = 0;
};

} // namespace kl
