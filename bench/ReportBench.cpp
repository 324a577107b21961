// The report benchmark: all three sheets for every "Holzliste" list of a
// database, with each statement source, each run in a process of its own so
// that each peak memory and CPU time is its own; the batched source also
// pinned to two cores.
//
//   bench_report DATABASE OUTDIR [ROUNDS]
//                                     the exact source once, the batched
//                                     source ROUNDS times (3 unless given) on
//                                     all cores and on two; prints the
//                                     batched medians and whether the
//                                     targets are met
//   bench_report --one SOURCE SHEETS DATABASE OUT.xlsx
//                                     one measurement (SOURCE exact|batched,
//                                     SHEETS all|usage), one line of figures

#include "database/Database.h"
#include "reports/ReportRun.h"
#include "templates/TemplateLister.h"
#include "workbook/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <ctime>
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

// The template the build packed, one folder above the benchmarks.
QString benchTemplatePath()
{
    const QString built = QDir(QCoreApplication::applicationDirPath())
                              .filePath(QStringLiteral("../Kontrollliste.xltx"));
    return QFileInfo::exists(built) ? built : shippedTemplatePath();
}

// CPU time of the calling thread: the main thread's own part of the fill.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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
    auto workbook = Workbook::fromTemplate(benchTemplatePath());
    const long long before = database->executedStatements();
    const double workBefore = database->statementWorkMilliseconds();
    const double waitBefore = database->readAheadWaitMilliseconds();
    const qint64 started = timer.elapsed();
    const double mainBefore = threadCpuSeconds();
    runReports(*database, *workbook, selection, QDate::currentDate(), [](const QString&) {});
    const double mainFill = threadCpuSeconds() - mainBefore;
    const qint64 filled = timer.elapsed();
    workbook->save(output);
    const qint64 total = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    std::printf("lists=%lld statements=%lld fill=%.3f main=%.3f database=%.3f wait=%.3f "
                "save=%.3f wall=%.3f cpu=%.3f peak=%.1f\n",
                static_cast<long long>(selection.listNumbers.size()),
                database->executedStatements() - before, (filled - started) / 1000.0, mainFill,
                (database->statementWorkMilliseconds() - workBefore) / 1000.0,
                (database->readAheadWaitMilliseconds() - waitBefore) / 1000.0,
                (total - filled) / 1000.0, total / 1000.0,
                seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss / 1024.0);
    return 0;
}

using Figures = std::map<QString, double>;

// cores: 0 for all of the machine's, else the first that many (taskset).
Figures runChild(const QString& source, const QString& sheets, const QString& databasePath,
                 const QString& outDir, int cores = 0)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{QStringLiteral("--one"), source, sheets, databasePath,
                          QDir(outDir).filePath(sheets + u'-' + source + QStringLiteral(".xlsx"))};
    QString program = QCoreApplication::applicationFilePath();
    if (cores > 0) {
        arguments.prepend(program);
        arguments.prepend(QStringLiteral("0-%1").arg(cores - 1));
        arguments.prepend(QStringLiteral("-c"));
        program = QStringLiteral("taskset");
    }
    child.start(program, arguments);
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
    // sources sorting the rows to their lots, and the cells. The database's
    // work is summed over every connection, with the grouping of rows done
    // where they were read; of it the run waited only for what the
    // connections beside it had not read yet. The main thread's own
    // processor time in the fill is apart.
    std::printf("  %-16s wall %7.3f s  cpu %7.3f s  (fill %7.3f s: main thread %6.3f s, database "
                "work %7.3f s, waited %6.3f s; save %6.3f s)  peak %6.1f MB  statements %5.0f\n",
                label, f.at("wall"), f.at("cpu"), f.at("fill"), f.at("main"), f.at("database"),
                f.at("wait"), f.at("save"), f.at("peak"), f.at("statements"));
}

void printTarget(const char* what, double value, const char* unit, bool met)
{
    std::printf("  target %-48s %9.2f %-5s %s\n", what, value, unit, met ? "met" : "NOT MET");
}

int measureAll(const QString& databasePath, const QString& outDir, int rounds)
{
    QDir().mkpath(outDir);
    const QString all = QStringLiteral("all");
    const Figures exact = runChild(QStringLiteral("exact"), all, databasePath, outDir);
    std::vector<Figures> allCores;
    std::vector<Figures> twoCores;
    for (int round = 0; round < rounds; ++round) {
        allCores.push_back(runChild(QStringLiteral("batched"), all, databasePath, outDir));
        twoCores.push_back(runChild(QStringLiteral("batched"), all, databasePath, outDir, 2));
    }
    const Figures batched = medianOf(allCores);
    const Figures pinned = medianOf(twoCores);
    std::printf("All three sheets, %.0f lists of \"%s\"; exact once, batched median of %d "
                "rounds:\n",
                batched.at("lists"), kListType.toUtf8().constData(), rounds);
    printRow("exact", exact);
    printRow("batched", batched);
    printRow("batched, 2 cores", pinned);
    const double ratio = exact.at("wall") / batched.at("wall");
    const double per500 = batched.at("statements") * 500.0 / batched.at("lists");
    printTarget("batched at least 20 times faster than exact", ratio, "times", ratio >= 20);
    printTarget("batched at most 3 s wall", batched.at("wall"), "s", batched.at("wall") <= 3);
    printTarget("batched at most 8 s CPU (user + system)", batched.at("cpu"), "s",
                batched.at("cpu") <= 8);
    printTarget("batched on 2 cores at most 6 s wall", pinned.at("wall"), "s",
                pinned.at("wall") <= 6);
    const double peak = std::max(batched.at("peak"), pinned.at("peak"));
    printTarget("batched at most 300 MB peak", peak, "MB", peak <= 300);
    printTarget("at most 60 SELECT statements per 500 lists", per500, "", per500 <= 60);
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
