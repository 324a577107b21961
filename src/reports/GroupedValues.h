#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <array>
#include <cstdint>
#include <vector>

namespace kl {

class RowSet;

// How SQLite orders two values of a column in kl_text: nulls first, then
// numbers by value, texts in the collation, blobs by their bytes. 0 is the
// same group.
int compareInTextCollation(const QVariant& left, const QVariant& right);

// As compareInTextCollation, but texts by their UTF-8 bytes: the order of
// min(... collate binary).
int compareBinary(const QVariant& left, const QVariant& right);

// The key of a value's group as the statements group it: a text by the
// collation, a number by its value, a BLOB by its bytes, each kind apart
// from the others, null apart from all.
QString groupKey(const QVariant& value);

// The distinct values of one row set, each numbered once. The same number
// is the same value as stored; the same group number, the same group.
// Texts are looked up where the row set keeps them, so the row set must
// outlive this.
class ValueIds {
public:
    int idOf(const RowSet& rows, qsizetype column);
    const QVariant& value(int id) const { return m_values[static_cast<std::size_t>(id)]; }
    int groupOf(int id) const { return m_groups[static_cast<std::size_t>(id)]; }
    // compareInTextCollation of two values by their ids.
    int compare(int left, int right) const;

private:
    int add(QVariant value);

    // A column mostly holds the value of the row before: the last value of
    // each column and its id, compared before anything is hashed.
    struct LastOfColumn {
        enum class Kind : std::uint8_t { None, Text, WholeNumber } kind = Kind::None;
        QStringView text;
        qint64 number = 0;
        int id = -1;
    };
    LastOfColumn& lastOf(qsizetype column);

    std::vector<LastOfColumn> m_last;
    int m_null = -1;
    QHash<QStringView, int> m_texts;
    QHash<qint64, int> m_wholeNumbers;
    QHash<QString, int> m_others; // by their group key and kind
    QHash<QString, int> m_groupOfKey;
    std::vector<QVariant> m_values;
    std::vector<int> m_groups;
    std::vector<QByteArray> m_utf8; // of the texts, for the collation
};

// The rows of one lot grouped as "group by k1 collate kl_text, ..." groups
// them, for up to kMaxColumns columns. The database would sort all logs of
// a chunk once for each kind of value; a lot has a handful of groups, which
// are found here far cheaper.
class GroupedRows {
public:
    static constexpr std::size_t kMaxColumns = 7;
    using Ids = std::array<int, kMaxColumns>;

    explicit GroupedRows(std::size_t columns = 1) : m_columns(columns) {}

    // A row by the ids of its values.
    void add(const Ids& ids, const ValueIds& values);

    // Per group in the order of the groups, per column the distinct values
    // its rows hold there.
    std::vector<std::vector<std::vector<int>>> inGroupOrder(const ValueIds& values) const;

private:
    struct Group {
        Ids groups;
        std::vector<std::vector<int>> ids; // per column
    };
    std::size_t m_columns;
    std::vector<Group> m_groups;
};

// What min(shown(value) collate binary) gives over values by their ids:
// nulls are passed over, the first of equal ones kept.
QVariant leastBinary(const std::vector<int>& ids, const ValueIds& values,
                     QVariant (*shown)(const QVariant&));

} // namespace kl
