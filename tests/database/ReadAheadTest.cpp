#include "common/ProcessCores.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "support/SqliteFixture.h"

#include <QFile>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <sched.h>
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

QString errorOf(ReadAhead started)
{
    try {
        started.take();
    } catch (const DatabaseError& error) {
        return error.description();
    }
    return QStringLiteral("no error");
}

SqlStatement sql(const char* text)
{
    SqlStatement statement;
    statement.line(QString::fromLatin1(text));
    return statement;
}

// A temporary table is the connection's own: a statement that sees it ran
// on the run's connection, one that does not on a reader.
void markOwnConnection(Database& database)
{
    database.execute(sql("create temp table own_connection(x)"));
}

bool ranOnOwnConnection(ReadAhead started)
{
    RowSet rows = started.take();
    return rows.integer(rows.column(QStringLiteral("c"))) == 1;
}

SqlStatement whereItRuns()
{
    return sql("select count(*) as c from temp.sqlite_master where name = 'own_connection'");
}

// A statement taken before a reader began it runs on the run's connection:
// given time, one reads on a reader, if any does.
bool readsOnAReader(Database& database)
{
    for (int i = 0; i < 25; ++i) {
        ReadAhead started = database.start(whereItRuns());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!ranOnOwnConnection(std::move(started)))
            return true;
    }
    return false;
}

SqlStatement endless(int i = 0)
{
    SqlStatement statement;
    statement.line(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from "
                                  "n) select count(*) + %1 as c from n")
                       .arg(i));
    return statement;
}

// The process pinned to one core for the test's time.
class OneCore {
public:
    OneCore()
    {
        sched_getaffinity(0, sizeof(m_before), &m_before);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        sched_setaffinity(0, sizeof(one), &one);
    }
    OneCore(const OneCore&) = delete;
    OneCore& operator=(const OneCore&) = delete;
    ~OneCore() { sched_setaffinity(0, sizeof(m_before), &m_before); }

private:
    cpu_set_t m_before{};
};

// Started on connections of their own, the statements give what they give
// when run on the connection itself, their errors too, and count once.
TEST(ReadAhead, GivesTheRowsAndErrorsOfTheStatementCountedOnce)
{
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    const QStringList expected = rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0001"))));
    ASSERT_EQ(expected, (QStringList{"7=1.5", "8=2.5"}));
    const QString expectedError = errorOf(*database, failing());

    database->beginReadTransaction();
    const long long before = database->executedStatements();
    ReadAhead sums = database->start(sumsOfList(QStringLiteral("2026-0001")));
    ReadAhead error = database->start(failing());
    ReadAhead same = database->start(sumsOfList(QStringLiteral("2026-0001")));
    EXPECT_EQ(errorOf(std::move(error)), expectedError);
    EXPECT_EQ(rowsOf(sums.take()), expected);
    EXPECT_EQ(rowsOf(same.take()), expected);
    EXPECT_THROW(sums.take(), DatabaseError) << "taken once";
    EXPECT_EQ(database->executedStatements(), before + 3);
    database->endReadTransaction();
}

// A reader when the process has a core to spare beside the run's own; on one
// core the statement runs on the run's connection when taken.
TEST(ReadAhead, ReadsBesideTheRunOnlyWithACoreToSpare)
{
    if (usableCores() < 2)
        GTEST_SKIP() << "one core: nothing reads beside the run";
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    markOwnConnection(*database);
    database->beginReadTransaction();
    EXPECT_TRUE(readsOnAReader(*database));
    database->endReadTransaction();
    {
        const OneCore oneCore;
        ASSERT_EQ(usableCores(), 1);
        database->beginReadTransaction();
        EXPECT_FALSE(readsOnAReader(*database));
        database->endReadTransaction();
    }
}

