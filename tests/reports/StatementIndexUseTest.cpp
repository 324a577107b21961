// On a large database the statements that read logs by list find them, and
// the areas beside them, through an index: texts compared as SQL Server
// compares them must not turn a lookup into a read of the whole table.
#include "database/Database.h"
#include "reports/KontrolllisteBatchedStatements.h"
#include "reports/KontrolllisteStatements.h"
#include "reports/NutzungsnachweisBatchedStatements.h"
#include "reports/NutzungsnachweisStatements.h"
#include "selection/ListQuery.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

// Returns SQLite's plan for a statement, one step on each line, such as "SEARCH logs USING INDEX
// ...". The statement itself is not run, only planned. How the steps nest is lost; their order is
// kept.
QString plan(Database& database, const SqlStatement& statement)
{
    SqlStatement explain;
    // Text and values must be asked for the same dialect, or the question marks and the bound
    // values might not fit together.
    explain.line("explain query plan " + statement.text(SqlDialect::Sqlite));
    for (const QVariant& value : statement.values(SqlDialect::Sqlite))
        explain.bind(value);
    QStringList steps;
    for (RowSet rows = database.execute(explain); !rows.eof(); rows.moveNext())
        steps << rows.field(QStringLiteral("detail")).toString();
    return steps.join(u'\n');
}

TEST(StatementIndexUse, LogsAndAreasAreFoundThroughAnIndex)
{
    const QString generator = QStringLiteral(KL_BINARY_DIR "/kl-demo-db");
    // Without the generator there is no database to plan against, so the test is skipped and not
    // failed.
    if (!QFile::exists(generator))
        GTEST_SKIP() << "kl-demo-db is not built in " KL_BINARY_DIR;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.sqlite"));
    // QProcess::execute gives a negative number if the program cannot start or crashes, so
    // comparing with 0 covers those cases too.
    ASSERT_EQ(
        QProcess::execute(generator, {path, QStringLiteral("--today"), QStringLiteral("2026-12-22"),
                                      QStringLiteral("--lists"), QStringLiteral("400"),
                                      QStringLiteral("--lots"), QStringLiteral("20"),
                                      QStringLiteral("--logs"), QStringLiteral("5")}),
        0);
    const auto database = Database::open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    const QString type = QStringLiteral("Holzliste");
    // The second number ends in a space on purpose. SQL Server ignores trailing spaces when it
    // compares texts, and a statement that allows for this must still reach the rows through an
    // index.
    const QStringList lists{QStringLiteral("2024-0001"), QStringLiteral("2025-0002 ")};
    const LotFilter lot{type, QStringLiteral("2024-0001"), QStringLiteral("1"), 1};
    // readsAreas marks the statements whose plan must also show naturalvollzug being searched by
    // index; for the others that table is not checked. A new statement that reads logs by list
    // belongs in this table.
    const struct {
        const char* name;
        SqlStatement statement;
        bool readsAreas;
    } cases[] = {
        {"client ids", clientIdsStatement(type, lot.listNumber), false},
        {"lots", lotsStatement(type, lot.listNumber), false},
        {"location", locationStatement(lot), false},
        {"ha", haStatement(lot), false},
        {"buyers", buyersStatement(lot), false},
        {"owners", ownersStatement(lot), false},
        {"lots, batched", batchedLotsStatement(type, lists), false},
        {"Holzliste lots, batched", batchedHolzlisteLotsStatement(type, lists), false},
        {"lot logs, batched", batchedLotLogsStatement(type, lists), false},
        {"lot logs with volumes, batched",
         batchedLotLogsStatement(type, lists, LotLogColumns::CodesAndVolumes), false},
        {"average, batched", batchedAveragePieceVolumeStatement(lists), false},
        {"lot billing, batched", batchedLotBillingStatement(type, lists), false},
        {"usage by location", nutzungsnachweisWOStatement(type, lists), true},
        {"usage by use type", nutzungsnachweisNAStatement(lists), true},
        {"usage by location, batched", batchedNutzungsnachweisWOStatement(type, lists), true},
        {"usage by use type, batched", batchedNutzungsnachweisNAStatement(lists), true},
        {"usage rows by location", batchedNutzungsnachweisWODetailStatement(type, lists), true},
        {"usage rows by use type", batchedNutzungsnachweisNADetailStatement(lists), true},
    };
    // logs under its name or as l; "SCAN l" alone would also match "SCAN listenart".
    const QRegularExpression logsByIndex(
        QStringLiteral("SEARCH (logs|l) USING (COVERING )?INDEX logs_by_(list|type)"));
    // The name must be followed by a line end, the end of the text or a space. The space also
    // catches "SCAN logs USING COVERING INDEX ...": walking through a whole index is still a read
    // of every row.
    const QRegularExpression logsRead(QStringLiteral("SCAN (logs|l)(\\n|$| )"));
    for (const auto& c : cases) {
        const QString text = plan(*database, c.statement);
        // Both checks are needed. A statement can read logs more than once, and one step that
        // searches would hide another that scans if only the first check were made.
        EXPECT_TRUE(text.contains(logsByIndex)) << c.name << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(logsRead)) << c.name << "\n" << text.toStdString();
        if (c.readsAreas) {
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral(
                "SEARCH naturalvollzug USING INDEX naturalvollzug_by_(list|location)"))))
                << c.name << "\n"
                << text.toStdString();
        }
    }

    // Only the type is given and the other filters are left empty, so the type alone has to lead
    // to an index on listenkopf. Which index it is does not matter here.
    const QString lists0 = plan(*database, listStatement({type, "", "", "", "", 0}));
    EXPECT_TRUE(lists0.contains(QStringLiteral("SEARCH listenkopf USING INDEX")))
        << lists0.toStdString();
}

