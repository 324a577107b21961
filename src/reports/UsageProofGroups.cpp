#include "reports/UsageProofGroups.h"

#include "database/SqliteSum.h"
#include "reports/GroupedValues.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kl {

namespace {

// A group's key: the groups of its values, as numbers.
template <std::size_t N> using Key = std::array<std::int64_t, N>;

template <std::size_t N> struct KeyHash {
    std::size_t operator()(const Key<N>& key) const
    {
        std::uint64_t hash = 0x9e3779b97f4a7c15U;
        for (const std::int64_t part : key) {
            hash ^=
                static_cast<std::uint64_t>(part) + 0x9e3779b97f4a7c15U + (hash << 6) + (hash >> 2);
        }
        return static_cast<std::size_t>(hash);
    }
};

// An area (flaeche) as the grouping compares it, and as it is stored.
struct Area {
    bool null = true;
    double value = 0; // -0.0 as 0.0, which SQLite finds equal
    bool whole = false;
    std::uint64_t bits = 0;

    // The bare column shows one row's area, whichever SQLite keeps: only
    // where all rows of a group hold the same is that sure. -0.0 and 0.0,
    // 5 and 5.0 are one group but shown each as it stands.
    bool storedAs(const Area& other) const
    {
        return null == other.null && whole == other.whole && bits == other.bits;
    }

