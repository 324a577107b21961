/*
 * Keeps a whole and a real sum side by side, since a real may follow whole numbers that the real
 * sum must then include from the first on. Nulls are skipped without being counted, and result()
 * picks the sum that counts.
 */
#include "database/SqliteSum.h"

#include "database/RowSet.h"

#include <sqlite3.h>

namespace kl {

void SqliteSum::addWhole(qint64 value)
{
    ++m_count;
    m_real += static_cast<double>(value);
    // Once a real came, or the whole numbers overflowed, only the real sum
    // counts; an overflow before any real fails the statement.
    if (!m_approximate && !m_overflow && __builtin_add_overflow(m_whole, value, &m_whole)) {
        m_approximate = true;
        m_overflow = true;
    }
}

void SqliteSum::addReal(double value)
{
    ++m_count;
    m_real += value;
    m_approximate = true;
}

bool SqliteSum::add(const RowSet& rows, qsizetype column)
{
    if (rows.isNull(column))
        return true;
    if (rows.isWholeNumber(column)) {
        addWhole(rows.integer(column));
        return true;
    }
    if (rows.isReal(column)) {
        addReal(rows.number(column));
        return true;
    }
    return false;
}

bool SqliteSum::add(const QVariant& value)
{
    if (value.isNull())
        return true;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        addWhole(value.toLongLong());
        return true;
    case QMetaType::Double:
        addReal(value.toDouble());
        return true;
    default:
        return false;
    }
}

std::optional<QVariant> SqliteSum::result() const
{
    if (m_count == 0)
        return QVariant();
    // Asked before m_approximate, which an overflow sets too. The largest qint64 plus 1 gives
    // none; with 1.5 added first, the same values give a real sum.
    if (m_overflow)
        return std::nullopt;
    if (m_approximate)
        return QVariant(m_real);
    return QVariant(static_cast<qlonglong>(m_whole));
}

bool sqliteSumsAddPlainly()
{
    // SQLite's number is major * 1000000 + minor * 1000 + patch, so 3.43.0 is 3043000.
    return sqlite3_libversion_number() < 3043000;
}

} // namespace kl