// The lots are summed from the lot logs in the order those come: only where
// SQLite reads the logs as it does for the lots statement, on either set of
// indexes, read alone or with their billing rows.
TEST(StatementIndexUse, LotLogsReadTheLogsAsTheLotsStatement)
{
    const QString generator = QStringLiteral(KL_BINARY_DIR "/kl-demo-db");
    if (!QFile::exists(generator))
        GTEST_SKIP() << "kl-demo-db is not built in " KL_BINARY_DIR;
    QTemporaryDir dir;
    const QString type = QStringLiteral("Holzliste");
    const QStringList lists{QStringLiteral("2024-0001"), QStringLiteral("2025-0002 ")};
    // The steps over logs and the list types, the ones that set the order.
    const QRegularExpression ordering(QStringLiteral("^(SCAN|SEARCH) (logs|listenart)\\b"));
    // Reduces a plan to its steps over logs and listenart, in the order SQLite takes them, and
    // drops the rest, such as steps over billing rows. Only the table's own name is matched: a
    // statement that read logs under an alias would lose those steps here. The result is a
    // std::string so that a failed comparison prints readable text.
    const auto logSteps = [&](const QString& plan) {
        QStringList steps;
        // Steps are trimmed because the pattern is anchored at the start of the line.
        for (const QString& step : plan.split(u'\n')) {
            if (ordering.match(step.trimmed()).hasMatch())
                steps << step.trimmed();
        }
        return steps.join(u'\n').toStdString();
    };
    // The two sets can lead SQLite to different plans, so the statements are compared with each
    // other within one set, never across the two.
    for (const char* indexes : {"full", "minimal"}) {
        SCOPED_TRACE(indexes);
        // Each set gets a database file of its own in the same folder.
        const QString path = dir.filePath(QString::fromLatin1(indexes) + QStringLiteral(".sqlite"));
        ASSERT_EQ(QProcess::execute(generator,
                                    {path, QStringLiteral("--lists"), QStringLiteral("40"),
                                     QStringLiteral("--lots"), QStringLiteral("5"),
                                     QStringLiteral("--logs"), QStringLiteral("3"),
                                     QStringLiteral("--indexes"), QString::fromLatin1(indexes)}),
                  0);
        const auto database = Database::open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        const std::string lots =
            logSteps(plan(*database, batchedHolzlisteLotsStatement(type, lists)));
        // If no step passed the filter, the comparisons below could hold between empty texts and
        // prove nothing.
        EXPECT_FALSE(lots.empty());
        EXPECT_EQ(logSteps(plan(*database, batchedLotLogsStatement(
                                               type, lists, LotLogColumns::CodesAndVolumes))),
                  lots);
        // The joined billing rows may add steps of their own, which logSteps leaves out. What has
        // to stay equal is how logs and listenart are read, because that sets the order in which
        // the volumes are added, and sums of doubles can depend on it.
        EXPECT_EQ(logSteps(plan(*database, batchedLotLogsWithBillingStatement(type, lists))), lots);
    }
}

} // namespace
} // namespace kl