// Nothing read ahead may show another state than the transaction's: in WAL
// mode a writer commits beside it, so nothing reads ahead there; outside a
// transaction nothing does; and what was read ahead but not taken runs again
// when taken after the transaction.
TEST(ReadAhead, ReadsOnlyTheStateOfItsTransaction)
{
    const char* const change = "update logs set kubatur = 9.0 where id_log = 1;";
    for (const bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        test::SqliteFixture fixture(QString::fromUtf8(kFixture));
        if (wal)
            fixture.exec(QStringLiteral("pragma journal_mode=wal;"));
        auto database = Database::open(fixture.connectionText());
        markOwnConnection(*database);
        EXPECT_FALSE(readsOnAReader(*database)) << "no transaction";

        database->beginReadTransaction();
        EXPECT_EQ(readsOnAReader(*database), !wal && usableCores() >= 2);
        ReadAhead sums = database->start(sumsOfList(QStringLiteral("2026-0001")));
        if (wal) {
            fixture.exec(QString::fromLatin1(change));
            EXPECT_EQ(rowsOf(sums.take()), (QStringList{"7=1.5", "8=2.5"}));
            database->endReadTransaction();
        } else {
            database->endReadTransaction();
            fixture.exec(QString::fromLatin1(change));
            EXPECT_EQ(rowsOf(sums.take()), (QStringList{"7=9", "8=2.5"}));
        }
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
    EXPECT_EQ(rowsOf(database->start(sumsOfList(QStringLiteral("2026-0001"))).take()),
              (QStringList{"7=1.5", "8=2.5"}));
    database->endReadTransaction();
}

// A statement that fails on its reader, whatever the cause, runs again on
// the run's own connection: here one that only the run's connection can run.
TEST(ReadAhead, WhatFailsOnAReaderRunsOnTheRunsConnection)
{
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    markOwnConnection(*database);
    database->beginReadTransaction();
    if (!readsOnAReader(*database))
        GTEST_SKIP() << "no reader beside the run";
    const long long before = database->executedStatements();
    ReadAhead started = database->start(sql("select count(*) as c from own_connection"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a reader fails on it
    RowSet rows = started.take();
    EXPECT_EQ(rows.integer(rows.column(QStringLiteral("c"))), 0);
    EXPECT_EQ(database->executedStatements(), before + 1);
    database->endReadTransaction();
}

// A run that breaks off leaves statements under way that nobody takes: the
// end of the transaction breaks them off instead of waiting for them, so a
// statement that would count for hours ends this test at once. A handle
// dropped untaken withdraws its statement.
TEST(ReadAhead, TheEndBreaksOffWhatIsUnderWay)
{
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    database->beginReadTransaction();
    ReadAhead kept = database->start(endless());
    database->start(endless(1)); // dropped at once
    // Under way once a reader has begun it, where there is one.
    if (readsOnAReader(*database)) {
        for (int i = 0; i < 100 && !kept.underWay(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(kept.underWay());
    }
    database->endReadTransaction();
    EXPECT_FALSE(database->start(endless()).underWay()) << "outside a transaction it waits here";
    EXPECT_EQ(rowsOf(database->execute(sumsOfList(QStringLiteral("2026-0002")))),
              (QStringList{"7=4"}));
}

// A reader keeps the run's time limit, and a statement that ran past it is
// not run once more on the run's connection.
TEST(ReadAhead, AReaderKeepsTheTimeLimit)
{
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    database->setStatementTimeout(2);
    database->beginReadTransaction();
    readsOnAReader(*database);
    ReadAhead started = database->start(endless());
    std::this_thread::sleep_for(std::chrono::milliseconds(100)); // a reader has begun it
    const auto before = std::chrono::steady_clock::now();
    try {
        started.take();
        FAIL() << "an endless statement ended";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.cause(), DatabaseError::Cause::TimeLimit) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(3900));
    database->endReadTransaction();
}

// A statement that waits behind others for a free reader is taken back and
// run on the run's own connection, which would only wait: behind more
// endless statements than there are readers, it still gives its rows at
// once.
TEST(ReadAhead, AStatementNotBegunRunsOnTheRunsConnection)
{
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    database->beginReadTransaction();
    std::vector<ReadAhead> busy;
    for (int i = 0; i < 11; ++i) // more than there are readers
        busy.push_back(database->start(endless(i)));
    ReadAhead sums = database->start(sumsOfList(QStringLiteral("2026-0001")));
    EXPECT_EQ(rowsOf(sums.take()), (QStringList{"7=1.5", "8=2.5"}));
    busy.clear();
    database->endReadTransaction();
}

// A digest works on the rows where they were read and keeps its result;
// one that fails on a reader is done again, with its statement, where the
// rows are taken. Outside a read transaction both run there.
TEST(ReadAhead, ADigestWorksOnTheRowsBeforeTheyAreTaken)
{
    test::SqliteFixture fixture(QString::fromUtf8(kFixture));
    auto database = Database::open(fixture.connectionText());
    const std::thread::id caller = std::this_thread::get_id();
    struct Result {
        QStringList rows;
        std::thread::id thread;
    };
    const auto digestInto = [caller](const std::shared_ptr<Result>& result, bool onlyOnTheCaller) {
        return [=](RowSet& rows) {
            if (onlyOnTheCaller && std::this_thread::get_id() != caller)
                throw DatabaseError(QStringLiteral("not here"));
            *result = {rowsOf(std::move(rows)), std::this_thread::get_id()};
            rows = RowSet();
        };
    };
    const QStringList expected{"7=1.5", "8=2.5"};
    for (const bool inTransaction : {false, true}) {
        if (inTransaction)
            database->beginReadTransaction();
        for (const bool onlyOnTheCaller : {false, true}) {
            auto result = std::make_shared<Result>();
            ReadAhead started = database->start(sumsOfList(QStringLiteral("2026-0001")),
                                                digestInto(result, onlyOnTheCaller));
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            RowSet rows = started.take();
            EXPECT_TRUE(rows.eof()) << "the digest took the rows";
            EXPECT_EQ(result->rows, expected) << inTransaction << onlyOnTheCaller;
            if (!inTransaction || onlyOnTheCaller) {
                EXPECT_EQ(result->thread, caller);
            }
        }
        if (inTransaction) {
            if (readsOnAReader(*database)) {
                auto result = std::make_shared<Result>();
                ReadAhead started = database->start(sumsOfList(QStringLiteral("2026-0001")),
                                                    digestInto(result, false));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                started.take();
                EXPECT_EQ(result->rows, expected);
                EXPECT_NE(result->thread, caller) << "digested on the reader";
            }
            database->endReadTransaction();
        }
    }
}

} // namespace
} // namespace kl
