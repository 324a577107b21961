/*
 * Fills the tables of logs, their billing rows, areas and list heads with generated lists. write()
 * first plans a type and a budget year for each list, then spreads the dates over the years and
 * calls writeList, which draws the properties of a lot, writes its logs and collects the areas for
 * the end. Many special cases hang on remainders of the list's serial number and the lot's index,
 * so they turn up at fixed places; the rest comes from the shared Random. A draw added, dropped or
 * moved therefore shifts the random data after it.
 */
#include "DemoLists.h"

#include <QString>
#include <cstdio>
#include <set>
#include <utility>

namespace kl::demo {

namespace {

// The values handed to m_logs.row in writeList follow this order; a column added or moved here has
// to be added or moved there too.
const std::vector<std::string> kLogColumns{
    "id_log", "liste",      "listdatum", "listenart", "mandanten_id", "Reltable1", "los",
    "dsart",  "id_waldort", "ha",        "hs",        "gkl",          "ka",        "na",
    "stk",    "kubatur",    "kubrm",     "kubatro",   "frei5",        "zustext5"};

// A use type code that has no row in nutzungsart.
constexpr const char* kUnknownUseType = "SN";
constexpr std::int64_t kMissingLocation = 999;
// A client id without a personal record: its lots have no owner row.
constexpr std::int64_t kMissingClient = 99;

std::string isoDate(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
}
std::string twoDigits(int n)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02d", n);
    return buffer;
}

// Sorts and grades as a forestry office writes them.
std::string gradeFor(Random& random, int dsart)
{
    static const std::vector<std::string> logGrades{"1b", "2a", "2b", "3a", "3b",
                                                    "4",  "5",  "B",  "C"};
    static const std::vector<std::string> lengths{"1m", "2m", "3m"};
    // The empty string for the remaining codes is written as null by writeList.
    if (dsart == 1 || dsart == 5 || dsart == 6)
        return random.pick(logGrades);
    if (dsart == 2)
        return random.pick(lengths);
    return "";
}
std::string sortFor(Random& random, int dsart)
{
    // "L" stands twice among the four, so an even pick gives it half of the draws. Codes other
    // than 1, 2, 5 and 6 return a fixed sort and use up no random number.
    static const std::vector<std::string> logSorts{"L", "L", "AS", "ST"};
    static const std::vector<std::string> stackSorts{"IS", "BH", "SH"};
    switch (dsart) {
    case 1:
    case 5:
    case 6:
        return random.pick(logSorts);
    case 2:
        return random.pick(stackSorts);
    case 3:
        return "WH";
    case 4:
        return "HS";
    default:
        return "SO";
    }
}

// The party after this one, the first after the last.
const Party& neighbour(const std::vector<Party>& parties, const Party* party)
{
    // The index comes from pointer subtraction, so party must point into this very vector, not to
    // a copy. With three parties, index 2 gives 3 % 3 = 0, the first; a single party is its own
    // neighbour.
    return parties[static_cast<std::size_t>(party - parties.data() + 1) % parties.size()];
}

} // namespace

DemoLists::DemoLists(SqliteFile& file, const DemoOptions& options, Random& random,
                     const DemoReferences& refs)
    : m_options(options), m_random(random), m_refs(refs), m_logs(file, "logs", kLogColumns),
      m_logsRech(file, "logs_rech",
                 {"id", "id_log", "r_kunde", "a3_name", "a3_kunde", "a2_name", "a2_kunde"}),
      m_areas(file, "naturalvollzug", {"id", "liste", "id_waldort", "na", "flaeche"}),
      m_heads(file, "listenkopf", {"liste", "ID_Access_levels"})
{
}

