#include "ReportTestSupport.h"
#include "SourceComparison.h"
#include "database/Database.h"
#include "reports/KontrolllisteSteps.h"
#include "reports/ReportRun.h"
#include "workbook/Workbook.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

// Both sources write the whole report from the same database; every cell,
// merge, column width and row height must come out the same.

class Databases : public testing::Test {
protected:
    void SetUp() override
    {
        if (!test::comparisonToolsBuilt())
            GTEST_SKIP() << "kl-demo-db and the template are not built in " KL_BINARY_DIR;
    }

    QString make(const QStringList& options)
    {
        return test::makeDemoDatabase(m_dir.filePath(QStringLiteral("db%1.sqlite").arg(m_made++)),
                                      options);
    }

    QTemporaryDir m_dir;
    int m_made = 0;
};

using test::listsOf;
using test::listTypes;

struct DatabaseCase {
    const char* name;
    QStringList options;
};

// The demo's own data and random ones of several sizes and seeds; among them
// lot keys in two spellings, lots without lot key, without dsart and
// without owner row, lists with two clients, lots with two owner rows,
// buyers without first name, and lists without lots.
const DatabaseCase kDatabases[] = {
    {"demo", {}},
    {"demo kinds, seed 7", {"--seed", "7"}},
    {"seed 1, 7 x 8 x 3", {"--seed", "1", "--lists", "7", "--lots", "8", "--logs", "3"}},
    {"seed 2, 24 x 9 x 4", {"--seed", "2", "--lists", "24", "--lots", "9", "--logs", "4"}},
    {"seed 3, 40 x 12 x 2", {"--seed", "3", "--lists", "40", "--lots", "12", "--logs", "2"}},
    {"seed 4, 12 x 40 x 1", {"--seed", "4", "--lists", "12", "--lots", "40", "--logs", "1"}},
    // Enough lists of a type for chunks of growing size, read while the one
    // before is written.
    {"seed 9, 300 x 3 x 2", {"--seed", "9", "--lists", "300", "--lots", "3", "--logs", "2"}},
    // Another make's few indexes: SQLite then finds and orders the rows by
    // other paths, where the exact statements leave the order to it.
    {"seed 2, minimal indexes",
     {"--seed", "2", "--lists", "24", "--lots", "9", "--logs", "4", "--indexes", "minimal"}},
    {"seed 9, minimal indexes",
     {"--seed", "9", "--lists", "300", "--lots", "3", "--logs", "2", "--indexes", "minimal"}},
};

TEST_F(Databases, BothSourcesWriteTheSameWorkbook)
{
    for (const DatabaseCase& c : kDatabases) {
        SCOPED_TRACE(c.name);
        const QString connection = make(c.options);
        const auto database = Database::open(connection);
        for (const QString& type : listTypes(*database)) {
            SCOPED_TRACE(type.toStdString());
            const QStringList found =
                test::reportDifferences(connection, type, listsOf(*database, type));
            EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
        }
    }
}

// Small chunks cut the lists anywhere, also between two lists of one block
// of the sheet's statements.
TEST_F(Databases, ChunksOfAnySizeWriteTheSameSheet)
{
    const QString connection =
        make({QStringLiteral("--seed"), QStringLiteral("5"), QStringLiteral("--lists"),
              QStringLiteral("11"), QStringLiteral("--lots"), QStringLiteral("7"),
              QStringLiteral("--logs"), QStringLiteral("3")});
    const auto database = Database::open(connection);
    const QString type = QStringLiteral("Holzliste");
    QStringList lists = listsOf(*database, type);
    lists.insert(3, lists.at(1)); // a list asked for twice is written twice

    auto sheetFrom = [&](auto makeSource) {
        auto workbook = Workbook::fromTemplate(test::reportTemplate());
        ReportContext context{*database, workbook->activate(QStringLiteral("Kontrollliste")), type,
                              test::kRunDay};
        const std::unique_ptr<KontrolllisteSource> source = makeSource();
        writeKontrollliste(context, lists, *source);
        return workbook;
    };
    const auto exact = sheetFrom([&] { return exactKontrolllisteSource(*database, type); });
    for (int chunk : {1, 2, 5}) {
        SCOPED_TRACE(chunk);
        const auto batched =
            sheetFrom([&] { return batchedKontrolllisteSource(*database, type, chunk); });
        const QStringList found =
            test::differences(*exact->findWorksheet(QStringLiteral("Kontrollliste")),
                              *batched->findWorksheet(QStringLiteral("Kontrollliste")));
        EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    }
}

