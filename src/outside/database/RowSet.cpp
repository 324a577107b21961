#include "outside/database/RowSet.h"

#include "outside/database/DatabaseError.h"

namespace kl {

RowSet::RowSet(QStringList columns, std::vector<std::vector<QVariant>> rows)
    : m_columns(std::move(columns)), m_rows(std::move(rows))
{
}

bool RowSet::eof() const
{
    return m_current >= m_rows.size();
}

void RowSet::moveNext()
{
    if (m_current < m_rows.size())
        ++m_current;
}

QVariant RowSet::field(const QString& name) const
{
    if (eof())
        throw DatabaseError(
            QStringLiteral("Feld \"%1\" kann nicht gelesen werden: kein aktueller Datensatz.")
                .arg(name));
    const auto column = static_cast<std::size_t>(columnIndex(name));
    const std::vector<QVariant>& row = m_rows[m_current];
    return column < row.size() ? row[column] : QVariant();
}

qsizetype RowSet::columnIndex(const QString& name) const
{
    // A loop over the rows asks for the same few names again and again.
    for (const auto& [asked, index] : m_lookups) {
        if (asked == name)
            return index;
    }
    // The first column of that name wins, as with ADO's Fields(name).
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            m_lookups.emplace_back(name, i);
            return i;
        }
    }
    throw DatabaseError(QStringLiteral("Das Feld \"%1\" gibt es im Ergebnis nicht.").arg(name));
}

void RowSet::close()
{
    m_rows.clear();
    m_current = 0;
}

} // namespace kl
