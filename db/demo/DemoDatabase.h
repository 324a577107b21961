#pragma once

#include <QDate>
#include <cstdint>
#include <string>

namespace kl::demo {

// What to generate. Without sizes: the demo, a handful of lists per list type
// and budget year with every case the reports know. With sizes: lists x lots
// x log rows of the same kind, for benchmarks.
struct DemoOptions {
    static constexpr std::uint64_t kDemoSeed = 0x4B4C2D44454D4Full;

    QDate today = QDate::currentDate();
    // Another seed gives other random data of the same kinds.
    std::uint64_t seed = kDemoSeed;
    int lists = 0;
    int lotsPerList = 0;
    int logsPerLot = 0;
    // With sizes: every list of the first list type ("Holzliste"), as an
    // office's own export of one kind of list would be.
    bool oneListType = false;
    // The schema's indexes, or only the few that any database of this kind
    // has (see kMinimalIndexesSql), and then no planner statistics either.
    enum class Indexes { Full, Minimal };
    Indexes indexes = Indexes::Full;

    bool sized() const { return lists > 0; }
};

// The budget year of a day: the calendar year three calendar months later.
int budgetYearOf(const QDate& day);

// Writes a new SQLite file at path with the schema and the generated data.
// The same options give the same file. Throws std::runtime_error.
void writeDemoDatabase(const std::string& path, const DemoOptions& options);

// Lists per list type and budget year, and the totals, as a text table.
std::string demoSummary(const std::string& path);

} // namespace kl::demo