void DemoLists::write()
{
    // The enabled list types in turns, the disabled one in the oldest years.
    std::vector<std::pair<const ListType*, int>> plan; // type, budget year offset 0..3
    // Four lists in a row share a type and differ in the year: i / 4 steps through the turns, i %
    // 4 is the year offset. Lists 0 to 7 are of type 0, 8 to 11 of type 1, 12 to 15 of type 2, 16
    // to 19 of type 0 again and 20 to 23 of type 3; then the turns start over.
    if (m_options.sized()) {
        const std::vector<int> turns =
            m_options.oneListType ? std::vector<int>{0} : std::vector<int>{0, 0, 1, 2, 0, 3};
        for (int i = 0; i < m_options.lists; ++i)
            plan.emplace_back(&m_refs.types[static_cast<std::size_t>(
                                  turns[static_cast<std::size_t>(i / 4) % turns.size()])],
                              i % 4);
    } else {
        // Lists per type in one budget year, by the type's index. The type at index 4 goes by the
        // offset instead, one list in each of the two oldest years. The types must not outnumber
        // these entries, which are read by the same index.
        const std::vector<int> perYear{7, 3, 2, 1, 0};
        for (int offset = 0; offset < 4; ++offset) {
            for (std::size_t t = 0; t < m_refs.types.size(); ++t) {
                const int count = t == 4 ? (offset < 2 ? 1 : 0) : perYear[t];
                for (int i = 0; i < count; ++i)
                    plan.emplace_back(&m_refs.types[t], offset);
            }
        }
    }

    // The dates below are spaced by the number of lists in a year, so the whole plan is counted
    // before the first list is written.
    std::vector<int> perYearTotal(4, 0);
    for (const auto& entry : plan)
        ++perYearTotal[static_cast<std::size_t>(entry.second)];
    // numbers counts the lists within each budget year, for list number and date; serial runs on
    // across the years and steers the special cases in writeList.
    std::vector<int> numbers(4, 0);
    int serial = 0;
    for (const auto& [type, offset] : plan) {
        // Offset 3 is the current budget year, offset 0 the one three years before.
        const int year = m_refs.budgetYear - 3 + offset;
        // A budget year runs from 1 October to 30 September; the current one
        // only up to today.
        const QDate first(year - 1, 10, 1);
        QDate last(year, 9, 30);
        if (last > m_options.today)
            last = m_options.today;
        const int index = numbers[static_cast<std::size_t>(offset)]++;
        const auto span = first.daysTo(last);
        // The lists divide the span into equal parts, one more than there are lists, so that later
        // numbers never have earlier dates. With 13 lists in 364 days the first falls on day 364 *
        // 1 / 14 = 26, the last on day 338. In a budget year just begun the span is short and
        // lists share days.
        const QDate date = first.addDays(span * (index + 1) /
                                         (perYearTotal[static_cast<std::size_t>(offset)] + 1));
        writeList(serial++, *type, year, index + 1, date);
    }
}

