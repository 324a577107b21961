/*
 * Runs statements through Database against a TdsServer that is given the path of a SQLite fixture
 * file, and in the comparing tests runs the same statement on that file directly, so that SQLite's
 * answer is the yardstick for ODBC. Rows are flattened to text by describe and rowsOf, so a single
 * string comparison covers types, values, nulls and order. Other tests give the server a fault and
 * look at the cause and wording of the DatabaseError that comes out, and at the server's own
 * counters. The last test applies the time limit to SQLite alone, without a server.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "support/SqliteFixture.h"
#include "support/TdsServer.h"

#include <QDateTime>
#include <chrono>
#include <gtest/gtest.h>

namespace kl {
namespace {

using test::TdsServer;

// Texts beyond Windows-1252 (Ł, ő), umlauts, a trailing blank, letter
// case, NULLs, a time of day, numbers beyond 32 bits.
const char* const kFixture = R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, kubatur, stk)
VALUES (1, 'Ł-2', '2026-10-06 14:45:30', 1, 1, 'ő3', 1, 12.345, 3),
       (2, 'Müller ', '2026-10-07', 1, 1, 'Größe', 2, NULL, NULL),
       (3, 'ABC', '2026-10-08', 1, 1, NULL, 9000000000, 123456789012.5, 2147483647);
)sql";

// The checks that this is absent from a message prove something only while the server's connection
// text carries the same password.
const QString kPassword = QStringLiteral("Ge#heim9");

SqlStatement statement(const QString& sql, const QVariantList& values = {})
{
    SqlStatement result;
    result.line(sql);
    // Values are bound in list order, so the first belongs to the first question mark in the text.
    for (const QVariant& value : values)
        result.bind(value);
    return result;
}

// A value as the reports see it: null, number, text or date.
QString describe(const QVariant& value)
{
    // Has to come before the switch: a null QVariant can still carry a type, and a null double
    // would otherwise read as "number 0".
    if (value.isNull())
        return QStringLiteral("null");
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
        // Integers and doubles share one word, so a column may arrive as Int on one side and
        // LongLong or Double on the other and still compare equal. Fifteen digits show 9000000000
        // and 123456789012.5 in full.
        return QStringLiteral("number ") + QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return QStringLiteral("date ") + value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        // The type name goes into the text, so a value that arrives as bytes instead of a QString
        // fails the comparison even if its characters agree.
        return QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()), value.toString());
    }
}

// The rows, one line each, as text that a failure shows readably.
std::string rowsOf(RowSet rows)
{
    QStringList described;
    for (; !rows.eof(); rows.moveNext()) {
        QStringList fields;
        for (const QString& column : rows.columns())
            fields << describe(rows.field(column));
        described << fields.join(QStringLiteral(" | "));
    }
    // No rows give an empty string, which is how a lookup without a match is expected below.
    return described.join(u'\n').toStdString();
}

class OdbcStatement : public testing::Test {
protected:
    // Built anew for each test. The text must be read as UTF-8, since Latin-1 would turn each Ł or
    // ő into two wrong characters.
    test::SqliteFixture m_fixture{QString::fromUtf8(kFixture)};
};

TEST_F(OdbcStatement, TextValuesOfAnyAlphabetFindTheirRowsAsOnSqlite)
{
    const TdsServer server(m_fixture.path());
    const auto odbc = Database::open(server.connectionText());
    const auto sqlite = Database::open(m_fixture.connectionText());
    // Compared as the reports compare texts, as SQL Server does.
    const struct {
        const char* column;
        const char16_t* value;
        const char* expected;
    } cases[] = {
        {"liste", u"Ł-2", "number 1"},    {"los", u"ő3", "number 1"},
        {"los", u"GRÖSSE", ""},           {"los", u"größe", "number 2"},
        {"liste", u"müller", "number 2"}, {"liste", u"abc  ", "number 3"},
    };
    // Letter case and trailing blanks do not count: 'müller' finds 'Müller ' and 'abc  ' finds
    // 'ABC'. Umlauts fold too, but ß does not equal SS, so 'GRÖSSE' finds nothing while 'größe'
    // finds row 2.
    for (const auto& c : cases) {
        SqlStatement lookup;
        lookup.line(QStringLiteral("select id_log from logs where "))
            .appendSameText(QString::fromLatin1(c.column), QString::fromUtf16(c.value));
        const std::string overOdbc = rowsOf(odbc->execute(lookup));
        // Checked against a fixed value as well as against SQLite, so that both sides going wrong
        // in the same way is noticed.
        EXPECT_EQ(overOdbc, c.expected)
            << c.column << " " << QString::fromUtf16(c.value).toStdString();
        EXPECT_EQ(overOdbc, rowsOf(sqlite->execute(lookup))) << c.column;
    }
}

TEST_F(OdbcStatement, ColumnsComeTypedAsFromSqlite)
{
    // The volume as a DECIMAL column, as the office's schema may declare it.
    const TdsServer server(m_fixture.path(), {}, {QStringLiteral("kubatur")});
    const auto odbc = Database::open(server.connectionText());
    const auto sqlite = Database::open(m_fixture.connectionText());
    const SqlStatement all =
        statement(QStringLiteral("select id_log, liste, listdatum, los, dsart, kubatur, stk "
                                 "from logs where listenart = ? order by id_log"),
                  {1});
    const std::string overOdbc = rowsOf(odbc->execute(all));
    EXPECT_EQ(overOdbc, rowsOf(sqlite->execute(all)));
    // Written out so that the types are pinned too: the trailing blank of 'Müller ' survives, a
    // date without a time becomes midnight, and the DECIMAL column still reads as a number.
    EXPECT_EQ(overOdbc,
              QStringLiteral("number 1 | QString Ł-2 | date 2026-10-06T14:45:30.000 | "
                             "QString ő3 | number 1 | number 12.345 | number 3\n"
                             "number 2 | QString Müller  | date 2026-10-07T00:00:00.000 | "
                             "QString Größe | number 2 | null | null\n"
                             "number 3 | QString ABC | date 2026-10-08T00:00:00.000 | "
                             "null | number 9000000000 | number 123456789012.5 | "
                             "number 2147483647")
                  .toStdString());
}

TEST_F(OdbcStatement, EachRunIsOneRequest)
{
    const TdsServer server(m_fixture.path());
    const auto odbc = Database::open(server.connectionText());
    // Taken after opening, so that requests made while connecting do not count.
    const int before = server.requests();
    for (const char16_t* value : {u"Ł-2", u"ABC", u"none", u"Ł-2"})
        odbc->execute(statement(QStringLiteral("select id_log from logs where liste = ?"),
                                {QString::fromUtf16(value)}));
    // Four runs, one of them a repeat and one without a match. A separate round trip to prepare or
    // to close a statement would push the difference above 4.
    EXPECT_EQ(server.requests() - before, 4);
}

// A failure of a statement over ODBC, the connection's password nowhere.
DatabaseError failureOf(Database& database, const SqlStatement& failing)
{
    try {
        database.execute(failing);
    } catch (const DatabaseError& error) {
        EXPECT_FALSE(error.message().contains(kPassword)) << error.what();
        return error;
    }
    // This does not end the function, so an error still has to be returned; its empty text then
    // fails the caller's checks on the wording.
    ADD_FAILURE() << "the statement ran";
    return DatabaseError(QString());
}

TEST_F(OdbcStatement, StalledServerEndsAtTheTimeLimitAndTheConnectionStaysUsable)
{
    const TdsServer server(m_fixture.path(), {0, QStringLiteral("stall"), QStringLiteral("logs")});
    const auto odbc = Database::open(server.connectionText());
    odbc->setStatementTimeout(1);
    const auto started = std::chrono::steady_clock::now();
    const DatabaseError error =
        failureOf(*odbc, statement(QStringLiteral("select count(*) as n from logs")));
    // The limit is 1 s; the wide margin allows for a slow machine and still catches a wait that
    // never ends.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(error.cause(), DatabaseError::Cause::TimeLimit) << error.what();
    EXPECT_TRUE(error.message().contains(QStringLiteral("Zeitlimit von 1 s"))) << error.what();
    EXPECT_TRUE(error.message().contains(QStringLiteral("Abfragezeitlimit="))) << error.what();
    // An attention is the TDS signal that cancels a running request. Exactly one shows that the
    // client cancelled on the server, which the next statement on this connection depends on.
    EXPECT_EQ(server.stats().value(QStringLiteral("attentions")).toInt(), 1);
    // The server took the break-off; the stall was once.
    EXPECT_EQ(rowsOf(odbc->execute(statement(QStringLiteral("select count(*) as n from logs")))),
              "number 3");
}

TEST_F(OdbcStatement, FailuresTellALostConnectionFromARefusedStatement)
{
    const struct {
        const char* fault;
        DatabaseError::Cause cause;
        const char* words;
    } cases[] = {
        {"close-mid-result", DatabaseError::Cause::ConnectionLost,
         "Die Verbindung zum Datenbankserver ist abgebrochen"},
        {"error", DatabaseError::Cause::Refused, "Invalid object name"},
    };
    for (const auto& c : cases) {
        // Each case gets its own server and connection, because the first case leaves its
        // connection broken.
        const TdsServer server(m_fixture.path(),
                               {0, QString::fromLatin1(c.fault), QStringLiteral("logs")});
        const auto odbc = Database::open(server.connectionText());
        const DatabaseError error = failureOf(
            *odbc, statement(QStringLiteral("select id_log, liste from logs order by id_log")));
        EXPECT_EQ(error.cause(), c.cause) << c.fault << ": " << error.what();
        EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.words))) << error.what();
        const DatabaseError hinted = error.withHint(QStringLiteral(" (Hinweis)"));
        // The hint is appended to the refused statement's message, but a lost connection's message
        // stays without it: both sides are true for "error" and false for "close-mid-result".
        EXPECT_EQ(hinted.message().endsWith(QStringLiteral(" (Hinweis)")),
                  c.cause != DatabaseError::Cause::ConnectionLost)
            << hinted.what();
    }
}

TEST_F(OdbcStatement, RefusedLoginsNameNoPasswordAndEncryptionSendsNone)
{
    const struct {
        const char* fault;
        const char* extra;
        int logins;
    } cases[] = {
        {"refuse-login", "", 1},
        // The server cannot encrypt: the password must not leave the client.
        {"", ";Encrypt=yes", 0},
    };
    for (const auto& c : cases) {
        // A new server per case starts the login count afresh.
        const TdsServer server(m_fixture.path(), {0, QString::fromLatin1(c.fault), QString()});
        try {
            Database::open(server.connectionText() + QString::fromLatin1(c.extra), 5);
            ADD_FAILURE() << "the connection opened";
        } catch (const DatabaseError& error) {
            EXPECT_FALSE(error.message().contains(kPassword)) << error.what();
            EXPECT_TRUE(error.message().contains(QStringLiteral("Datenbankserver")))
                << error.what();
        }
        // With "refuse-login" one login reached the server and was turned down. With Encrypt=yes
        // the count of 0 shows that the client gave up before sending its login, and the password
        // with it.
        EXPECT_EQ(server.stats().value(QStringLiteral("logins")).toInt(), c.logins) << c.fault;
    }
}

TEST(SqliteStatement, ALongStatementEndsAtTheTimeLimit)
{
    const test::SqliteFixture fixture;
    const auto sqlite = Database::open(fixture.connectionText());
    // The count must step through five billion rows before it yields its single row, so the limit
    // has to take effect inside that one step, not between rows.
    const SqlStatement endless =
        statement(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                 "where i < 5000000000) select count(*) as c from n"));
    sqlite->setStatementTimeout(1);
    const auto started = std::chrono::steady_clock::now();
    try {
        sqlite->execute(endless);
        ADD_FAILURE() << "the statement ran to its end";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.cause(), DatabaseError::Cause::TimeLimit) << error.what();
        EXPECT_TRUE(error.message().contains(QStringLiteral("Zeitlimit von 1 s"))) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    // The limit holds per statement: a short one runs on.
    EXPECT_EQ(rowsOf(sqlite->execute(statement(QStringLiteral("select 2 as n")))), "number 2");
}

} // namespace
} // namespace kl
