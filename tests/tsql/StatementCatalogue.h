#pragma once

#include "database/SqlStatement.h"

#include <QString>
#include <vector>

namespace kl::test {

// One statement of the program under a name, built with sample values that
// find rows in tests/tsql/fixture.sql.
struct CatalogueEntry {
    QString name;
    SqlStatement statement;
};

// Every statement the program can send, each variant of the list query
// included. A new statement gets its line here.
std::vector<CatalogueEntry> statementCatalogue();

} // namespace kl::test