    QVariant shown() const
    {
        if (null)
            return {};
        if (whole)
            return QVariant(static_cast<qlonglong>(bits));
        return QVariant(std::bit_cast<double>(bits));
    }
};

// A whole number beyond 2^53 meets reals by SQLite's exact comparison,
// which a double cannot mirror; a text or blob area compares in the
// column's collation, which the program does not know.
std::optional<Area> areaOf(const RowSet& rows, qsizetype column)
{
    constexpr qint64 kExact = qint64(1) << 53;
    if (rows.isNull(column))
        return Area{};
    if (rows.isWholeNumber(column)) {
        const qint64 value = rows.integer(column);
        if (value > kExact || value < -kExact)
            return std::nullopt;
        return Area{false, static_cast<double>(value) + 0.0, true,
                    static_cast<std::uint64_t>(value)};
    }
    if (rows.isReal(column)) {
        const double value = rows.number(column);
        if (std::isnan(value))
            return std::nullopt;
        return Area{false, value + 0.0, false, std::bit_cast<std::uint64_t>(value)};
    }
    return std::nullopt;
}

int compareAreas(const Area& left, const Area& right)
{
    if (left.null || right.null)
        return left.null == right.null ? 0 : (left.null ? -1 : 1);
    return (left.value > right.value) - (left.value < right.value);
}

// An id as the use types' inner grouping compares it: the schema's are
// whole numbers; another kind would compare in its column's collation.
std::optional<std::optional<qint64>> idOf(const RowSet& rows, qsizetype column)
{
    if (rows.isNull(column))
        return std::optional<qint64>();
    if (rows.isWholeNumber(column))
        return std::optional<qint64>(rows.integer(column));
    return std::nullopt;
}

int compareIds(const std::optional<qint64>& left, const std::optional<qint64>& right)
{
    if (!left || !right)
        return left.has_value() == right.has_value() ? 0 : (left ? 1 : -1);
    return (*left > *right) - (*left < *right);
}

// min(value collate binary), a value at a time: nulls passed over, the
// first of equal values kept. -1 is none.
void keepLeast(int& least, int id, const ValueIds& values)
{
    if (id == least || values.value(id).isNull())
        return;
    if (least < 0 || compareBinary(values.value(id), values.value(least)) < 0)
        least = id;
}

QVariant valueOr(int id, const ValueIds& values)
{
    return id < 0 ? QVariant() : values.value(id);
}

// Texts compared in kl_text by a member's id; -1 (null) first.
int compareMembers(int left, int right, const ValueIds& values)
{
    if (left < 0 || right < 0)
        return (left >= 0) - (right >= 0);
    return values.compare(left, right);
}

template <std::size_t N> struct Sums {
    std::array<SqliteSum, N> sums;

    bool add(const RowSet& rows, const std::array<qsizetype, N>& columns)
    {
        for (std::size_t i = 0; i < N; ++i) {
            if (!sums[i].add(rows, columns[i]))
                return false;
        }
        return true;
    }

    bool add(const std::array<QVariant, N>& values)
    {
        for (std::size_t i = 0; i < N; ++i) {
            if (!sums[i].add(values[i]))
                return false;
        }
        return true;
    }

    // None where a sum ran past 64 bits: the statement fails there.
    std::optional<std::array<QVariant, N>> results() const
    {
        std::array<QVariant, N> values;
        for (std::size_t i = 0; i < N; ++i) {
            std::optional<QVariant> result = sums[i].result();
            if (!result)
                return std::nullopt;
            values[i] = std::move(*result);
        }
        return values;
    }
};

template <std::size_t N>
std::array<qsizetype, N> columnsOf(const RowSet& rows, const std::array<const char*, N>& names)
{
    std::array<qsizetype, N> columns{};
    for (std::size_t i = 0; i < N; ++i)
        columns[i] = rows.column(QString::fromLatin1(names[i]));
    return columns;
}

template <std::size_t N> QStringList namesOf(const std::array<const char*, N>& names)
{
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

constexpr std::array<const char*, 6> kLevels{"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"};
constexpr std::array<const char*, 4> kVolumes{"planm", "ze", "nh", "gesamt"};

struct Location {
    std::array<int, 6> shown{-1, -1, -1, -1, -1, -1};
    Area area;
    Sums<4> volumes;
};

// group by flaeche, wo1 ... wo6 collate kl_text; order by the shown levels
// in kl_text, then the area.
class LocationGroups {
public:
    explicit LocationGroups(const RowSet& detail)
        : m_levels(columnsOf(detail, kLevels)), m_volumes(columnsOf(detail, kVolumes)),
          m_area(detail.column(QStringLiteral("flaeche")))
    {
    }

    // The current row, or without its area: the row that a log without an
    // area gives.
    bool add(const RowSet& detail, bool withArea)
    {
        const std::optional<Area> area = withArea ? areaOf(detail, m_area) : Area{};
        if (!area)
            return false;
        std::array<int, 6> ids{};
        Key<8> key{};
        for (std::size_t i = 0; i < ids.size(); ++i) {
            ids[i] = m_values.idOf(detail, m_levels[i]);
            key[i] = m_values.groupOf(ids[i]);
        }
        key[6] = area->null ? 1 : 0;
        key[7] = static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(area->value));
        const auto [found, added] = m_groupOfKey.try_emplace(key, m_groups.size());
        if (added) {
            m_groups.emplace_back();
            m_groups.back().area = *area;
        }
        Location& group = m_groups[found->second];
        if (!group.area.storedAs(*area))
            return false;
        for (std::size_t i = 0; i < ids.size(); ++i)
            keepLeast(group.shown[i], ids[i], m_values);
        return group.volumes.add(detail, m_volumes);
    }

    std::optional<RowSet> rows() const
    {
        std::vector<const Location*> ordered;
        ordered.reserve(m_groups.size());
        for (const Location& group : m_groups)
            ordered.push_back(&group);
        std::sort(ordered.begin(), ordered.end(), [&](const Location* left, const Location* right) {
            for (std::size_t i = 0; i < left->shown.size(); ++i) {
                if (const int c = compareMembers(left->shown[i], right->shown[i], m_values))
                    return c < 0;
            }
            return compareAreas(left->area, right->area) < 0;
        });
        RowSet rows(namesOf(kLevels) + namesOf(kVolumes) + QStringList{QStringLiteral("flaeche")});
        for (const Location* group : ordered) {
            const auto sums = group->volumes.results();
            if (!sums)
                return std::nullopt;
            for (const int id : group->shown)
                rows.appendVariant(valueOr(id, m_values));
            for (const QVariant& sum : *sums)
                rows.appendVariant(sum);
            rows.appendVariant(group->area.shown());
            rows.endRow();
        }
        return rows;
    }

private:
    std::array<qsizetype, 6> m_levels;
    std::array<qsizetype, 4> m_volumes;
    qsizetype m_area;
    ValueIds m_values;
    std::vector<Location> m_groups;
    std::unordered_map<Key<8>, std::size_t, KeyHash<8>> m_groupOfKey;
};

template <typename Groups> std::optional<RowSet> groupedEvery(RowSet& detail)
{
    detail.rewind();
    Groups groups(detail);
    for (; !detail.eof(); detail.moveNext()) {
        if (!groups.add(detail, true))
            return std::nullopt;
    }
    return groups.rows();
}

} // namespace

std::optional<RowSet> groupedLocationRows(RowSet& detail)
{
    return groupedEvery<LocationGroups>(detail);
}