void DemoLists::writeList(int serial, const ListType& type, int year, int number, const QDate& date)
{
    char liste[32];
    std::snprintf(liste, sizeof liste, "%d-%04d", year, number);
    // Lists 4, 10, 16 and so on carry a time after the date, so that the text column holds both
    // forms. The hour is drawn for these lists only.
    const std::string listDate =
        isoDate(date) +
        (serial % 6 == 4 ? " " + twoDigits(m_random.between(7, 16)) + ":30:00" : "");
    const std::int64_t client =
        m_refs.clients[static_cast<std::size_t>(serial) % m_refs.clients.size()];
    // 1 for the oldest of the four budget years up to 4 for the current one. It goes into
    // Reltable1, which demoSummary joins to reltable.id.
    const std::int64_t relation = year - (m_refs.budgetYear - 3) + 1;

    // Heads occur with 0, with 2 and with null, and the other lists have none. The null case never
    // meets the first two: 4, 13, 22 and so on leave 1 when divided by 3, while those two need a
    // multiple of 3.
    if (serial % 6 == 0)
        m_heads.row({text(liste), std::int64_t{0}});
    else if (serial % 6 == 3)
        m_heads.row({text(liste), std::int64_t{2}});
    else if (serial % 9 == 4)
        m_heads.row({text(liste), nullptr});

    const bool sized = m_options.sized();
    const int lots =
        sized ? m_options.lotsPerList : m_random.between(type.fewestLots, type.mostLots);
    // A set, so that a pair of location and use type met in several logs or lots gives the list at
    // most one area row.
    std::set<std::pair<std::int64_t, std::string>> areas;
    std::string previousKey;
    int previousDsart = 0;
    for (int j = 0; j < lots; ++j) {
        // Sized lists go through the codes 1 to 7 in turn, whatever the list type; the demo
        // follows the cycle of its type.
        int dsart = sized ? j % 7 + 1
                          : type.dsartCycle[static_cast<std::size_t>(j) % type.dsartCycle.size()];
        // The plain key is the lot's number from 1. The first matching case below replaces it, so
        // their order counts: in list 2 with five lots, the last lot becomes "5b" and does not
        // lose its key.
        std::optional<std::string> key = std::to_string(j + 1);
        // One lot key in two spellings, which the database holds for one.
        const bool twoSpellings = j == 4 && serial % 4 == 2;
        if (twoSpellings)
            key = "5b";
        else if (j == 2 && serial % 3 == 0)
            key = "12a";
        else if (j == 3 && serial % 4 == 1)
            key = "a12";
        else if (j == lots - 1 && serial % 5 == 2)
            key.reset();
        else if (j == 1 && serial % 3 == 1) {
            key = previousKey; // one lot key, two measuring codes
            // The code has to differ from the previous lot's, or the two would be one lot: after 2
            // comes 1, after anything else 2.
            dsart = previousDsart == 2 ? 1 : 2;
        }
        previousKey = key.value_or("");
        previousDsart = dsart;

        // A location is drawn first and then, for some lots, taken away or replaced by the unknown
        // id; the second chance is drawn only if the first fails.
        std::optional<std::int64_t> location = m_random.pick(m_refs.locations);
        if (m_random.chance(6))
            location.reset();
        else if (m_random.chance(3))
            location = kMissingLocation;
        // Given to the lot's odd rows further down, so it shows only in lots of two or more logs.
        std::optional<std::int64_t> secondLocation =
            m_random.chance(15) ? std::optional<std::int64_t>(m_random.pick(m_refs.locations))
                                : std::nullopt;
        // A lot whose logs name the district as null and as empty: one
        // location line, as the database's distinct merges them.
        if (j == 0 && serial % 6 == 3) {
            // This overrides what was drawn above instead of skipping the draws, so the random
            // sequence stays as it was.
            location = m_refs.nullDistrict;
            secondLocation = m_refs.emptyDistrict;
        }
        std::optional<std::string> useType = m_random.pick(useTypeCodes());
        if (m_random.chance(5))
            useType.reset();
        else if (m_random.chance(3))
            useType = kUnknownUseType;
        const std::string species = m_random.pick(type.species);
        // Only the written code becomes null; volumes, sort and grade of the lot still follow
        // dsart.
        const bool withoutDsart = j == 5 && serial % 7 == 3;
        // In lists 5, 16, 27 and so on the last lot belongs to the next client in turn. In lists
        // 1, 6, 11 and so on the seventh lot has the client without a record, unless the first
        // case already took it.
        const std::int64_t lotClient =
            (serial % 11 == 5 && j == lots - 1)
                ? m_refs.clients[(static_cast<std::size_t>(serial) + 1) % m_refs.clients.size()]
            : (j == 6 && serial % 5 == 1) ? kMissingClient
                                          : client;
        // Logs of one lot with two remarks give it two owner rows.
        const bool twoRemarks = j == 1 && serial % 3 == 2;

        std::vector<std::int64_t> buyers;
        // A draw of 1 to 15 gives no buyer, 16 to 85 one, 86 to 100 two. The second pick may hit
        // the same buyer again.
        const int buyerDraw = m_random.between(1, 100);
        if (buyerDraw > 15)
            buyers.push_back(m_random.pick(m_refs.buyers));
        if (buyerDraw > 85)
            buyers.push_back(m_random.pick(m_refs.buyers));
        // Pointers into the vectors of m_refs, as neighbour needs them; null means that the lot
        // has no such party.
        const Party* a3 = m_random.chance(60) ? &m_random.pick(m_refs.a3Parties) : nullptr;
        const Party* a2 = m_random.chance(35) ? &m_random.pick(m_refs.a2Parties) : nullptr;
        // The second remark's logs were sold for other parties: the lot's
        // owner rows name two customers, and only the last row's invoices
        // count.
        const Party* otherA3 = twoRemarks && a3 ? &neighbour(m_refs.a3Parties, a3) : a3;
        const Party* otherA2 = twoRemarks && a2 ? &neighbour(m_refs.a2Parties, a2) : a2;
        std::optional<std::string> frei5;
        if (m_random.chance(20))
            frei5 = date.toString(QStringLiteral("dd.MM.yyyy")).toStdString() + " " +
                    twoDigits(m_random.between(7, 17)) + "." + twoDigits(m_random.between(0, 59)) +
                    ".00";
        // Calamity wood and wood from non-timberland come as whole lots.
        static const std::vector<std::string> calamities{"W", "K", "S"};
        // 1 to 18 gives one of the codes, 19 to 30 an empty text, 31 to 100 null, so both ways of
        // having no code occur.
        const int kaDraw = m_random.between(1, 100);
        const Value ka = kaDraw <= 18   ? text(m_random.pick(calamities))
                         : kaDraw <= 30 ? text("")
                                        : Value(nullptr);
        const bool nonTimberland = m_random.chance(7);
        static const std::vector<std::string> remarks{"Polter am Forstweg", "Abfuhr bis Ende April",
                                                      "Rückung durch Käufer", "Seilkranbringung",
                                                      "Käferholz, sofort abfahren"};
        std::optional<std::string> remark;
        if (m_random.chance(30))
            remark = m_random.pick(remarks);

        const int rows = sized ? m_options.logsPerLot : m_random.between(1, 4);
        for (int k = 0; k < rows; ++k) {
            // Rows count from 0: the second and fourth take the second location if there is one.
            const std::optional<std::int64_t> rowLocation =
                (secondLocation && k % 2 == 1) ? secondLocation : location;
            std::optional<std::int64_t> stk;
            double kubatur = 0;
            Value kubrm = nullptr;
            Value kubatro = nullptr;
            switch (dsart) {
            case 2:
                // The second measure follows from the volume, rounded to two decimals: 10 gives
                // 14.3. Some of these logs keep a null piece count.
                kubatur = m_random.number(1.5, 24, 3);
                kubrm = std::round(kubatur * 1.43 * 100) / 100;
                if (!m_random.chance(15))
                    stk = m_random.between(1, 6);
                break;
            case 3:
                stk = m_random.between(2, 14);
                // The volume is pieces times a drawn volume per piece, rounded to three decimals:
                // 10 pieces of 0.045 give 0.45, and from that kubrm 0.72.
                kubatur = std::round(*stk * m_random.number(0.02, 0.06, 3) * 1000) / 1000;
                kubrm = std::round(kubatur * 1.6 * 100) / 100;
                break;
            case 4:
                // No piece count here, and kubatro in place of kubrm: a volume of 50 gives 21.
                kubatur = m_random.number(18, 65, 3);
                kubatro = std::round(kubatur * 0.42 * 1000) / 1000;
                break;
            default:
                stk = m_random.between(1, 28);
                kubatur = std::round(*stk * m_random.number(0.35, 1.9, 3) * 1000) / 1000;
                break;
            }
            // Drawn for each log, so sort and grade can differ within a lot, while "nh" holds for
            // all of its logs.
            const std::string hs = nonTimberland ? "nh" : sortFor(m_random, dsart);
            const std::string grade = gradeFor(m_random, dsart);
            const std::int64_t log = m_nextLog++;
            // Odd rows take the second spelling "5B" and, in a lot with two remarks, the other
            // remark; the fourth row draws its species anew. The values in braces are evaluated
            // from left to right, so the draws among them keep a fixed order.
            m_logs.row({log,
                        text(liste),
                        text(listDate),
                        std::int64_t{type.id},
                        lotClient,
                        relation,
                        (twoSpellings && k % 2 == 1) ? text("5B") : orNull(key),
                        withoutDsart ? Value(nullptr) : Value(std::int64_t{dsart}),
                        rowLocation ? Value(*rowLocation) : Value(nullptr),
                        text(k % 4 == 3 ? m_random.pick(type.species) : species),
                        text(hs),
                        grade.empty() ? Value(nullptr) : text(grade),
                        ka,
                        orNull(useType),
                        stk ? Value(*stk) : Value(nullptr),
                        kubatur,
                        kubrm,
                        kubatro,
                        orNull(frei5),
                        (remark && k == 2 && m_random.chance(50)) ? text("Nachlieferung")
                        : (twoRemarks && k % 2 == 1)              ? text("Nachlieferung")
                                                                  : orNull(remark)});
            // A lot with buyers gets a billing row for each log, and two buyers alternate by row.
            // Without buyers the chance decides row by row, and the buyer is null though parties
            // may be named.
            if (!buyers.empty() || m_random.chance(50)) {
                const Party* rowA3 = k % 2 == 1 ? otherA3 : a3;
                const Party* rowA2 = k % 2 == 1 ? otherA2 : a2;
                m_logsRech.row({m_nextRech++, log,
                                buyers.empty()
                                    ? Value(nullptr)
                                    : Value(buyers[static_cast<std::size_t>(k) % buyers.size()]),
                                rowA3 ? text(rowA3->name) : Value(nullptr),
                                rowA3 ? text(rowA3->customer) : Value(nullptr),
                                rowA2 ? text(rowA2->name) : Value(nullptr),
                                rowA2 ? text(rowA2->customer) : Value(nullptr)});
            }
            // A missing use type is kept as an empty text, which the set can compare, and is
            // turned back into null when the area is written. Logs without a location add no area.
            if (rowLocation)
                areas.emplace(*rowLocation, useType.value_or(""));
        }
    }
    // The set is walked in sorted order, so the draws do not depend on the order of the lots. Some
    // pairs are passed over, which leaves locations without an area.
    for (const auto& [location, useType] : areas) {
        if (m_random.chance(85))
            m_areas.row({m_nextArea++, text(liste), location,
                         useType.empty() ? Value(nullptr) : text(useType),
                         m_random.number(0.3, 9.5, 2)});
    }
}

} // namespace kl::demo
