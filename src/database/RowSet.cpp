/*
 * Keeps a query result as two parallel arrays, a kind and an eight-byte payload per cell, row
 * after row, with texts, blobs and other values in shared buffers that a cell points into. Filling
 * ends in append(), and endRow() counts a row only once it is complete. Reading goes through
 * cellAt(), which checks cursor and column, then stored() and, for a QVariant, valueOf(). Cells
 * stay valid because the buffers only grow until close().
 */
#include "database/RowSet.h"

#include "database/DatabaseError.h"

#include <cstring>
#include <limits>

namespace kl {

namespace {

void checkSize(qsizetype size)
{
    // Cells keep offset and size in 32 bits. Testing their sum, the end of the span, covers both
    // before span() narrows them.
    if (size > std::numeric_limits<std::uint32_t>::max())
        throw DatabaseError(QStringLiteral("Das Ergebnis der Abfrage ist zu groß."));
}

} // namespace

RowSet::RowSet(QStringList columns) : m_columns(std::move(columns)) {}

RowSet::RowSet(QStringList columns, const std::vector<std::vector<QVariant>>& rows)
    : m_columns(std::move(columns))
{
    m_kinds.reserve(rows.size() * static_cast<std::size_t>(m_columns.size()));
    m_payloads.reserve(m_kinds.capacity());
    for (const std::vector<QVariant>& row : rows) {
        // The loop follows the columns, not the row: with 3 columns, a row of 2 values gets a null
        // and one of 5 loses its last two.
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            if (static_cast<std::size_t>(i) < row.size())
                appendVariant(row[static_cast<std::size_t>(i)]);
            else
                appendNull();
        }
        endRow();
    }
}

void RowSet::append(Cell cell)
{
    m_kinds.push_back(cell.kind);
    std::uint64_t payload = 0;
    std::memcpy(&payload, &cell.integer, sizeof payload);
    m_payloads.push_back(payload);
    ++m_inRow;
}

RowSet::Cell RowSet::span(Kind kind, qsizetype offset, qsizetype size)
{
    checkSize(offset + size);
    Cell cell;
    cell.kind = kind;
    cell.span = {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(size)};
    return cell;
}

void RowSet::appendNull()
{
    append(Cell{});
}

void RowSet::appendInteger(qint64 value)
{
    Cell cell;
    cell.kind = Kind::Integer;
    cell.integer = value;
    append(cell);
}

void RowSet::appendInt(int value)
{
    Cell cell;
    cell.kind = Kind::Int;
    cell.integer = value;
    append(cell);
}

void RowSet::appendDouble(double value)
{
    Cell cell;
    cell.kind = Kind::Double;
    cell.number = value;
    append(cell);
}

// m_kinds.size() is the index of the cell about to be written, so the one above lies columns()
// earlier: with 3 columns and 7 cells stored, cell 7 is compared with cell 4. Returns false, with
// nothing appended, in the first row or where the text differs. A repeated cell shares its span,
// so a text that runs through 1000 rows is stored once.
template <typename Text> bool RowSet::appendAsAbove(Text text)
{
    const auto columns = static_cast<std::size_t>(m_columns.size());
    if (columns == 0 || m_kinds.size() < columns || m_kinds[m_kinds.size() - columns] != Kind::Text)
        return false;
    const Cell above = stored(m_kinds.size() - columns);
    if (above.span.size != static_cast<std::uint32_t>(text.size()) ||
        QStringView(m_texts).sliced(above.span.offset, above.span.size) != text)
        return false;
    append(above);
    return true;
}

void RowSet::appendText(QStringView text)
{
    if (appendAsAbove(text))
        return;
    // span() comes before the buffer grows: it needs the old size as the offset, and if it throws,
    // neither the buffer nor the cells have changed.
    const Cell cell = span(Kind::Text, m_texts.size(), text.size());
    m_texts.append(text);
    append(cell);
}

void RowSet::appendLatin1(const char* text, qsizetype size)
{
    if (appendAsAbove(QLatin1StringView(text, size)))
        return;
    const Cell cell = span(Kind::Text, m_texts.size(), size);
    m_texts.append(QLatin1StringView(text, size));
    append(cell);
}

void RowSet::appendUtf8(const char* text, qsizetype size)
{
    // ASCII, most of what a database holds, needs no decoder.
    qsizetype i = 0;
    // The cast matters where char is signed: 0xC3 would be negative and pass as ASCII.
    while (i < size && static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    if (i == size)
        appendLatin1(text, size);
    else
        appendText(QString::fromUtf8(text, size));
}

void RowSet::appendBytes(const char* data, qsizetype size)
{
    const Cell cell = span(Kind::Bytes, m_bytes.size(), size);
    m_bytes.append(data, size);
    append(cell);
}

void RowSet::appendDateTime(const QDateTime& value)
{
    appendVariant(value);
}

void RowSet::appendVariant(const QVariant& value)
{
    if (value.isNull()) {
        appendNull();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
        appendInteger(value.toLongLong());
        return;
    case QMetaType::Int:
        appendInt(value.toInt());
        return;
    case QMetaType::Double:
        appendDouble(value.toDouble());
        return;
    case QMetaType::QString:
        appendText(value.toString());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        appendBytes(bytes.constData(), bytes.size());
        return;
    }
    default:
        break;
    }
    // For Other, the offset is the index that the value is about to get in m_others: with 4 values
    // held, it is 4. Dates end up here, as does any type without a case above.
    Cell cell = span(Kind::Other, static_cast<qsizetype>(m_others.size()), 0);
    m_others.push_back(value);
    append(cell);
}

