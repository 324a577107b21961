#pragma once

#include "DemoReferences.h"

namespace kl::demo {

// The timber lists: their log rows, billing rows, areas and list heads,
// spread over the budget year of today and the three before it.
class DemoLists {
public:
    DemoLists(SqliteFile& file, const DemoOptions& options, Random& random,
              const DemoReferences& refs);
    void write();

private:
    void writeList(int serial, const ListType& type, int year, int number, const QDate& date);

    DemoOptions m_options;
    Random& m_random;
    const DemoReferences& m_refs;
    std::int64_t m_nextLog = 1;
    std::int64_t m_nextRech = 1;
    std::int64_t m_nextArea = 1;

    SqliteFile::Insert m_logs;
    SqliteFile::Insert m_logsRech;
    SqliteFile::Insert m_areas;
    SqliteFile::Insert m_heads;
};

} // namespace kl::demo
