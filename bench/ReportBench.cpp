// The report benchmark: all three sheets for every "Holzliste" list of a
// database, once with each statement source, each run in a process of its
// own so that each peak memory is its own. The usage proofs are measured
// alone as well.
//
//   bench_report DATABASE OUTDIR      runs the four measurements, prints them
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
#include <cstdio>
#include <map>
#include <sys/resource.h>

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
    const qint64 started = timer.elapsed();
    runReports(*database, *workbook, selection, QDate::currentDate(), [](const QString&) {});
    const qint64 filled = timer.elapsed();
    workbook->save(output);
    const qint64 total = timer.elapsed();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("lists=%lld statements=%lld fill=%.3f save=%.3f wall=%.3f peak=%.1f\n",
                static_cast<long long>(selection.listNumbers.size()),
                database->executedStatements() - before, (filled - started) / 1000.0,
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

void printRow(const char* label, const Figures& f)
{
    std::printf("  %-8s wall %8.3f s (fill %8.3f s, save %6.3f s)  peak %7.1f MB  "
                "statements %7.0f\n",
                label, f.at("wall"), f.at("fill"), f.at("save"), f.at("peak"), f.at("statements"));
}

int measureAll(const QString& databasePath, const QString& outDir)
{
    QDir().mkpath(outDir);
    for (const QString& sheets : {QStringLiteral("all"), QStringLiteral("usage")}) {
        const Figures exact = runChild(QStringLiteral("exact"), sheets, databasePath, outDir);
        const Figures batched = runChild(QStringLiteral("batched"), sheets, databasePath, outDir);
        std::printf("%s, %.0f lists of \"%s\":\n",
                    sheets == QStringLiteral("all") ? "All three sheets"
                                                    : "Usage proofs alone (WO and NA)",
                    batched.at("lists"), kListType.toUtf8().constData());
        printRow("exact", exact);
        printRow("batched", batched);
        std::printf("  batched is %.1f times faster (wall), %.1f times faster (fill); "
                    "%.1f statements per 500 lists\n",
                    exact.at("wall") / batched.at("wall"), exact.at("fill") / batched.at("fill"),
                    batched.at("statements") * 500.0 / batched.at("lists"));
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
        if (args.size() == 3)
            return measureAll(args.at(1), args.at(2));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_report: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_report DATABASE OUTDIR\n");
    return 2;
}
