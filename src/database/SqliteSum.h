#pragma once

#include <QVariant>
#include <QtGlobal>
#include <optional>

namespace kl {

class RowSet;

// sum() as the linked SQLite adds a group's values, one after the other in
// the order given, so that a program grouping rows itself gets the very
// number the database would: a whole number while only whole numbers came,
// else the real sum in plain double arithmetic. Only where
// sqliteSumsAddPlainly() holds.
class SqliteSum {
public:
    // False for a value that SQLite would first convert, a text or a blob:
    // the caller then leaves the sum to the database.
    bool add(const RowSet& rows, qsizetype column);
    bool add(const QVariant& value);

    // Null when nothing but nulls came. None where the whole numbers ran
    // past 64 bits: there the statement fails ("integer overflow").
    std::optional<QVariant> result() const;

private:
    void addWhole(qint64 value);
    void addReal(double value);

    double m_real = 0;
    qint64 m_whole = 0;
    qint64 m_count = 0;
    bool m_approximate = false;
    bool m_overflow = false;
};

// True where the linked SQLite adds as SqliteSum does. From 3.43 on it
// compensates the rounding of each addition, which SqliteSum does not.
bool sqliteSumsAddPlainly();

} // namespace kl
