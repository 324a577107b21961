/*
 * Fills a demo database with timber lists and the lookup tables they refer to. write() runs the
 * lookup writers first; they keep ids, parties and list types in members, and writeLists draws on
 * these. It plans which list type falls in which budget year, spreads the dates, and calls
 * writeList for each list. That method writes the log rows, billing rows, areas and sometimes a
 * list head. Rare cases such as null keys or dangling references come partly from the list's
 * serial number and partly from random draws.
 */
#include "DemoTables.h"

#include <QString>
#include <cstdio>
#include <set>
#include <utility>

namespace kl::demo {

namespace {

// The row built in writeList must give its twenty values in exactly this order, since values are
// matched to columns by position.
const std::vector<std::string> kLogColumns{
    "id_log", "liste",      "listdatum", "listenart", "mandanten_id", "Reltable1", "los",
    "dsart",  "id_waldort", "ha",        "hs",        "gkl",          "ka",        "na",
    "stk",    "kubatur",    "kubrm",     "kubatro",   "frei5",        "zustext5"};

// The use type codes of nutzungsart, plus one that has no row there.
const std::vector<std::string> kUseTypes{"EN", "VN", "DF", "KN", "PF"};
constexpr const char* kUnknownUseType = "SN";
// Lies above the highest location id written, which is 60, so a log row with it points to no row
// in waldort.
constexpr std::int64_t kMissingLocation = 999;

Value text(const std::string& s)
{
    return s;
}
// Only a missing value becomes null; an empty string stays an empty string.
Value orNull(const std::optional<std::string>& s)
{
    return s ? Value(*s) : Value(nullptr);
}
std::string isoDate(const QDate& date)
{
    // Year first and zero-padded, so the text sorts in date order.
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
    // Codes 1, 5 and 6 get a log grade and code 2 a length. The rest return an empty string, which
    // writeList stores as null.
    if (dsart == 1 || dsart == 5 || dsart == 6)
        return random.pick(logGrades);
    if (dsart == 2)
        return random.pick(lengths);
    return "";
}
std::string sortFor(Random& random, int dsart)
{
    // L stands in the list twice to give it more weight than AS or ST.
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

} // namespace

// The generator starts from a constant seed and all writers share it, so an added or removed draw
// shifts the values that follow. The four inserts kept as members serve every list, while the
// lookup writers open their own.
DemoTables::DemoTables(SqliteFile& file, const DemoOptions& options)
    : m_file(file), m_options(options), m_random(0x4B4C2D44454D4Full),
      m_budgetYear(budgetYearOf(options.today)), m_logs(file, "logs", kLogColumns),
      m_logsRech(file, "logs_rech",
                 {"id", "id_log", "r_kunde", "a3_name", "a3_kunde", "a2_name", "a2_kunde"}),
      m_areas(file, "naturalvollzug", {"id", "liste", "id_waldort", "na", "flaeche"}),
      m_heads(file, "listenkopf", {"liste", "ID_Access_levels"})
{
}

// The lookup writers must run before writeLists, which picks from the vectors they fill, and
// writePeople before writeAdvanceInvoices. Call this once per object: a second run would append
// clients, buyers and locations to the vectors again.
void DemoTables::write()
{
    writeListTypes();
    writePeople();
    writeYears();
    writeLocations();
    writeUseTypes();
    writeAdvanceInvoices();
    writeLists();
}

void DemoTables::writeListTypes()
{
    // writeLists addresses these entries by position and keeps pointers to them, so their order
    // matters and the vector must not change while lists are written. The position is one less
    // than the id: index 4 is type 5, the disabled one.
    m_types = {
        {1,
         "Holzliste",
         std::nullopt,
         {1, 1, 5, 1, 6, 1, 3, 1, 4},
         {"FI", "FI", "KI", "TA", "LÄ", "DGL", "BU", "EI"},
         5,
         9},
        {2, "Brennholzliste", 0, {2, 2, 4, 2, 7}, {"BU", "BU", "EI", "HBU", "ES", "BI"}, 3, 5},
        {3, "Selbstwerberliste", std::nullopt, {2, 3, 2}, {"BU", "FI", "ERL"}, 3, 4},
        {4, "Wertholzsubmission", 0, {1, 1, 5, 7}, {"EI", "ES", "BAH", "KIR", "NB"}, 4, 6},
        {5, "Stammholzliste alt", 1, {1, 2}, {"FI", "KI"}, 2, 3},
    };
    SqliteFile::Insert insert(m_file, "listenart", {"listenart", "text", "disable"});
    for (const ListType& type : m_types)
        insert.row({std::int64_t{type.id}, text(type.text),
                    type.disable ? Value(std::int64_t{*type.disable}) : Value(nullptr)});
}

void DemoTables::writePeople()
{
    SqliteFile::Insert insert(
        m_file, "personal", {"id_personal", "vorname", "name", "nation", "plz", "ort", "strasse"});
    struct Person {
        int id;
        std::optional<std::string> first;
        std::string name;
        std::string plz;
        std::string ort;
        std::optional<std::string> street;
    };
    // Clients (the forest owners the office works for) and buyers.
    const std::vector<Person> clients{
        {1, std::nullopt, "Gemeinde Tannau", "88079", "Tannau", "Rathausplatz 1"},
        {2, "Josef", "Huber", "83646", "Bad Tölz", "Am Kalvarienberg 12"},
        {3, "Maria", "Leitner", "83661", "Lenggries", "Isarweg 4"},
        {4, "Stefan", "Gruber", "82490", "Farchant", std::nullopt},
        {5, "Anna", "Moser", "83677", "Reichersbeuern", "Waldstraße 27"},
        {6, "Forstbetriebsgemeinschaft", "Oberland e.V.", "83646", "Bad Tölz", "Bahnhofstraße 3"},
    };
    const std::vector<Person> buyers{
        {101, std::nullopt, "Sägewerk Kainz GmbH", "83703", "Gmund", "Sägstraße 8"},
        {102, std::nullopt, "Holzindustrie Mayr KG", "86956", "Schongau", "Industriering 22"},
        {103, "Anton", "Brunner", "83627", "Warngau", "Hofweg 2"},
        {104, "Georg", "Schwaiger", "83666", "Waakirchen", "Dorfstraße 15"},
        {105, std::nullopt, "Pelletwerk Isartal", "82538", "Geretsried", "Gewerbepark 5"},
        {106, "Theresia", "Obermaier", "83684", "Tegernsee", "Seestraße 40"},
        {107, std::nullopt, "Zimmerei Wallner", "83624", "Otterfing", "Bahnhofweg 9"},
    };
    // Clients and buyers share one table and one id range, hence ids from 1 and from 101. The
    // pointer comparison picks the vector that receives the id.
    for (const auto* group : {&clients, &buyers}) {
        for (const Person& p : *group) {
            insert.row({std::int64_t{p.id}, orNull(p.first), text(p.name), text("D"), text(p.plz),
                        text(p.ort), orNull(p.street)});
            (group == &clients ? m_clients : m_buyers).push_back(p.id);
        }
    }
    m_a3Parties = {{"Waldgenossenschaft Tannau", "30011"},
                   {"Johann Steiner", "30012"},
                   {"Pfarrpfründestiftung St. Martin", "30013"}};
    m_a2Parties = {{"Waldbauernvereinigung Isartal", "20001"},
                   {"Jagdgenossenschaft Lenggries", "20002"}};
}

// writeList computes the same ids for Reltable1, so the oldest of the four years must stay id 1.
void DemoTables::writeYears()
{
    SqliteFile::Insert insert(m_file, "reltable", {"id", "kurzname"});
    for (int i = 0; i < 4; ++i)
        insert.row({std::int64_t{i + 1}, text(std::to_string(m_budgetYear - 3 + i))});
}

void DemoTables::writeLocations()
{
    SqliteFile::Insert insert(m_file, "waldort",
                              {"id_waldort", "wo1", "wo2", "wo3", "wo4", "wo5", "wo6"});
    // District, division, subdivision and finer parts; one to six levels.
    const std::vector<std::string> districts{
        "1", "2", "3", "4", "5", "7", "12", "Buchberg", "Hirschgraben", "Kreuzalm"};
    const int count = m_options.sized() ? 60 : 28;
    for (int id = 1; id <= count; ++id) {
        // Mostly three or four levels; every depth from one to six occurs.
        static const std::vector<int> depths{3, 4, 2, 3, 4, 5, 3, 1, 4, 6, 3, 2};
        const int levels = depths[static_cast<std::size_t>(id - 1) % depths.size()];
        // The district index is the id modulo ten, so id 1 starts with "2" and id 10 with "1".
        std::vector<Value> row{std::int64_t{id},
                               text(districts[static_cast<std::size_t>(id) % districts.size()])};
        // Five parts are drawn for every location, whatever its depth. The loop below stores null
        // for the levels beyond it: with three levels, parts 0 and 1 are used.
        const std::vector<std::string> parts{
            std::to_string(m_random.between(1, 24)),
            std::string(1, static_cast<char>('a' + m_random.between(0, 5))),
            std::to_string(m_random.between(1, 4)),
            std::string(1, static_cast<char>('a' + m_random.between(0, 3))),
            std::to_string(m_random.between(1, 3))};
        for (int level = 2; level <= 6; ++level)
            row.push_back(level <= levels ? text(parts[static_cast<std::size_t>(level - 2)])
                                          : Value(nullptr));
        insert.row(row);
        m_locations.push_back(id);
    }
}

void DemoTables::writeUseTypes()
{
    SqliteFile::Insert insert(m_file, "nutzungsart", {"id", "na", "na_lang"});
    const std::vector<std::string> names{"Endnutzung", "Vornutzung", "Durchforstung",
                                         "Kalamitätsnutzung", "Pflegehieb"};
    // The names above are matched to the codes by index, so both lists must have the same length
    // and order.
    for (std::size_t i = 0; i < kUseTypes.size(); ++i)
        insert.row({static_cast<std::int64_t>(i + 1), text(kUseTypes[i]), text(names[i])});
}

void DemoTables::writeAdvanceInvoices()
{
    SqliteFile::Insert bookings(m_file, "BUCHNR", {"BUCHNR_ID", "BUCHUNGSTEXT"});
    bookings.row({std::int64_t{1}, text("Holzverkauf")});
    bookings.row({std::int64_t{2}, text("Abschlagszahlung")});
    bookings.row({std::int64_t{3}, text("Schlussrechnung")});
    SqliteFile::Insert heads(m_file, "HEADERRECH",
                             {"id", "R_NAME", "VER_TYPE", "ARTIKELPREIS", "BUCHNR_ID"});
    SqliteFile::Insert positions(m_file, "NN_POSITIONEN",
                                 {"id", "NN_NAME", "VER_TYPE", "mas", "KUNDE_ID", "WILDURS"});
    // Shared by all calls of the lambda below. Numbers run on across advance invoices and
    // settlements, so the first settled pair uses 0001 and 0002.
    std::int64_t head = 1;
    std::int64_t position = 1;
    int serial = 1;
    // An advance invoice shows on the list when a later invoice settles it
    // (WILDURS names it); the last of each kind is still open and so hidden.
    auto invoice = [&](const std::string& type, const Party& party, int booking, bool settled) {
        char name[32];
        std::snprintf(name, sizeof name, "AZ-%d-%04d", m_budgetYear - 1, serial++);
        heads.row(
            {head++, text(name), text(type), m_random.number(400, 6000, 2), std::int64_t{booking}});
        positions.row(
            {position++, text(name), text(type), std::int64_t{1}, text(party.customer), nullptr});
        // The settlement row refers back through WILDURS and has mas 0, while the advance invoice
        // itself has 1. HEADERRECH gets a row for the advance invoice only.
        if (settled) {
            char settlement[32];
            std::snprintf(settlement, sizeof settlement, "SR-%d-%04d", m_budgetYear, serial++);
            positions.row({position++, text(settlement), text(type), std::int64_t{0},
                           text(party.customer), text(name)});
        }
    };
    for (const Party& party : m_a3Parties) {
        invoice("A3", party, 2, true);
        if (party.customer == "30011")
            invoice("A3", party, 2, true);
    }
    for (const Party& party : m_a2Parties)
        invoice("A2", party, 2, true);
    invoice("A3", m_a3Parties[1], 2, false);
    invoice("A2", m_a2Parties[0], 3, true);
}

void DemoTables::writeLists()
{
    // The enabled list types in turns, the disabled one in the oldest years.
    std::vector<std::pair<const ListType*, int>> plan; // type, budget year offset 0..3
    if (m_options.sized()) {
        // Each entry is an index into m_types and lasts for four lists, one per budget year. List
        // 9 takes turns[2], the Brennholzliste, in year offset 1; list 24 starts the turns again.
        // Index 4, the disabled type, is left out.
        const std::vector<int> turns{0, 0, 1, 2, 0, 3};
        for (int i = 0; i < m_options.lists; ++i)
            plan.emplace_back(&m_types[static_cast<std::size_t>(
                                  turns[static_cast<std::size_t>(i / 4) % turns.size()])],
                              i % 4);
    } else {
        const std::vector<int> perYear{7, 3, 2, 1, 0};
        for (int offset = 0; offset < 4; ++offset) {
            for (std::size_t t = 0; t < m_types.size(); ++t) {
                // Index 4 is handled apart from perYear and gets one list in each of the two
                // oldest years. That makes 14, 14, 13 and 13 lists, 54 in all.
                const int count = t == 4 ? (offset < 2 ? 1 : 0) : perYear[t];
                for (int i = 0; i < count; ++i)
                    plan.emplace_back(&m_types[t], offset);
            }
        }
    }

    // The totals must be complete before the first list is written, because the spacing of the
    // dates depends on them.
    std::vector<int> perYearTotal(4, 0);
    for (const auto& entry : plan)
        ++perYearTotal[static_cast<std::size_t>(entry.second)];
    std::vector<int> numbers(4, 0);
    int serial = 0;
    for (const auto& [type, offset] : plan) {
        const int year = m_budgetYear - 3 + offset;
        // A budget year runs from 1 October to 30 September; the current one
        // only up to today.
        const QDate first(year - 1, 10, 1);
        QDate last(year, 9, 30);
        if (last > m_options.today)
            last = m_options.today;
        // List numbers start at 1 in each budget year, while serial runs on over all years and
        // steers the special cases in writeList.
        const int index = numbers[static_cast<std::size_t>(offset)]++;
        // Spreads the lists evenly, so dates never fall as the numbers rise. With 13 lists and a
        // span of 364 days, the first gets day 364 * 1 / 14 = 26, which is 27 October. Multiplying
        // before the integer division keeps the steps even. Early in the current year the span is
        // short and several lists share a day.
        const auto span = first.daysTo(last);
        const QDate date = first.addDays(span * (index + 1) /
                                         (perYearTotal[static_cast<std::size_t>(offset)] + 1));
        writeList(serial++, *type, year, index + 1, date);
    }
}

void DemoTables::writeList(int serial, const ListType& type, int year, int number,
                           const QDate& date)
{
    char liste[32];
    std::snprintf(liste, sizeof liste, "%d-%04d", year, number);
    // Every sixth list, from serial 4 on, carries a time after the date, such as "2025-03-05
    // 09:30:00". Readers of listdatum meet both forms.
    const std::string listDate =
        isoDate(date) +
        (serial % 6 == 4 ? " " + twoDigits(m_random.between(7, 16)) + ":30:00" : "");
    const std::int64_t client = m_clients[static_cast<std::size_t>(serial) % m_clients.size()];
    // Matches the ids from writeYears: with budget year 2025, 2022 gives 1 and 2025 gives 4.
    const std::int64_t relation = year - (m_budgetYear - 3) + 1;

    // Serials 0 to 8 give level 0 for 0 and 6, level 2 for 3, null for 4, and no head row for the
    // others. The branches cannot overlap: the first two need a multiple of 3, and a serial with
    // remainder 4 by 9 never is one.
    if (serial % 6 == 0)
        m_heads.row({text(liste), std::int64_t{0}});
    else if (serial % 6 == 3)
        m_heads.row({text(liste), std::int64_t{2}});
    else if (serial % 9 == 4)
        m_heads.row({text(liste), nullptr});

    const bool sized = m_options.sized();
    const int lots =
        sized ? m_options.lotsPerList : m_random.between(type.fewestLots, type.mostLots);
    // Collects each pair of location and use type once per list, however many log rows share it.
    // The set is sorted, so the area rows and their draws come in a fixed order.
    std::set<std::pair<std::int64_t, std::string>> areas;
    std::string previousKey;
    int previousDsart = 0;
    for (int j = 0; j < lots; ++j) {
        // Sized lists run through codes 1 to 7 in turn; the others follow the cycle of their type,
        // starting over when it is shorter than the list.
        int dsart = sized ? j % 7 + 1
                          : type.dsartCycle[static_cast<std::size_t>(j) % type.dsartCycle.size()];
        // Keys are the lot number unless a special case below applies: digits before a letter, a
        // letter before digits, no key, or a repeated key. The first match wins, so in a list of
        // three lots with serial 12 the last lot gets "12a", not null.
        std::optional<std::string> key = std::to_string(j + 1);
        if (j == 2 && serial % 3 == 0)
            key = "12a";
        else if (j == 3 && serial % 4 == 1)
            key = "a12";
        else if (j == lots - 1 && serial % 5 == 2)
            key.reset();
        else if (j == 1 && serial % 3 == 1) {
            key = previousKey; // one lot key, two measuring codes
            // The code has to differ from the first lot's, or the two lots would share key and
            // code. Several cycles begin with the same code twice: {1, 1, ...} becomes 1 and 2
            // here, {2, 2, ...} becomes 2 and 1.
            dsart = previousDsart == 2 ? 1 : 2;
        }
        previousKey = key.value_or("");
        previousDsart = dsart;

        // A location is drawn first and then sometimes dropped or replaced by the dangling id. The
        // second chance is tried only if the first one misses; the use type below works the same
        // way.
        std::optional<std::int64_t> location = m_random.pick(m_locations);
        if (m_random.chance(6))
            location.reset();
        else if (m_random.chance(3))
            location = kMissingLocation;
        // Used for the odd rows of the lot, so it has no effect in a lot with a single row. It
        // replaces the first location there even if that one is null or dangling.
        const std::optional<std::int64_t> secondLocation =
            m_random.chance(15) ? std::optional<std::int64_t>(m_random.pick(m_locations))
                                : std::nullopt;
        std::optional<std::string> useType = m_random.pick(kUseTypes);
        if (m_random.chance(5))
            useType.reset();
        else if (m_random.chance(3))
            useType = kUnknownUseType;
        const std::string species = m_random.pick(type.species);
        // In every eleventh list, from serial 5 on, the last lot belongs to the next client. At
        // serial 5 the list is for client 6 and its last lot for client 1, since the index wraps
        // around.
        const std::int64_t lotClient =
            (serial % 11 == 5 && j == lots - 1)
                ? m_clients[(static_cast<std::size_t>(serial) + 1) % m_clients.size()]
                : client;

        std::vector<std::int64_t> buyers;
        // One draw decides the number of buyers: up to 15 none, 16 to 85 one, above 85 two. The
        // two are picked independently and may be the same.
        const int buyerDraw = m_random.between(1, 100);
        if (buyerDraw > 15)
            buyers.push_back(m_random.pick(m_buyers));
        if (buyerDraw > 85)
            buyers.push_back(m_random.pick(m_buyers));
        // Points into the party vectors, or is null when the lot has no such party. Every billing
        // row of the lot repeats the same choice.
        const Party* a3 = m_random.chance(60) ? &m_random.pick(m_a3Parties) : nullptr;
        const Party* a2 = m_random.chance(35) ? &m_random.pick(m_a2Parties) : nullptr;
        std::optional<std::string> frei5;
        if (m_random.chance(20))
            frei5 = date.toString(QStringLiteral("dd.MM.yyyy")).toStdString() + " " +
                    twoDigits(m_random.between(7, 17)) + "." + twoDigits(m_random.between(0, 59)) +
                    ".00";
        // Calamity wood and wood from non-timberland come as whole lots.
        static const std::vector<std::string> calamities{"W", "K", "S"};
        // Up to 18 gives a calamity code, 19 to 30 an empty string, and the rest null, so the
        // column holds both forms of "nothing".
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
            const std::optional<std::int64_t> rowLocation =
                (secondLocation && k % 2 == 1) ? secondLocation : location;
            // Stays unset where the pieces are not counted: for code 4, and for some rows of code
            // 2.
            std::optional<std::int64_t> stk;
            double kubatur = 0;
            Value kubrm = nullptr;
            Value kubatro = nullptr;
            switch (dsart) {
            case 2:
                kubatur = m_random.number(1.5, 24, 3);
                // Derived from kubatur and rounded to two decimals: 10 gives 14.3. Code 3 uses the
                // factor 1.6 instead.
                kubrm = std::round(kubatur * 1.43 * 100) / 100;
                if (!m_random.chance(15))
                    stk = m_random.between(1, 6);
                break;
            case 3:
                stk = m_random.between(2, 14);
                // Volume is the piece count times a volume per piece, so the two columns agree: 10
                // pieces of 0.045 give 0.45, and kubrm becomes 0.72.
                kubatur = std::round(*stk * m_random.number(0.02, 0.06, 3) * 1000) / 1000;
                kubrm = std::round(kubatur * 1.6 * 100) / 100;
                break;
            case 4:
                kubatur = m_random.number(18, 65, 3);
                // Only code 4 fills this column; a kubatur of 50 gives 21.
                kubatro = std::round(kubatur * 0.42 * 1000) / 1000;
                break;
            default:
                // Codes 1, 5, 6 and 7 end up here, with larger pieces than code 3 and with kubrm
                // and kubatro left null.
                stk = m_random.between(1, 28);
                kubatur = std::round(*stk * m_random.number(0.35, 1.9, 3) * 1000) / 1000;
                break;
            }
            const std::string hs = nonTimberland ? "nh" : sortFor(m_random, dsart);
            const std::string grade = gradeFor(m_random, dsart);
            // Kept in a variable because the billing row below refers to the same id.
            const std::int64_t log = m_nextLog++;
            // Values follow the order of kLogColumns. The fourth row of each four draws its
            // species anew, so a lot can hold mixed species. In the third row a remark, if the lot
            // has one, may give way to "Nachlieferung".
            m_logs.row({log,
                        text(liste),
                        text(listDate),
                        std::int64_t{type.id},
                        lotClient,
                        relation,
                        orNull(key),
                        std::int64_t{dsart},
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
                                                                  : orNull(remark)});
            // A lot with buyers gets a billing row for every log; without buyers only some logs
            // do, with r_kunde null. Two buyers take turns: rows 0 and 2 go to the first, 1 and 3
            // to the second. The empty check also keeps the modulo from dividing by zero.
            if (!buyers.empty() || m_random.chance(50)) {
                m_logsRech.row(
                    {m_nextRech++, log,
                     buyers.empty() ? Value(nullptr)
                                    : Value(buyers[static_cast<std::size_t>(k) % buyers.size()]),
                     a3 ? text(a3->name) : Value(nullptr), a3 ? text(a3->customer) : Value(nullptr),
                     a2 ? text(a2->name) : Value(nullptr),
                     a2 ? text(a2->customer) : Value(nullptr)});
            }
            // Rows without a location give no area, but the dangling id does. A missing use type
            // is held as an empty string to serve as a set key and turns back into null below.
            if (rowLocation)
                areas.emplace(*rowLocation, useType.value_or(""));
        }
    }
    // Some pairs are skipped on purpose of the draw, so a list can have log rows whose location
    // and use type have no area row.
    for (const auto& [location, useType] : areas) {
        if (m_random.chance(85))
            m_areas.row({m_nextArea++, text(liste), location,
                         useType.empty() ? Value(nullptr) : text(useType),
                         m_random.number(0.3, 9.5, 2)});
    }
}

} // namespace kl::demo