void RowSet::endRow()
{
    // A row with fewer values than columns is filled with nulls.
    while (m_inRow < static_cast<std::size_t>(m_columns.size()))
        append(Cell{});
    // cellAt() finds a row by multiplication, so one surplus cell would shift every later row.
    if (m_inRow > static_cast<std::size_t>(m_columns.size()))
        throw DatabaseError(QStringLiteral("Eine Zeile hat mehr Werte als das Ergebnis Felder."));
    m_inRow = 0;
    ++m_rowCount;
}

bool RowSet::eof() const
{
    return m_current >= m_rowCount;
}

void RowSet::moveNext()
{
    if (m_current < m_rowCount)
        ++m_current;
}

// The name is made only for the message: the readers by index ask for a
// cell per value.
RowSet::Cell RowSet::cellAt(qsizetype column) const
{
    // The other overload repeats both tests and is sure to throw here; value() gives an empty name
    // for an index outside the list.
    if (eof() || column < 0 || column >= m_columns.size())
        return cellAt(column, m_columns.value(column));
    return stored(m_current * static_cast<std::size_t>(m_columns.size()) +
                  static_cast<std::size_t>(column));
}

RowSet::Cell RowSet::stored(std::size_t index) const
{
    Cell cell;
    cell.kind = m_kinds[index];
    std::memcpy(&cell.integer, &m_payloads[index], sizeof cell.integer);
    return cell;
}

// The end of the rows is reported before a wrong index. The message counts fields from 1, so index
// 4 is shown as 5.
RowSet::Cell RowSet::cellAt(qsizetype column, const QString& name) const
{
    if (eof())
        throw DatabaseError(
            QStringLiteral("Feld \"%1\" kann nicht gelesen werden: kein aktueller Datensatz.")
                .arg(name));
    if (column < 0 || column >= m_columns.size())
        throw DatabaseError(
            QStringLiteral("Das Feld Nr. %1 gibt es im Ergebnis nicht.").arg(column + 1));
    return stored(m_current * static_cast<std::size_t>(m_columns.size()) +
                  static_cast<std::size_t>(column));
}

QVariant RowSet::valueOf(const Cell& cell) const
{
    switch (cell.kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QVariant(static_cast<qlonglong>(cell.integer));
    case Kind::Int:
        return QVariant(static_cast<int>(cell.integer));
    case Kind::Double:
        return QVariant(cell.number);
    case Kind::Text:
        return QVariant(m_texts.mid(cell.span.offset, cell.span.size));
    case Kind::Bytes:
        return QVariant(m_bytes.mid(cell.span.offset, cell.span.size));
    case Kind::Other:
        return m_others[cell.span.offset];
    }
    return {};
}

QVariant RowSet::field(const QString& name) const
{
    // At the end the name is not looked up: cellAt() throws for the missing record, even if the
    // name is unknown as well, and column 0 is never read.
    if (eof())
        return valueOf(cellAt(0, name));
    return valueOf(cellAt(column(name), name));
}

qsizetype RowSet::column(const QString& name) const
{
    // A loop over the rows asks for the same few names again and again.
    for (const auto& [asked, index] : m_lookups) {
        // Matched exactly here, so "Id" and "ID" get an entry each, both with the same index. As
        // this const method writes m_lookups, two threads must not read one RowSet at the same
        // time.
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

bool RowSet::isNull(qsizetype column) const
{
    return cellAt(column).kind == Kind::Null;
}

bool RowSet::isText(qsizetype column) const
{
    return cellAt(column).kind == Kind::Text;
}

bool RowSet::isWholeNumber(qsizetype column) const
{
    const Kind kind = cellAt(column).kind;
    return kind == Kind::Integer || kind == Kind::Int;
}

bool RowSet::isReal(qsizetype column) const
{
    return cellAt(column).kind == Kind::Double;
}

QVariant RowSet::value(qsizetype column) const
{
    return valueOf(cellAt(column));
}

QString RowSet::text(qsizetype column) const
{
    const Cell& cell = cellAt(column);
    if (cell.kind == Kind::Text)
        return m_texts.mid(cell.span.offset, cell.span.size);
    return valueOf(cell).toString();
}

// The view points into m_texts, so it must not be used after close(), a further text append or the
// end of the RowSet. A null and an empty text look alike here; isNull() tells them apart.
QStringView RowSet::textView(qsizetype column) const
{
    const Cell& cell = cellAt(column);
    if (cell.kind != Kind::Text)
        return {};
    return QStringView(m_texts).mid(cell.span.offset, cell.span.size);
}

qint64 RowSet::integer(qsizetype column) const
{
    const Cell& cell = cellAt(column);
    if (cell.kind == Kind::Integer || cell.kind == Kind::Int)
        return cell.integer;
    return valueOf(cell).toLongLong();
}

double RowSet::number(qsizetype column) const
{
    const Cell& cell = cellAt(column);
    switch (cell.kind) {
    case Kind::Integer:
    case Kind::Int:
        return static_cast<double>(cell.integer);
    case Kind::Double:
        return cell.number;
    default:
        return valueOf(cell).toDouble();
    }
}

void RowSet::close()
{
    // The columns and the remembered lookups stay, so column() still answers, while every read of
    // a value throws.
    m_kinds.clear();
    m_payloads.clear();
    m_texts.clear();
    m_bytes.clear();
    m_others.clear();
    m_rowCount = 0;
    m_current = 0;
}

} // namespace kl
