/*
 * Fills the small lookup tables of the demo database and hands back what was written as a
 * DemoReferences value. Each writer opens its own inserts on the shared SqliteFile. Writers with
 * later users also fill refs, so they run in a set order: the budget year comes first, and the
 * owner parties from writePeople must be there before writeAdvanceInvoices indexes them. One
 * Random serves both the locations and the invoices, so a changed number of draws for locations
 * also changes the invoice amounts.
 */
#include "DemoReferences.h"

#include <cstdio>

namespace kl::demo {

// The list is built on the first call and then shared, so callers may keep the reference.
// writeUseTypes derives the table ids from the order: EN is 1, PF is 5.
const std::vector<std::string>& useTypeCodes()
{
    static const std::vector<std::string> codes{"EN", "VN", "DF", "KN", "PF"};
    return codes;
}

namespace {

// The disable column takes three states from the optional: null where nothing is set, 0, or 1.
// Null and 0 stay distinct in the table.
void writeListTypes(SqliteFile& file, DemoReferences& refs)
{
    refs.types = {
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
    SqliteFile::Insert insert(file, "listenart", {"listenart", "text", "disable"});
    for (const ListType& type : refs.types)
        insert.row({std::int64_t{type.id}, text(type.text),
                    type.disable ? Value(std::int64_t{*type.disable}) : Value(nullptr)});
}

void writePeople(SqliteFile& file, DemoReferences& refs)
{
    SqliteFile::Insert insert(
        file, "personal", {"id_personal", "vorname", "name", "nation", "plz", "ort", "strasse"});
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
    // Both groups go into one table, so their ids must not overlap: clients use 1 to 6, buyers 101
    // to 107. Comparing the group pointer decides which id list in refs receives the person.
    for (const auto* group : {&clients, &buyers}) {
        for (const Person& p : *group) {
            insert.row({std::int64_t{p.id}, orNull(p.first), text(p.name), text("D"), text(p.plz),
                        text(p.ort), orNull(p.street)});
            (group == &clients ? refs.clients : refs.buyers).push_back(p.id);
        }
    }
    refs.a3Parties = {{"Waldgenossenschaft Tannau", "30011"},
                      {"Johann Steiner", "30012"},
                      {"Pfarrpfründestiftung St. Martin", "30013"}};
    refs.a2Parties = {{"Waldbauernvereinigung Isartal", "20001"},
                      {"Jagdgenossenschaft Lenggries", "20002"}};
}

// Ids 1 to 4 run from the oldest year to the current one. With budget year 2025, id 1 is 2022 and
// id 4 is 2025.
void writeYears(SqliteFile& file, const DemoReferences& refs)
{
    SqliteFile::Insert insert(file, "reltable", {"id", "kurzname"});
    for (int i = 0; i < 4; ++i)
        insert.row({std::int64_t{i + 1}, text(std::to_string(refs.budgetYear - 3 + i))});
}

void writeLocations(SqliteFile& file, const DemoOptions& options, Random& random,
                    DemoReferences& refs)
{
    SqliteFile::Insert insert(file, "waldort",
                              {"id_waldort", "wo1", "wo2", "wo3", "wo4", "wo5", "wo6"});
    // District, division, subdivision and finer parts; one to six levels.
    const std::vector<std::string> districts{
        "1", "2", "3", "4", "5", "7", "12", "Buchberg", "Hirschgraben", "Kreuzalm"};
    const int count = options.sized() ? 60 : 28;
    for (int id = 1; id <= count; ++id) {
        // Mostly three or four levels; every depth from one to six occurs.
        static const std::vector<int> depths{3, 4, 2, 3, 4, 5, 3, 1, 4, 6, 3, 2};
        // Depths repeat every twelve ids. Id 8 gets one level and id 10 gets six; id 13 starts
        // over with three.
        const int levels = depths[static_cast<std::size_t>(id - 1) % depths.size()];
        std::vector<Value> row{std::int64_t{id},
                               text(districts[static_cast<std::size_t>(id) % districts.size()])};
        // All five parts are drawn even when the location has fewer levels, so changing a depth
        // leaves the values of later locations alone. The braces also fix the order of the draws.
        const std::vector<std::string> parts{
            std::to_string(random.between(1, 24)),
            std::string(1, static_cast<char>('a' + random.between(0, 5))),
            std::to_string(random.between(1, 4)),
            std::string(1, static_cast<char>('a' + random.between(0, 3))),
            std::to_string(random.between(1, 3))};
        for (int level = 2; level <= 6; ++level)
            row.push_back(level <= levels ? text(parts[static_cast<std::size_t>(level - 2)])
                                          : Value(nullptr));
        insert.row(row);
        refs.locations.push_back(id);
    }
    // These ids follow the last regular one: 29 and 30 in the small set, 61 and 62 in the sized
    // one. They stay out of refs.locations and are reached through their own fields.
    refs.nullDistrict = count + 1;
    refs.emptyDistrict = count + 2;
    for (const std::int64_t id : {refs.nullDistrict, refs.emptyDistrict})
        insert.row({id, id == refs.nullDistrict ? Value(nullptr) : text(""), text("3"), text("b"),
                    Value(nullptr), Value(nullptr), Value(nullptr)});
}

void writeUseTypes(SqliteFile& file)
{
    SqliteFile::Insert insert(file, "nutzungsart", {"id", "na", "na_lang"});
    const std::vector<std::string> names{"Endnutzung", "Vornutzung", "Durchforstung",
                                         "Kalamitätsnutzung", "Pflegehieb"};
    // Codes and names are matched by position, and the loop runs over the codes. A new code
    // therefore needs a name at the same index.
    for (std::size_t i = 0; i < useTypeCodes().size(); ++i)
        insert.row({static_cast<std::int64_t>(i + 1), text(useTypeCodes()[i]), text(names[i])});
}

void writeAdvanceInvoices(SqliteFile& file, Random& random, const DemoReferences& refs)
{
    SqliteFile::Insert bookings(file, "BUCHNR", {"BUCHNR_ID", "BUCHUNGSTEXT"});
    bookings.row({std::int64_t{1}, text("Holzverkauf")});
    bookings.row({std::int64_t{2}, text("Abschlagszahlung")});
    bookings.row({std::int64_t{3}, text("Schlussrechnung")});
    SqliteFile::Insert heads(file, "HEADERRECH",
                             {"id", "R_NAME", "VER_TYPE", "ARTIKELPREIS", "BUCHNR_ID"});
    SqliteFile::Insert positions(file, "NN_POSITIONEN",
                                 {"id", "NN_NAME", "VER_TYPE", "mas", "KUNDE_ID", "WILDURS"});
    // The lambda below captures these counters by reference, so ids and numbers run on across all
    // calls. Advance invoices and settlements share serial: AZ-2024-0001 is settled by
    // SR-2025-0002, and the next advance invoice is AZ-2024-0003.
    std::int64_t head = 1;
    std::int64_t position = 1;
    int serial = 1;
    // An advance invoice shows on the list when a later invoice settles it
    // (WILDURS names it); the last of each kind is still open and so hidden.
    auto invoice = [&](const std::string& type, const Party& party, int booking, bool settled) {
        char name[32];
        std::snprintf(name, sizeof name, "AZ-%d-%04d", refs.budgetYear - 1, serial++);
        heads.row(
            {head++, text(name), text(type), random.number(400, 6000, 2), std::int64_t{booking}});
        positions.row(
            {position++, text(name), text(type), std::int64_t{1}, text(party.customer), nullptr});
        // The settlement adds a position only, with mas 0 and no row in HEADERRECH. An unsettled
        // invoice has no position that names it in WILDURS.
        if (settled) {
            char settlement[32];
            std::snprintf(settlement, sizeof settlement, "SR-%d-%04d", refs.budgetYear, serial++);
            positions.row({position++, text(settlement), text(type), std::int64_t{0},
                           text(party.customer), text(name)});
        }
    };
    for (const Party& party : refs.a3Parties) {
        invoice("A3", party, 2, true);
        // This party gets a second settled invoice, so one customer number has more than one.
        if (party.customer == "30011")
            invoice("A3", party, 2, true);
    }
    for (const Party& party : refs.a2Parties)
        invoice("A2", party, 2, true);
    invoice("A3", refs.a3Parties[1], 2, false);
    // Booking 3 sets this one apart from the other calls, which use 2. It gets a settlement like
    // any other settled invoice.
    invoice("A2", refs.a2Parties[0], 3, true);
}

} // namespace

DemoReferences writeReferenceTables(SqliteFile& file, const DemoOptions& options, Random& random)
{
    // budgetYear must be set before writeYears and writeAdvanceInvoices, which both compute with
    // it; the default is 0.
    DemoReferences refs;
    refs.budgetYear = budgetYearOf(options.today);
    writeListTypes(file, refs);
    writePeople(file, refs);
    writeYears(file, refs);
    writeLocations(file, options, random, refs);
    writeUseTypes(file);
    writeAdvanceInvoices(file, random, refs);
    return refs;
}

} // namespace kl::demo
