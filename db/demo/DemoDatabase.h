#pragma once

#include <QDate>
#include <string>

namespace kl::demo {

// What to generate. Without sizes: the demo, a handful of lists per list type
// and budget year with every case the reports know. With sizes: lists x lots
// x log rows of the same kind, for benchmarks.
struct DemoOptions {
    QDate today = QDate::currentDate();
    int lists = 0;
    int lotsPerList = 0;
    int logsPerLot = 0;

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
