#include "outside/database/Database.h"
#include "outside/database/DatabaseError.h"
#include "support/SqliteFixture.h"

#include <QFile>
#include <gtest/gtest.h>
#include <thread>

namespace kl {
namespace {

const char* const kFixture = R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', NULL);
INSERT INTO logs (id_log, liste, listenart, los, dsart, kubatur)
VALUES (1, '2026-0001', 1, '7', 1, 1.5), (2, '2026-0001', 1, '8', 2, 2.5),
       (3, '2026-0002', 1, '7', 1, 4.0);
)sql";

SqlStatement sumsOfList(const QString& list)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select los, sum(kubatur) as kubatur from logs"))
        .line(QStringLiteral("where liste = ? group by los order by los"))
        .bind(list);
    return statement;
}

SqlStatement failing()
{
    SqlStatement statement;
    statement.line(QStringLiteral("select nothing from nowhere"));
    return statement;
}

QStringList rowsOf(RowSet rows)
{
    QStringList texts;
    for (; !rows.eof(); rows.moveNext())
        texts << rows.field(QStringLiteral("los")).toString() + QLatin1Char('=') +
                     rows.field(QStringLiteral("kubatur")).toString();
    return texts;
}

QString errorOf(Database& database, const SqlStatement& statement)
{
    try {
        database.execute(statement);
    } catch (const DatabaseError& error) {
        return error.description();
    }
    return QStringLiteral("no error");
}

// Read ahead on connections of their own, the statements give what they give
// when run on the connection itself, their errors too, and count once.
TEST(ReadAhead, GivesTheRowsAndErrorsOfTheStatementCountedOnce)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: nothing reads ahead";
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    const QStringList expected = rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0001"))));
    ASSERT_EQ(expected, (QStringList{"7=1.5", "8=2.5"}));
    const QString expectedError = errorOf(*database, failing());

    database->beginReadTransaction();
    const long long before = database->executedStatements();
    database->readAhead(sumsOfList(QStringLiteral("2026-0001")));
    database->readAhead(failing());
    database->readAhead(sumsOfList(QStringLiteral("2026-0001"))); // under way already
    EXPECT_EQ(database->executedStatements(), before + 2);
    EXPECT_EQ(errorOf(*database, failing()), expectedError);
    EXPECT_EQ(rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0001")))), expected);
    // Taken: the next one runs on the connection itself.
    EXPECT_EQ(rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0001")))), expected);
    EXPECT_EQ(database->executedStatements(), before + 3);
    database->endReadTransaction();
}

// Nothing read ahead may show another state than the transaction's: in WAL
// mode a writer commits beside it, so nothing reads ahead there; and what was
// read ahead but not taken goes with the transaction.
TEST(ReadAhead, ReadsOnlyTheStateOfItsTransaction)
{
    const char* const change = "update logs set kubatur = 9.0 where id_log = 1;";
    for (const bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        test::SqliteFixture fixture(QString::fromUtf8(kFixture));
        if (wal)
            fixture.exec(QStringLiteral("pragma journal_mode=wal;"));
        auto database = Database::open(fixture.connectionText());

        database->readAhead(sumsOfList(QStringLiteral("2026-0001"))); // no transaction
        EXPECT_EQ(database->executedStatements(), 0);

        database->beginReadTransaction();
        database->readAhead(sumsOfList(QStringLiteral("2026-0001")));
        if (wal) {
            EXPECT_EQ(database->executedStatements(), 0);
            fixture.exec(QString::fromLatin1(change));
            EXPECT_EQ(rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0001")))),
                      (QStringList{"7=1.5", "8=2.5"}));
            database->endReadTransaction();
        } else {
            if (std::thread::hardware_concurrency() >= 2) {
                EXPECT_EQ(database->executedStatements(), 1);
            }
            database->endReadTransaction();
            fixture.exec(QString::fromLatin1(change));
        }
        EXPECT_EQ(rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0001")))),
                  (QStringList{"7=9", "8=2.5"}));
    }
}

// A file renamed onto the path after the run's connection opened is another
// state: nothing reads ahead from it.
TEST(ReadAhead, NotFromAFileRenamedOntoThePath)
{
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    const test::SqliteFixture other(QString::fromUtf8(kFixture) +
                                    QStringLiteral("update logs set kubatur = 9.0;"));
    auto database = Database::open(fixture.connectionText());
    ASSERT_TRUE(QFile::remove(fixture.path()));
    ASSERT_TRUE(QFile::rename(other.path(), fixture.path()));
    database->beginReadTransaction();
    database->readAhead(sumsOfList(QStringLiteral("2026-0001")));
    EXPECT_EQ(database->executedStatements(), 0);
    EXPECT_EQ(rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0001")))),
              (QStringList{"7=1.5", "8=2.5"}));
    database->endReadTransaction();
}

// A run that breaks off leaves statements under way that nobody takes: the
// end of the transaction breaks them off instead of waiting for them, so a
// statement that would count for hours ends this test at once.
TEST(ReadAhead, TheEndBreaksOffWhatIsUnderWay)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: nothing reads ahead";
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    SqlStatement endless;
    endless.line(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n) "
                                "select count(*) as c from n"));
    database->beginReadTransaction();
    database->readAhead(endless);
    ASSERT_EQ(database->executedStatements(), 1);
    database->endReadTransaction();
    EXPECT_EQ(rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0002")))),
              (QStringList{"7=4"}));
}

// A statement that waits behind others for a free connection is taken back
// and run on the run's own, which would only wait: behind more endless
// statements than there are connections, it still gives its rows at once.
TEST(ReadAhead, AStatementNotBegunRunsOnTheRunsConnection)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one core: nothing reads ahead";
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    database->beginReadTransaction();
    const int endless = 11; // more than there are connections to read ahead
    for (int i = 0; i < endless; ++i) {
        SqlStatement statement;
        statement.line(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 "
                                      "from n) select count(*) + %1 as c from n")
                           .arg(i));
        database->readAhead(statement);
    }
    database->readAhead(sumsOfList(QStringLiteral("2026-0001")));
    ASSERT_EQ(database->executedStatements(), endless + 1);
    EXPECT_EQ(rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0001")))),
              (QStringList{"7=1.5", "8=2.5"}));
    EXPECT_EQ(database->executedStatements(), endless + 1);
    database->endReadTransaction();
}

} // namespace
} // namespace kl
