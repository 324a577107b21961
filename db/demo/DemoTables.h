/*
 * Keeps the state that the steps filling the demo database have in common: one random generator, a
 * copy of the options, id and party lists, and running row numbers that start at 1. The rows go
 * into a SqliteFile held by reference, so that file must outlive this object.
 */
#pragma once

#include "DemoDatabase.h"
#include "Random.h"
#include "SqliteFile.h"

#include <optional>
#include <string>
#include <vector>

namespace kl::demo {

// The rows of the demo database, table by table.
class DemoTables {
public:
    DemoTables(SqliteFile& file, const DemoOptions& options);
    void write();

private:
    struct ListType {
        int id;
        std::string text;
        std::optional<int> disable;
        std::vector<int> dsartCycle;
        std::vector<std::string> species;
        int fewestLots;
        int mostLots;
    };
    struct Party {
        std::string name;
        std::string customer;
    };

    void writeListTypes();
    void writePeople();
    void writeYears();
    void writeLocations();
    void writeUseTypes();
    void writeAdvanceInvoices();
    void writeLists();
    void writeList(int serial, const ListType& type, int year, int number, const QDate& date);

    SqliteFile& m_file;
    DemoOptions m_options;
    Random m_random;
    int m_budgetYear;
    std::vector<ListType> m_types;
    std::vector<int> m_clients;
    std::vector<int> m_buyers;
    std::vector<Party> m_a3Parties;
    std::vector<Party> m_a2Parties;
    std::vector<int> m_locations;
    std::int64_t m_nextLog = 1;
    std::int64_t m_nextRech = 1;
    std::int64_t m_nextArea = 1;

    // Each Insert prepares its statement when it is constructed, so the tables it names must
    // already exist by then, or the constructor throws.
    SqliteFile::Insert m_logs;
    SqliteFile::Insert m_logsRech;
    SqliteFile::Insert m_areas;
    SqliteFile::Insert m_heads;
};

} // namespace kl::demo
