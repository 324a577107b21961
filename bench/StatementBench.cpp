// Times each batched statement of one chunk of lists on one connection, with
// the plan SQLite chose, so that a slow statement and the index it lacks are
// seen one by one.
//
//   bench_statements DATABASE [LISTS [PLAN [NAMES]]]
//                        the first LISTS (250 unless given) "Holzliste" lists;
//                        PLAN=plan also prints each statement's query plan,
//                        PLAN=sql its SQLite text;
//                        NAMES, separated by commas, runs only those (a
//                        statement that reads a table once per row of
//                        another, for want of an index, may take hours)

#include "database/Database.h"
#include "reports/KontrolllisteBatchedStatements.h"
#include "reports/KontrolllisteLotSums.h"
#include "reports/NutzungsnachweisBatchedStatements.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace {

using namespace kl;

// The CPU time of this thread, which runs the statements: on a busy machine
// steadier than the wall time.
double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

QString plan(Database& database, const SqlStatement& statement)
{
    SqlStatement explain;
    explain.line("explain query plan " + statement.text(SqlDialect::Sqlite));
    for (const QVariant& value : statement.values(SqlDialect::Sqlite))
        explain.bind(value);
    QStringList steps;
    for (RowSet rows = database.execute(explain); !rows.eof(); rows.moveNext())
        steps << QStringLiteral("    ") + rows.field(QStringLiteral("detail")).toString();
    return steps.join(u'\n');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_statements DATABASE [LISTS [plan]]\n");
        return 2;
    }
    try {
        auto database = Database::open(QStringLiteral("Provider=SQLite;Data Source=") + args.at(1));
        const int count = args.size() > 2 ? args.at(2).toInt() : 250;
        const bool withPlan = args.size() > 3 && args.at(3) == QStringLiteral("plan");
        const QStringList only = args.size() > 4 ? args.at(4).split(u',') : QStringList();
        const QString type = QStringLiteral("Holzliste");
        SqlStatement listQuery;
        listQuery
            .line("select distinct logs.liste as liste from logs inner join listenart on "
                  "listenart.listenart = logs.listenart and listenart.text = ? order by "
                  "logs.liste")
            .bind(type);
        QStringList lists;
        for (RowSet rows = database->execute(listQuery); !rows.eof() && lists.size() < count;
             rows.moveNext())
            lists << rows.field(QStringLiteral("liste")).toString();
        const struct {
            const char* name;
            SqlStatement statement;
        } cases[] = {
            {"log count", batchedLogCountStatement(lists)},
            {"Holzliste lots", batchedHolzlisteLotsStatement(type, lists)},
            {"lot logs", batchedLotLogsStatement(type, lists)},
            {"lot logs with volumes",
             batchedLotLogsStatement(type, lists, LotLogColumns::CodesAndVolumes)},
            {"lot billing", batchedLotBillingStatement(type, lists)},
            {"usage by location", batchedNutzungsnachweisWOStatement(type, lists)},
            {"usage by use type", batchedNutzungsnachweisNAStatement(lists)},
            {"usage rows by location", batchedNutzungsnachweisWODetailStatement(type, lists)},
            {"usage rows by use type", batchedNutzungsnachweisNADetailStatement(lists)},
            {"usage rows of both", batchedUsageProofsDetailStatement(lists)},
        };
        double total = 0;
        for (const auto& c : cases) {
            if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.name)))
                continue;
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = threadCpuMilliseconds();
            RowSet set = database->execute(c.statement);
            const long long rows = static_cast<long long>(set.rowCount());
            const double cpu = threadCpuMilliseconds() - cpuBefore;
            total += cpu;
            std::printf("%-20s %9.1f ms CPU %9.1f ms wall %8lld rows\n", c.name, cpu,
                        timer.nsecsElapsed() / 1e6, rows);
            if (args.size() > 3 && args.at(3) == QStringLiteral("sql"))
                std::printf("%s\n", c.statement.text(SqlDialect::Sqlite).toUtf8().constData());
            if (withPlan)
                std::printf("%s\n", plan(*database, c.statement).toUtf8().constData());
            // What the lots statement's rows cost where they are made from
            // these.
            if (std::string_view(c.name) == "lot logs with volumes") {
                const double grouping = threadCpuMilliseconds();
                const std::optional<RowSet> lots = lotsFromLogs(set, true);
                const double took = threadCpuMilliseconds() - grouping;
                total += took;
                std::printf("%-20s %9.1f ms CPU %8lld lots%s\n", "lots from lot logs", took,
                            lots ? static_cast<long long>(lots->rowCount()) : 0LL,
                            lots ? "" : " (left to the statement)");
            }
        }
        std::printf("%-20s %9.1f ms CPU for %lld lists\n", "all", total,
                    static_cast<long long>(lists.size()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_statements: %s\n", error.what());
        return 1;
    }
    return 0;
}
