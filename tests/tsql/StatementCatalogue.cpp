/*
 * Builds the named statements by calling the program's statement functions with fixed sample
 * values; nothing is sent to a database here. The statements for single lists and lots come first,
 * then the batched ones for several ids, then the combinations of the list query. Each name
 * differs from the others, which lets a reader of the catalogue trace a failing statement back to
 * its line here.
 */
#include "tsql/StatementCatalogue.h"

#include "reports/KontrolllisteBatchedStatements.h"
#include "reports/KontrolllisteStatements.h"
#include "reports/NutzungsnachweisBatchedStatements.h"
#include "reports/NutzungsnachweisStatements.h"
#include "selection/ListQuery.h"

namespace kl::test {

namespace {

// The list query in each of its shapes: with and without the relation join,
// every choice of date boxes, with and without the year.
void addListQueries(std::vector<CatalogueEntry>& entries)
{
    struct Dates {
        const char* name;
        const char* from;
        const char* to;
    };
    // An empty text stands for a date box left blank, so the four rows cover both boxes empty,
    // either one filled and both filled.
    const Dates dates[] = {{"no dates", "", ""},
                           {"from", "01.01.2026", ""},
                           {"from and to", "01.01.2025", "30.06.2026"},
                           {"to only", "", "30.06.2026"}};
    // 2 relations, 4 date choices, 2 years and 2 levels make 32 entries. A further value in one of
    // these loops multiplies that number.
    for (const char* relation : {"", "Reltable1"}) {
        for (const Dates& d : dates) {
            for (const char* year : {"", "2026"}) {
                for (const qint32 level : {0, 5}) {
                    // The list type is in small letters with a trailing blank here, while the
                    // other statements get it in capitals without one.
                    ListQueryInput input{
                        QStringLiteral("holzliste "), relation, d.from, d.to, year, level};
                    // For Reltable1, the "from" dates, year 2026 and level 5 the name reads "list
                    // query (relation, from, year '2026', level 5)". An empty relation is
                    // recognised by its first character being the terminating null.
                    entries.push_back(
                        {QStringLiteral("list query (%1, %2, year '%3', level %4)")
                             .arg(*relation ? "relation" : "no relation", d.name, year)
                             .arg(level),
                         listStatement(input)});
                }
            }
        }
    }
}

} // namespace

std::vector<CatalogueEntry> statementCatalogue()
{
    const QString listType = QStringLiteral("HOLZLISTE");
    const LotFilter lot{listType, QStringLiteral("101"), QStringLiteral("7"), 1};
    // The lot key is the literal text <LEER>, and the list id has a trailing blank. Only the
    // location and volume statements are built a second time with this lot.
    const LotFilter lotWithoutKey{listType, QStringLiteral("101 "), QStringLiteral("<LEER>"), 2};
    std::vector<CatalogueEntry> entries = {
        {"list types", listTypeStatement()},
        {"client ids", clientIdsStatement(listType, QStringLiteral("101"))},
        {"client personal", clientPersonalStatement(1)},
        {"lots", lotsStatement(listType, QStringLiteral("101"))},
        {"location", locationStatement(lot)},
        {"location, lot without key", locationStatement(lotWithoutKey)},
        {"ha", haStatement(lot)},
        {"hs", hsStatement(lot)},
        {"gkl", gklStatement(lot)},
        {"piece count", pieceCountStatement(lot)},
        {"volume", volumeStatement(lot)},
        {"volume, lot without key", volumeStatement(lotWithoutKey)},
        {"average piece volume", averagePieceVolumeStatement(lot)},
        {"buyers", buyersStatement(lot)},
        {"owners", ownersStatement(lot)},
        {"A3 invoices", a3InvoicesStatement(QStringLiteral("k1"))},
        {"A2 invoices", a2InvoicesStatement(QStringLiteral("K2 "))},
        {"usage by location", nutzungsnachweisWOStatement(listType, {"101", "102"})},
        {"usage by use type", nutzungsnachweisNAStatement({"101", "102"})},
    };
    // The batched source: a chunk of lists, one of them in other letters and
    // with a trailing blank.
    const QStringList lists{QStringLiteral("101 "), QStringLiteral("102"), QStringLiteral("l3")};
    const std::vector<CatalogueEntry> batched = {
        {"batched client personal", batchedClientPersonalStatement({1, 2, 4})},
        {"batched lots", batchedLotsStatement(listType, lists)},
        {"batched Holzliste lots", batchedHolzlisteLotsStatement(listType, lists)},
        {"batched lot logs", batchedLotLogsStatement(listType, lists)},
        {"batched average piece volume", batchedAveragePieceVolumeStatement(lists)},
        {"batched lot billing", batchedLotBillingStatement(listType, lists)},
        {"batched A3 invoices", batchedA3InvoicesStatement({"k1", "K3"})},
        {"batched A2 invoices", batchedA2InvoicesStatement({"K2 "})},
        {"batched log count", batchedLogCountStatement(lists)},
        {"batched lot count", batchedLotCountStatement(listType, lists)},
        {"batched usage by location", batchedNutzungsnachweisWOStatement(listType, lists)},
        {"batched usage by use type", batchedNutzungsnachweisNAStatement(lists)},
    };
    // The batched entries are copied behind the single ones; the order in the catalogue is the
    // order in which they are read later.
    entries.insert(entries.end(), batched.begin(), batched.end());
    addListQueries(entries);
    // 19 single entries, 12 batched ones and 32 list queries make 63 in all.
    return entries;
}

} // namespace kl::test
