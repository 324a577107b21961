// The report benchmark: all three sheets for every "Holzliste" list of a
// database, once with each statement source, each run in a process of its
// own so that each peak memory is its own. The usage proofs are measured
// alone as well.
//
//   bench_report DATABASE OUTDIR [ROUNDS]
//                                     runs the four measurements ROUNDS times
//                                     (3 unless given), prints their medians
//                                     and whether the targets are met
//   bench_report --one SOURCE SHEETS DATABASE OUT.xlsx
//                                     one measurement (SOURCE exact|batched,
//                                     SHEETS all|usage), one line of figures

#include "outside/database/Database.h"
#include "outside/workbook/Workbook.h"
#include "reports/ReportRun.h"
#include "reports/TemplateLister.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <map>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace kl;

const QString kListType = QStringLiteral("Holzliste");

QStringList listsOfType(Database& database)
{
    SqlStatement statement;
    statement
        .line("select distinct logs.liste as liste from logs inner join listenart on "
              "listenart.listenart = logs.listenart and listenart.text = ? order by logs.liste")
        .bind(kListType);
    QStringList lists;
    for (RowSet rows = database.execute(statement); !rows.eof(); rows.moveNext())
        lists << rows.field(QStringLiteral("liste")).toString();
    return lists;
}

int measureOne(const QString& source, const QString& sheets, const QString& databasePath,
               const QString& output)
{
    QElapsedTimer timer;
    timer.start();
    auto database = Database::open(QStringLiteral("Provider=SQLite;Data Source=") + databasePath);
    ReportSelection selection;
    selection.listType = kListType;
    selection.listNumbers = listsOfType(*database);
    selection.kontrollliste = sheets == QStringLiteral("all");
    selection.nutzungsnachweisWO = true;
    selection.nutzungsnachweisNA = true;
    selection.statements =
        source == QStringLiteral("exact") ? StatementSource::Exact : StatementSource::Batched;
    auto workbook = Workbook::fromTemplate(shippedTemplatePath());
    const long long before = database->executedStatements();
    const double workBefore = database->statementWorkMilliseconds();
    const double waitBefore = database->readAheadWaitMilliseconds();
    const qint64 started = timer.elapsed();
    runReports(*database, *workbook, selection, QDate::currentDate(), [](const QString&) {});
    const qint64 filled = timer.elapsed();
    workbook->save(output);
    const qint64 total = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lists=%lld statements=%lld fill=%.3f database=%.3f wait=%.3f save=%.3f "
                "wall=%.3f peak=%.1f\n",
                static_cast<long long>(selection.listNumbers.size()),
                database->executedStatements() - before, (filled - started) / 1000.0,
                (database->statementWorkMilliseconds() - workBefore) / 1000.0,
                (database->readAheadWaitMilliseconds() - waitBefore) / 1000.0,
                (total - filled) / 1000.0, total / 1000.0, usage.ru_maxrss / 1024.0);
    return 0;
}

using Figures = std::map<QString, double>;

Figures runChild(const QString& source, const QString& sheets, const QString& databasePath,
                 const QString& outDir)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--one"), source, sheets, databasePath,
                 QDir(outDir).filePath(sheets + u'-' + source + QStringLiteral(".xlsx"))});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        throw std::runtime_error("measurement failed: " + source.toStdString());
    Figures figures;
    const QString line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    for (const QString& pair : line.split(u' '))
        figures[pair.section(u'=', 0, 0)] = pair.section(u'=', 1).toDouble();
    return figures;
}

// Each figure's median over the rounds: the machine is shared, one slow
// round says little.
Figures medianOf(const std::vector<Figures>& rounds)
{
    Figures median;
    for (const auto& [name, value] : rounds.front()) {
        std::vector<double> values;
        for (const Figures& round : rounds)
            values.push_back(round.at(name));
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        median[name] =
            values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
    return median;
}

void printRow(const char* label, const Figures& f)
{
    // The fill is the statements (their rows fetched) and the rest: the
    // sources sorting the rows to their lots, and the cells.
    // The database's work is summed over every connection; of it the run
    // waited only for what the connections beside it had not read yet.
    std::printf("  %-8s wall %8.3f s (fill %8.3f s: database work %8.3f s, waited %6.3f s; "
                "save %6.3f s)  peak %7.1f MB  statements %7.0f\n",
                label, f.at("wall"), f.at("fill"), f.at("database"), f.at("wait"), f.at("save"),
                f.at("peak"), f.at("statements"));
}

void printTarget(const char* what, double value, const char* unit, bool met)
{
    std::printf("  target %-44s %10.2f %-6s %s\n", what, value, unit, met ? "met" : "NOT MET");
}

int measureAll(const QString& databasePath, const QString& outDir, int rounds)
{
    QDir().mkpath(outDir);
    for (const QString& sheets : {QStringLiteral("all"), QStringLiteral("usage")}) {
        std::vector<Figures> exactRounds;
        std::vector<Figures> batchedRounds;
        for (int round = 0; round < rounds; ++round) {
            exactRounds.push_back(runChild(QStringLiteral("exact"), sheets, databasePath, outDir));
            batchedRounds.push_back(
                runChild(QStringLiteral("batched"), sheets, databasePath, outDir));
        }
        const Figures exact = medianOf(exactRounds);
        const Figures batched = medianOf(batchedRounds);
        const bool whole = sheets == QStringLiteral("all");
        std::printf("%s, %.0f lists of \"%s\", median of %d rounds:\n",
                    whole ? "All three sheets" : "Usage proofs alone (WO and NA)",
                    batched.at("lists"), kListType.toUtf8().constData(), rounds);
        printRow("exact", exact);
        printRow("batched", batched);
        const double ratio = exact.at("wall") / batched.at("wall");
        const double per500 = batched.at("statements") * 500.0 / batched.at("lists");
        std::printf("  batched is %.1f times faster (wall), %.1f times faster (fill); "
                    "%.1f statements per 500 lists\n",
                    ratio, exact.at("fill") / batched.at("fill"), per500);
        if (!whole)
            continue;
        printTarget("batched at least 20 times faster than exact", ratio, "times", ratio >= 20);
        printTarget("batched report at most 3 s wall", batched.at("wall"), "s",
                    batched.at("wall") <= 3);
        printTarget("batched report at most 300 MB peak", batched.at("peak"), "MB",
                    batched.at("peak") <= 300);
        printTarget("at most 60 statements per 500 lists", per500, "", per500 <= 60);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    try {
        if (args.size() == 6 && args.at(1) == QStringLiteral("--one"))
            return measureOne(args.at(2), args.at(3), args.at(4), args.at(5));
        if (args.size() == 3 || args.size() == 4) {
            const int rounds = args.size() == 4 ? args.at(3).toInt() : 3;
            if (rounds > 0)
                return measureAll(args.at(1), args.at(2), rounds);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_report: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_report DATABASE OUTDIR [ROUNDS]\n");
    return 2;
}
