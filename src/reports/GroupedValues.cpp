/*
 * Gives database values small integer ids and sorts and groups rows by them. ValueIds::idOf() maps
 * a cell to an id for the value as it stands, and groupKey() decides which ids belong to one
 * group. GroupedRows::add() takes such ids, merges rows whose groups agree in the columns used,
 * and remembers the different values met. inGroupOrder() then sorts the groups by comparing their
 * first values. The ids are positions within one ValueIds, so the same object must serve all these
 * steps.
 */
#include "reports/GroupedValues.h"

#include "database/RowSet.h"
#include "database/SqliteCollation.h"

#include <QByteArray>
#include <algorithm>
#include <cmath>

namespace kl {

namespace {

// The order of the enumerators is the sort order between kinds: null, numbers, texts, blobs.
enum class Kind { Null, Number, Text, Blob };

Kind kindOf(const QVariant& value)
{
    // Checked before the type, because a QVariant can be null and still carry a type.
    if (value.isNull())
        return Kind::Null;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::Double:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return Kind::Number;
    case QMetaType::QByteArray:
        return Kind::Blob;
    // Every type not listed above is treated as text and compared through toString().
    default:
        return Kind::Text;
    }
}

int compareNumbers(const QVariant& left, const QVariant& right)
{
    // Two whole numbers are compared as integers, since a double cannot tell 9007199254740992 from
    // 9007199254740993. As soon as one side is a double, both are compared as doubles.
    const bool whole = left.typeId() != QMetaType::Double && right.typeId() != QMetaType::Double;
    if (whole) {
        const qint64 a = left.toLongLong();
        const qint64 b = right.toLongLong();
        return a < b ? -1 : (a > b ? 1 : 0);
    }
    const double a = left.toDouble();
    const double b = right.toDouble();
    return a < b ? -1 : (a > b ? 1 : 0);
}

int compareBytes(const QByteArray& left, const QByteArray& right)
{
    const int result = left.compare(right);
    return (result > 0) - (result < 0);
}

template <typename CompareTexts>
int compareValues(const QVariant& left, const QVariant& right, CompareTexts compareTexts)
{
    const Kind a = kindOf(left);
    const Kind b = kindOf(right);
    // Values of different kinds are not converted: the number 10 comes before the text 9.
    if (a != b)
        return a < b ? -1 : 1;
    switch (a) {
    case Kind::Null:
        return 0;
    case Kind::Number:
        return compareNumbers(left, right);
    case Kind::Blob:
        return compareBytes(left.toByteArray(), right.toByteArray());
    case Kind::Text:
        break;
    }
    return compareTexts(left.toString().toUtf8(), right.toString().toUtf8());
}

// Equal numbers get one text, 5 and 5.0 alike; whole numbers in digits,
// which are cheaper to make than a real's shortest form.
QString numberKey(const QVariant& number)
{
    if (number.typeId() != QMetaType::Double)
        return QString::number(number.toLongLong());
    const double value = number.toDouble();
    // The bound keeps the cast within qint64. 5.0 gives 5, while 5.5 and very large values take 17
    // significant digits, enough to keep different doubles apart.
    if (value == std::trunc(value) && std::abs(value) < 0x1p62)
        return QString::number(static_cast<qint64>(value));
    return QString::number(value, 'g', 17);
}

} // namespace

int compareInTextCollation(const QVariant& left, const QVariant& right)
{
    return compareValues(left, right, [](const QByteArray& a, const QByteArray& b) {
        return compareTextsAsSqlServer(a, b);
    });
}

// Orders texts by their UTF-8 bytes instead of the collation, so Z (0x5A) comes before a (0x61).
int compareBinary(const QVariant& left, const QVariant& right)
{
    return compareValues(left, right, &compareBytes);
}

// The leading character keeps the kinds apart: the number 5 gives n5, while a text key starts with
// t and a blob key with b. Texts share a group when sameTextKey() gives them the same key.
QString groupKey(const QVariant& value)
{
    switch (kindOf(value)) {
    case Kind::Null:
        return QStringLiteral("-");
    case Kind::Number:
        return u'n' + numberKey(value);
    case Kind::Blob:
        return u'b' + QString::fromLatin1(value.toByteArray().toHex());
    case Kind::Text:
        break;
    }
    return u't' + sameTextKey(value.toString());
}

int ValueIds::add(QVariant value)
{
    const QString key = groupKey(value);
    auto group = m_groupOfKey.constFind(key);
    // A new key gets the number of groups so far, which numbers the groups from 0 without gaps.
    if (group == m_groupOfKey.constEnd())
        group = m_groupOfKey.insert(key, static_cast<int>(m_groupOfKey.size()));
    // The three lists run in parallel and the id is the position in each, so every add must extend
    // all of them. Values that are not text get empty bytes to keep the positions aligned. The
    // value is moved last because the lines before still read it.
    m_groups.push_back(group.value());
    m_utf8.push_back(kindOf(value) == Kind::Text ? value.toString().toUtf8() : QByteArray());
    m_values.push_back(std::move(value));
    return static_cast<int>(m_values.size() - 1);
}

ValueIds::LastOfColumn& ValueIds::lastOf(qsizetype column)
{
    const auto index = static_cast<std::size_t>(column);
    if (index >= m_last.size())
        m_last.resize(index + 1);
    return m_last[index];
}

