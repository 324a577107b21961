#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <cstdint>
#include <utility>
#include <vector>

namespace kl {

// A forward-only, read-only row set on its first row. The rows are fetched
// when the statement runs, so several row sets can be open on one connection
// at once (nested lookups), also over drivers that allow only one active
// result per connection.
//
// The values are kept typed, row after row, the texts of all rows in one
// buffer: a large result costs no allocation per value. field() makes a
// QVariant of the one value asked for; the typed readers make none.
class RowSet {
public:
    RowSet() = default;
    explicit RowSet(QStringList columns);
    RowSet(QStringList columns, const std::vector<std::vector<QVariant>>& rows);

    // Filling, a row at a time: one append per column, then endRow().
    void appendNull();
    void appendInteger(qint64 value);
    void appendInt(int value); // a whole number that the driver gave as int
    void appendDouble(double value);
    void appendText(QStringView text);
    void appendUtf8(const char* text, qsizetype size);
    void appendLatin1(const char* text, qsizetype size);
    void appendBytes(const char* data, qsizetype size);
    void appendDateTime(const QDateTime& value);
    void appendVariant(const QVariant& value);
    void endRow();

    // True when no current row is left; an empty result is at its end at once.
    bool eof() const;
    void moveNext();
    // Back on the first row, for a reader that goes over the rows twice.
    void rewind() { m_current = 0; }
    std::size_t rowCount() const { return m_rowCount; }

    // The current row's value of a column, matched without regard to letter
    // case. A null is QVariant() (isNull() is what to test); an empty text is
    // a QString that is not null. Dates are QDateTime, whole numbers
    // qlonglong (SQLite) or int, other numbers double, texts QString, blobs
    // QByteArray. Throws DatabaseError at the end of the row set or for an
    // unknown column.
    QVariant field(const QString& name) const;

    // The index of a column, matched as field() matches it; throws
    // DatabaseError for an unknown one. The readers below take it and, at
    // the end of the row set, throw as field() does.
    qsizetype column(const QString& name) const;
    // The value of a column by its index, as field() gives it.
    QVariant value(qsizetype column) const;
    bool isNull(qsizetype column) const;
    // What kind the value is, for readers that keep texts and whole numbers
    // as they stand.
    bool isText(qsizetype column) const;
    bool isWholeNumber(qsizetype column) const;
    bool isReal(qsizetype column) const;
    // The value as QVariant::toString() gives it; a text without a copy
    // where the value is one.
    QString text(qsizetype column) const;
    // A text value as it stands, without a copy; empty for any other value.
    QStringView textView(qsizetype column) const;
    // As QVariant::toLongLong() and toDouble(): 0 for a null or a text that
    // is no number.
    qint64 integer(qsizetype column) const;
    double number(qsizetype column) const;

    void close();

    const QStringList& columns() const { return m_columns; }

private:
    enum class Kind : std::uint8_t { Null, Integer, Int, Double, Text, Bytes, Other };
    struct Cell {
        Kind kind = Kind::Null;
        union {
            qint64 integer;
            double number;
            struct {
                std::uint32_t offset;
                std::uint32_t size;
            } span; // Text and Bytes: in their buffer; Other: index, size 0
        };
    };

    Cell cellAt(qsizetype column) const;
    Cell cellAt(qsizetype column, const QString& name) const;
    Cell stored(std::size_t index) const;
    QVariant valueOf(const Cell& cell) const;
    void append(Cell cell);
    // A column often holds the text of the row above: the cell then points
    // at the characters stored for that one.
    template <typename Text> bool appendAsAbove(Text text);
    Cell span(Kind kind, qsizetype offset, qsizetype size);

    QStringList m_columns;
    mutable std::vector<std::pair<QString, qsizetype>> m_lookups;
    // Row after row, columns().size() each: the kinds apart from the values,
    // which a cell would pad to twice their size.
    std::vector<Kind> m_kinds;
    std::vector<std::uint64_t> m_payloads;
    QString m_texts;
    QByteArray m_bytes;
    std::vector<QVariant> m_others; // dates and what else a driver gives
    std::size_t m_rowCount = 0;
    std::size_t m_inRow = 0; // cells of the row being filled
    std::size_t m_current = 0;
};

} // namespace kl
