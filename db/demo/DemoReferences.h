#pragma once

#include "DemoDatabase.h"
#include "Random.h"
#include "SqliteFile.h"

#include <optional>
#include <string>
#include <vector>

namespace kl::demo {

// A list type with what its lists hold: the measuring codes of their lots in
// turn, the tree species, and how many lots a list has.
struct ListType {
    int id;
    std::string text;
    std::optional<int> disable;
    std::vector<int> dsartCycle;
    std::vector<std::string> species;
    int fewestLots;
    int mostLots;
};

// An owner party of the billing rows (A3 or A2) with its customer number.
struct Party {
    std::string name;
    std::string customer;
};

// What the lists refer to.
struct DemoReferences {
    int budgetYear = 0;
    std::vector<ListType> types;
    std::vector<std::int64_t> clients;
    std::vector<std::int64_t> buyers;
    std::vector<Party> a3Parties;
    std::vector<Party> a2Parties;
    std::vector<std::int64_t> locations;
    // Two locations alike but for the district: null in one, empty in the
    // other. A location line shows both alike; they are not drawn at random.
    std::int64_t nullDistrict = 0;
    std::int64_t emptyDistrict = 0;
};

// The use type codes of nutzungsart.
const std::vector<std::string>& useTypeCodes();

// Writes list types, people, budget years, forest locations, use types and
// advance invoices.
DemoReferences writeReferenceTables(SqliteFile& file, const DemoOptions& options, Random& random);

} // namespace kl::demo