// The batched source's statements do not grow with the lots of a list, only
// with its chunks of lists.
TEST_F(Databases, BatchedStatementsGrowOnlyWithTheChunks)
{
    auto statementsFor = [&](const QString& lots, int chunk) {
        const QString connection =
            make({QStringLiteral("--seed"), QStringLiteral("6"), QStringLiteral("--lists"),
                  QStringLiteral("24"), QStringLiteral("--lots"), lots, QStringLiteral("--logs"),
                  QStringLiteral("2")});
        const auto database = Database::open(connection);
        const QString type = QStringLiteral("Holzliste");
        const QStringList lists = listsOf(*database, type);
        auto workbook = Workbook::fromTemplate(test::reportTemplate());
        ReportContext context{*database, workbook->activate(QStringLiteral("Kontrollliste")), type,
                              test::kRunDay};
        const auto source = batchedKontrolllisteSource(*database, type, chunk);
        const long long before = database->executedStatements();
        writeKontrollliste(context, lists, *source);
        return database->executedStatements() - before;
    };
    const long long oneLot = statementsFor(QStringLiteral("1"), 1000);
    EXPECT_EQ(statementsFor(QStringLiteral("40"), 1000), oneLot);
    EXPECT_LE(oneLot, 12);
    // 12 lists of the type and two more: 7 chunks of 2, 2 chunks of 7.
    const long long chunksOf2 = statementsFor(QStringLiteral("40"), 2);
    const long long chunksOf7 = statementsFor(QStringLiteral("40"), 7);
    EXPECT_GT(chunksOf2, chunksOf7);
    EXPECT_GT(chunksOf7, oneLot);
    EXPECT_LE(chunksOf2, 7 * oneLot);
    EXPECT_LE(chunksOf7, 2 * oneLot);
}

// The whole report, all three sheets, runs as many statements for lists of
// one lot as for lists of 40, and for 6 lists as for 24; the exact source
// grows with the lots.
TEST_F(Databases, WholeReportStatementsDoNotGrowWithTheLots)
{
    const QString type = QStringLiteral("Holzliste");
    auto statementsFor = [&](const char* lists, const char* lots, StatementSource source) {
        const QString connection =
            make({QStringLiteral("--seed"), QStringLiteral("8"), QStringLiteral("--lists"),
                  QString::fromLatin1(lists), QStringLiteral("--lots"), QString::fromLatin1(lots),
                  QStringLiteral("--logs"), QStringLiteral("2")});
        const auto database = Database::open(connection);
        auto workbook = Workbook::fromTemplate(test::reportTemplate());
        ReportSelection selection;
        selection.listType = type;
        selection.listNumbers = listsOf(*database, type);
        selection.kontrollliste = selection.nutzungsnachweisWO = selection.nutzungsnachweisNA =
            true;
        selection.statements = source;
        const long long before = database->executedStatements();
        runReports(*database, *workbook, selection, test::kRunDay, [](const QString&) {});
        return database->executedStatements() - before;
    };
    const long long batched = statementsFor("6", "1", StatementSource::Batched);
    const struct {
        const char* lists;
        const char* lots;
    } sizes[] = {{"6", "40"}, {"24", "1"}, {"24", "40"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::string(size.lists) + " lists x " + size.lots + " lots");
        EXPECT_EQ(statementsFor(size.lists, size.lots, StatementSource::Batched), batched);
    }
    EXPECT_GT(statementsFor("6", "40", StatementSource::Exact),
              statementsFor("6", "1", StatementSource::Exact) + 6LL * 39);
}

} // namespace
} // namespace kl
