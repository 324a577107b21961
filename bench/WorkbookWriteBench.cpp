#include "BenchCells.h"

#include "outside/workbook/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

// Builds and writes the benchmark sheet; prints wall time and peak memory.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kl-bench.xlsx");
    QElapsedTimer timer;
    timer.start();
    auto workbook = kl::Workbook::createEmpty({QStringLiteral("Bench")});
    kl::Worksheet& sheet = workbook->activeSheet();
    sheet.setFontBold(kl::CellRange::rows(1, 1), true);
    for (int c = 1; c <= kBenchColumns; ++c)
        sheet.setValue(1, c, QStringLiteral("Spalte %1").arg(c));
    sheet.setFontBold(kl::CellRange{1, 1, 1, kBenchColumns}, true);
    for (int r = 2; r <= kBenchRows; ++r) {
        for (int c = 1; c <= kBenchColumns; ++c) {
            if (benchIsText(c))
                sheet.setValue(r, c, QStringLiteral("Los %1").arg(benchTextNumber(r, c)));
            else
                sheet.setValue(r, c, benchNumber(r, c));
        }
    }
    sheet.setNumberFormat(kl::CellRange{2, 8, kBenchRows, 8}, QStringLiteral("0.000"));
    sheet.setNumberFormat(kl::CellRange{2, 10, kBenchRows, 10}, QStringLiteral("0.00"));
    const qint64 built = timer.elapsed();
    workbook->save(path);
    const qint64 total = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("engine: %d cells, build %.3f s, save %.3f s, total %.3f s, peak %.1f MB\n",
                kBenchRows * kBenchColumns, built / 1000.0, (total - built) / 1000.0,
                total / 1000.0, usage.ru_maxrss / 1024.0);
    return 0;
}
