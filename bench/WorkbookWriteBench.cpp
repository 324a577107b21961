/*
 * Measures how long kl::Workbook takes to build and save a sheet of 50,000 rows and 20 columns,
 * and prints build, save and total time, processor time and peak memory on one line. Writing and
 * checking take their values from the same cell functions, so nothing written has to be kept for
 * the comparison. The figures are taken before the optional read back, which therefore adds
 * nothing to them. With the check, a difference or an exception while reading makes the exit code
 * 1.
 */
#include "BenchCells.h"

#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <cstring>
#include <exception>
#include <sys/resource.h>

namespace {

// Reads the written file back with the engine's own reader and compares
// every cell with what was written; the first difference is told.
bool readsBackAsWritten(const QString& path)
{
    const auto workbook = kl::Workbook::fromTemplate(path);
    const kl::Worksheet& sheet = workbook->activeSheet();
    for (int r = 1; r <= kBenchRows; ++r) {
        for (int c = 1; c <= kBenchColumns; ++c) {
            // Row 1 holds the headings, so computed values start in row 2: column 1 there is "Los
            // 15" from (2 * 7 + 1) % 1000, column 2 is 2 * 0.5 + 2 * 1.25 = 3.5.
            const QVariant expected =
                r == 1           ? QVariant(QStringLiteral("Spalte %1").arg(c))
                : benchIsText(c) ? QVariant(QStringLiteral("Los %1").arg(benchTextNumber(r, c)))
                                 : QVariant(benchNumber(r, c));
            const QVariant read = sheet.value(r, c);
            // Exact equality of doubles works because the written numbers are small multiples of
            // 0.25, which a double holds without rounding. canConvert keeps an empty cell from
            // being read as 0.
            const bool same =
                expected.typeId() == QMetaType::Double
                    ? read.canConvert<double>() && read.toDouble() == expected.toDouble()
                    : read.toString() == expected.toString();
            if (!same) {
                std::printf("read back: row %d column %d holds \"%s\", written \"%s\"\n", r, c,
                            qPrintable(read.toString()), qPrintable(expected.toString()));
                return false;
            }
        }
    }
    // One cell is sampled per format: the first data row of column 8 and the last row of column
    // 10.
    if (sheet.numberFormat(2, 8) != QStringLiteral("0.000") ||
        sheet.numberFormat(kBenchRows, 10) != QStringLiteral("0.00")) {
        std::printf("read back: the number formats are lost\n");
        return false;
    }
    std::printf("read back: %d cells as written\n", kBenchRows * kBenchColumns);
    return true;
}

} // namespace

// Builds and writes the benchmark sheet; prints wall time, processor time of
// all threads and peak memory. With --check it then reads the file back,
// after the figures are taken.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString path =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("kl-bench.xlsx");
    const bool check = argc > 2 && std::strcmp(argv[2], "--check") == 0;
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
    // The ranges begin at row 2 to leave out the headings; columns 8 and 10 hold numbers, since
    // neither leaves 1 when divided by 5.
    sheet.setNumberFormat(kl::CellRange{2, 8, kBenchRows, 8}, QStringLiteral("0.000"));
    sheet.setNumberFormat(kl::CellRange{2, 10, kBenchRows, 10}, QStringLiteral("0.00"));
    const qint64 built = timer.elapsed();
    workbook->save(path);
    const qint64 total = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("engine: %d cells, build %.3f s, save %.3f s, total %.3f s, cpu %.3f s, "
                "peak %.1f MB\n",
                kBenchRows * kBenchColumns, built / 1000.0, (total - built) / 1000.0,
                total / 1000.0, cpu, usage.ru_maxrss / 1024.0);
    if (!check)
        return 0;
    // The built workbook goes first, so that the read back does not hold a second million cells
    // beside it; sheet belongs to it and must not be used from here on.
    workbook.reset();
    std::fflush(stdout);
    try {
        return readsBackAsWritten(path) ? 0 : 1;
    } catch (const std::exception& e) {
        std::printf("read back: %s\n", e.what());
        return 1;
    }
}