namespace {

// A row of the use types' inner grouping: an area once per use type.
struct AreaOfUseType {
    std::optional<qint64> area;
    std::optional<qint64> useType;
    int member = -1; // a na_lang of the group, for its order
    int shown = -1;
    Area flaeche;
    Sums<4> volumes;
};

// A use type of the outer grouping, or the grand total.
struct UseType {
    int member = -1;
    int shown = -1;
    Sums<5> sums; // the volumes, then the areas
};

void appendUseType(RowSet& rows, const QVariant& name, const std::array<QVariant, 5>& sums,
                   qlonglong rollup)
{
    rows.appendVariant(name);
    for (const QVariant& sum : sums)
        rows.appendVariant(sum);
    rows.appendVariant(QVariant(rollup));
    rows.endRow();
}

// The inner grouping by naturalvollzug.id, nutzungsart.id, na_lang in
// kl_text and flaeche, in that order; then per na_lang of those rows, and
// over all of them for the grand total, in their order.
class UseTypeGroups {
public:
    explicit UseTypeGroups(const RowSet& detail)
        : m_name(detail.column(QStringLiteral("na_lang"))), m_volumes(columnsOf(detail, kVolumes)),
          m_flaeche(detail.column(QStringLiteral("flaeche"))),
          m_area(detail.column(QStringLiteral("kl_area"))),
          m_useType(detail.column(QStringLiteral("kl_use_type")))
    {
    }

    // The current row, or without its area as LocationGroups::add().
    bool add(const RowSet& detail, bool withArea)
    {
        const auto area = withArea ? idOf(detail, m_area) : std::optional<qint64>();
        const auto useType = idOf(detail, m_useType);
        const std::optional<Area> flaeche = withArea ? areaOf(detail, m_flaeche) : Area{};
        if (!area || !useType || !flaeche)
            return false;
        const int name = m_values.idOf(detail, m_name);
        const Key<7> key{area->has_value() ? 1 : 0,
                         area->value_or(0),
                         useType->has_value() ? 1 : 0,
                         useType->value_or(0),
                         m_values.groupOf(name),
                         flaeche->null ? 1 : 0,
                         static_cast<std::int64_t>(std::bit_cast<std::uint64_t>(flaeche->value))};
        const auto [found, added] = m_innerOfKey.try_emplace(key, m_inner.size());
        if (added)
            m_inner.push_back({*area, *useType, name, -1, *flaeche, {}});
        AreaOfUseType& group = m_inner[found->second];
        if (!group.flaeche.storedAs(*flaeche))
            return false;
        keepLeast(group.shown, name, m_values);
        return group.volumes.add(detail, m_volumes);
    }