// Tries the column's last value first, then the table for its kind, and calls add() only for a
// value not met before. A run of equal cells in one column thus costs a comparison instead of a
// hash lookup.
int ValueIds::idOf(const RowSet& rows, qsizetype column)
{
    LastOfColumn& last = lastOf(column);
    if (rows.isText(column)) {
        const QStringView text = rows.textView(column);
        if (last.kind == LastOfColumn::Kind::Text && last.text == text)
            return last.id;
        auto found = m_texts.constFind(text);
        // The lookup goes by the exact text. Two spellings of one group get separate ids, and
        // add() gives them the same group number.
        if (found == m_texts.constEnd())
            found = m_texts.insert(text, add(rows.value(column)));
        last = {LastOfColumn::Kind::Text, text, 0, found.value()};
        return last.id;
    }
    if (rows.isWholeNumber(column)) {
        const qint64 number = rows.integer(column);
        if (last.kind == LastOfColumn::Kind::WholeNumber && last.number == number)
            return last.id;
        auto found = m_wholeNumbers.constFind(number);
        if (found == m_wholeNumbers.constEnd())
            found = m_wholeNumbers.insert(number, add(rows.value(column)));
        last = {LastOfColumn::Kind::WholeNumber, QStringView(), number, found.value()};
        return last.id;
    }
    last.kind = LastOfColumn::Kind::None;
    if (rows.isNull(column)) {
        // All nulls share one id, created when the first is met; a negative m_null means there is
        // none yet.
        if (m_null < 0)
            m_null = add(QVariant());
        return m_null;
    }
    // Other numbers and blobs: rare in these columns. 5.0 and 5 are
    // one group but shown each as it stands.
    QVariant value = rows.value(column);
    // The type and, for numbers, the displayed text join the group key here. Values that fall into
    // one group but differ in type or display therefore keep separate ids.
    const QString key = QString::number(value.typeId()) + groupKey(value) +
                        (kindOf(value) == Kind::Number ? value.toString() : QString());
    if (const auto found = m_others.constFind(key); found != m_others.constEnd())
        return found.value();
    const int id = add(std::move(value));
    m_others.insert(key, id);
    return id;
}

int ValueIds::compare(int left, int right) const
{
    if (left == right)
        return 0;
    const QVariant& a = value(left);
    const QVariant& b = value(right);
    // Two texts use the UTF-8 bytes stored by add(), which saves converting them for each
    // comparison during a sort.
    if (kindOf(a) == Kind::Text && kindOf(b) == Kind::Text)
        return compareTextsAsSqlServer(m_utf8[static_cast<std::size_t>(left)],
                                       m_utf8[static_cast<std::size_t>(right)]);
    return compareInTextCollation(a, b);
}

void GroupedRows::add(const Ids& ids, const ValueIds& values)
{
    // Positions beyond the columns in use stay zero, so comparing the whole arrays is decided by
    // the used columns alone.
    Ids groups{};
    for (std::size_t i = 0; i < m_columns; ++i)
        groups[i] = values.groupOf(ids[i]);
    auto group = std::find_if(m_groups.begin(), m_groups.end(),
                              [&](const Group& g) { return g.groups == groups; });
    if (group == m_groups.end()) {
        m_groups.push_back({groups, std::vector<std::vector<int>>(m_columns)});
        // Appending may move the elements, so the iterator is set anew.
        group = m_groups.end() - 1;
    }
    // Each column collects its different ids in the order met. If rows with 5 and 5.0 fall into
    // one group, both ids are kept, and the first one stands for the group when sorting.
    for (std::size_t i = 0; i < m_columns; ++i) {
        std::vector<int>& met = group->ids[i];
        if (std::find(met.begin(), met.end(), ids[i]) == met.end())
            met.push_back(ids[i]);
    }
}

std::vector<std::vector<std::vector<int>>> GroupedRows::inGroupOrder(const ValueIds& values) const
{
    std::vector<const Group*> ordered;
    ordered.reserve(m_groups.size());
    for (const Group& group : m_groups)
        ordered.push_back(&group);
    // Pointers are sorted so that the nested lists are not moved about. front() is valid because
    // add() puts at least one id into each column of a new group. The first column that differs
    // decides.
    std::sort(ordered.begin(), ordered.end(), [&](const Group* left, const Group* right) {
        for (std::size_t i = 0; i < m_columns; ++i) {
            const int result = values.compare(left->ids[i].front(), right->ids[i].front());
            if (result != 0)
                return result < 0;
        }
        return false;
    });
    std::vector<std::vector<std::vector<int>>> result;
    result.reserve(ordered.size());
    for (const Group* group : ordered)
        result.push_back(group->ids);
    return result;
}

// Picks the smallest value after `shown` has converted it, so the comparison sees the converted
// form. Nulls are passed over; an empty list or nothing but nulls gives a null QVariant. Among
// equal candidates the first one stays.
QVariant leastBinary(const std::vector<int>& ids, const ValueIds& values,
                     QVariant (*shown)(const QVariant&))
{
    QVariant least;
    for (int id : ids) {
        QVariant candidate = shown(values.value(id));
        if (!candidate.isNull() && (least.isNull() || compareBinary(candidate, least) < 0))
            least = std::move(candidate);
    }
    return least;
}

} // namespace kl