    std::optional<RowSet> rows()
    {
        std::sort(m_inner.begin(), m_inner.end(),
                  [&](const AreaOfUseType& left, const AreaOfUseType& right) {
                      if (const int c = compareIds(left.area, right.area))
                          return c < 0;
                      if (const int c = compareIds(left.useType, right.useType))
                          return c < 0;
                      if (const int c = m_values.compare(left.member, right.member))
                          return c < 0;
                      return compareAreas(left.flaeche, right.flaeche) < 0;
                  });
        std::vector<UseType> useTypes;
        std::unordered_map<int, std::size_t> useTypeOfGroup; // by the shown name's group; -1 null
        UseType total;
        for (const AreaOfUseType& group : m_inner) {
            const auto sums = group.volumes.results();
            if (!sums)
                return std::nullopt;
            const std::array<QVariant, 5> row{(*sums)[0], (*sums)[1], (*sums)[2], (*sums)[3],
                                              group.flaeche.shown()};
            const int key = group.shown < 0 ? -1 : m_values.groupOf(group.shown);
            const auto [found, added] = useTypeOfGroup.try_emplace(key, useTypes.size());
            if (added)
                useTypes.push_back({group.shown, -1, {}});
            UseType& useType = useTypes[found->second];
            if (group.shown >= 0)
                keepLeast(useType.shown, group.shown, m_values);
            if (!useType.sums.add(row) || !total.sums.add(row))
                return std::nullopt;
        }
        std::sort(useTypes.begin(), useTypes.end(), [&](const UseType& left, const UseType& right) {
            return compareMembers(left.member, right.member, m_values) < 0;
        });
        RowSet rows(QStringList{QStringLiteral("na_lang")} + namesOf(kVolumes) +
                    QStringList{QStringLiteral("flaeche"), QStringLiteral("kl_rollup")});
        for (const UseType& useType : useTypes) {
            const auto sums = useType.sums.results();
            if (!sums)
                return std::nullopt;
            appendUseType(rows, valueOr(useType.shown, m_values), *sums, 0);
        }
        const auto sums = total.sums.results();
        if (!sums)
            return std::nullopt;
        appendUseType(rows, QVariant(), *sums, 1);
        return rows;
    }

private:
    qsizetype m_name;
    std::array<qsizetype, 4> m_volumes;
    qsizetype m_flaeche;
    qsizetype m_area;
    qsizetype m_useType;
    ValueIds m_values;
    std::vector<AreaOfUseType> m_inner;
    std::unordered_map<Key<7>, std::size_t, KeyHash<7>> m_innerOfKey;
};

// What a row of the statement for both gives a statement of its own.
enum class Take : std::uint8_t { Nothing, WithArea, WithoutArea };

// The rows that each statement would have returned, marked row by row.
// SQLite nests every left join inside the tables before it, in the order
// written: per log (its rowid and those of the tables it is read with), per
// location, per use type, the areas of either statement, or one row without.
// The location statement reads the first use type's rows of each location,
// the use types' statement the first location's of each use type; each
// takes the rows that it finds an area in, or the first of them without its
// area where it finds none.
struct Marks {
    std::vector<Take> location;
    std::vector<Take> useType;
};

Marks marksOf(RowSet& detail)
{
    const auto ids =
        columnsOf(detail, std::array<const char*, 6>{"kl_log", "kl_list_type", "kl_volume_log",
                                                     "kl_volume_list_type", "kl_location",
                                                     "kl_use_type_row"});
    const qsizetype byLocation = detail.column(QStringLiteral("kl_by_location"));
    const qsizetype byUseType = detail.column(QStringLiteral("kl_by_use_type"));
    Marks marks;
    marks.location.assign(detail.rowCount(), Take::Nothing);
    marks.useType.assign(detail.rowCount(), Take::Nothing);
    // A rowid or none (a left join without a match).
    using Id = std::optional<qint64>;
    std::array<Id, 6> last;
    Id firstLocation; // of the current log
    Id firstUseType;  // of the current location
    struct Block {
        std::vector<Take>* marks = nullptr;
        std::size_t first = 0;
        bool found = false;
        void close()
        {
            if (marks && !found)
                (*marks)[first] = Take::WithoutArea;
            marks = nullptr;
        }
    };
    Block locationBlock;
    Block useTypeBlock;
    std::size_t row = 0;
    for (detail.rewind(); !detail.eof(); detail.moveNext(), ++row) {
        std::array<Id, 6> now;
        for (std::size_t i = 0; i < ids.size(); ++i)
            now[i] = detail.isNull(ids[i]) ? Id() : Id(detail.integer(ids[i]));
        const bool newLog = row == 0 || !std::equal(now.begin(), now.begin() + 4, last.begin());
        const bool newLocation = newLog || now[4] != last[4];
        if (newLocation || now[5] != last[5]) {
            locationBlock.close();
            useTypeBlock.close();
            if (newLog)
                firstLocation = now[4];
            if (newLocation)
                firstUseType = now[5];
            if (now[5] == firstUseType)
                locationBlock = {&marks.location, row, false};
            if (now[4] == firstLocation)
                useTypeBlock = {&marks.useType, row, false};
        }
        last = now;
        if (locationBlock.marks && detail.integer(byLocation) != 0) {
            marks.location[row] = Take::WithArea;
            locationBlock.found = true;
        }
        if (useTypeBlock.marks && detail.integer(byUseType) != 0) {
            marks.useType[row] = Take::WithArea;
            useTypeBlock.found = true;
        }
    }
    locationBlock.close();
    useTypeBlock.close();
    return marks;
}

template <typename Groups>
std::optional<RowSet> groupedByMarks(RowSet& detail, const std::vector<Take>& marks)
{
    Groups groups(detail);
    std::size_t row = 0;
    for (detail.rewind(); !detail.eof(); detail.moveNext(), ++row) {
        if (marks[row] != Take::Nothing && !groups.add(detail, marks[row] == Take::WithArea))
            return std::nullopt;
    }
    return groups.rows();
}

} // namespace

std::optional<RowSet> groupedUseTypeRows(RowSet& detail)
{
    return groupedEvery<UseTypeGroups>(detail);
}

std::optional<UsageProofRows> groupedUsageProofRows(RowSet& detail)
{
    const Marks marks = marksOf(detail);
    std::optional<RowSet> location = groupedByMarks<LocationGroups>(detail, marks.location);
    if (!location)
        return std::nullopt;
    std::optional<RowSet> useType = groupedByMarks<UseTypeGroups>(detail, marks.useType);
    if (!useType)
        return std::nullopt;
    return UsageProofRows{std::move(*location), std::move(*useType)};
}

} // namespace kl
