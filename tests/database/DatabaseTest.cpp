/*
 * Runs real statements against small SQLite files and checks what comes back. A statement is
 * collected from lines and bound values, executed by the Database, and read from a RowSet row by
 * row until eof(). Most tests share a fixture with three lists and one open connection; the tests
 * of opening, of indexed copies and of two connections side by side make their own. Failures are
 * expected as DatabaseError throughout, and the date tests pin down the conversion rules of SQL
 * Server that SQLite has to imitate.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "database/SqliteDates.h"
#include "support/SqliteFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>

namespace kl {
namespace {

// The three lists differ where the tests need it: the first has a date without a time, the second
// a time of day and null amounts, the third an empty text for los where the second has null.
// Several tests count on there being exactly three.
const char* const kFixture = R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', NULL), (2, 'Brennholz', 0), (3, 'Alt', 1);
INSERT INTO personal (id_personal, vorname, name) VALUES (1, NULL, 'Gemeinde Tannau'),
    (2, 'Franz', 'Huber');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, kubatur, stk)
VALUES (1, '2026-0001', '2026-01-05', 1, 1, '7', 1, 12.345, 3),
       (2, '2026-0002', '2026-01-05 10:30:00', 1, 2, NULL, 2, NULL, NULL),
       (3, '2026-0003', '2026-01-06', 2, 2, '', 3, 1.5, 1);
)sql";

// The order of the members matters: the file must exist before the connection opens, and as
// members are destroyed in reverse, the connection goes before the file.
class DatabaseTest : public testing::Test {
protected:
    test::SqliteFixture fixture{QString::fromUtf8(kFixture)};
    std::unique_ptr<Database> db = Database::open(fixture.connectionText());

    // Each call builds a new statement, so the same SQL text passed twice reaches the database as
    // two statements with equal text.
    RowSet run(const QString& sql, const QVariantList& values = {})
    {
        SqlStatement statement;
        statement.line(sql);
        for (const QVariant& value : values)
            statement.bind(value);
        return db->execute(statement);
    }
};

TEST_F(DatabaseTest, ReadsRowsInOrderWithTypedValues)
{
    EXPECT_EQ(db->dialect(), SqlDialect::Sqlite);
    RowSet rows = run(QStringLiteral("select logs.liste, personal.vorname, personal.name, kubatur, "
                                     "stk, los from logs inner join personal on "
                                     "logs.mandanten_id = personal.id_personal order by id_log"));
    ASSERT_FALSE(rows.eof());
    // Field names match in any letter case, as "LISTE" and "Name" show for columns selected in
    // small letters.
    EXPECT_EQ(rows.field(QStringLiteral("LISTE")), QVariant(QStringLiteral("2026-0001")));
    // A null is a null value; an empty text is a text.
    EXPECT_TRUE(rows.field(QStringLiteral("vorname")).isNull());
    EXPECT_EQ(rows.field(QStringLiteral("Name")).toString(), QStringLiteral("Gemeinde Tannau"));
    EXPECT_EQ(rows.field(QStringLiteral("kubatur")).typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(rows.field(QStringLiteral("kubatur")).toDouble(), 12.345);
    EXPECT_EQ(rows.field(QStringLiteral("stk")).typeId(), QMetaType::LongLong);
    EXPECT_EQ(rows.field(QStringLiteral("stk")).toLongLong(), 3);
    rows.moveNext();
    EXPECT_TRUE(rows.field(QStringLiteral("kubatur")).isNull());
    EXPECT_TRUE(rows.field(QStringLiteral("los")).isNull());
    rows.moveNext();
    // Null and empty compare equal as QString, so only isNull() tells the empty text of this row
    // from the null of the row before.
    EXPECT_FALSE(rows.field(QStringLiteral("los")).isNull());
    EXPECT_EQ(rows.field(QStringLiteral("los")).toString(), QString());
    rows.moveNext();
    EXPECT_TRUE(rows.eof());
    // Past the last row there is no value to give, and asking for one is an error, not a null.
    EXPECT_THROW(rows.field(QStringLiteral("liste")), DatabaseError);
}

// The typed readers give what QVariant's conversions of field() give, for
// every kind of value SQLite holds, and a text without the copy.
TEST_F(DatabaseTest, TypedReadersAgreeWithTheFields)
{
    // One row for each kind of value: null, integer, real, text, a text that looks like a number,
    // empty text and blob. SQLite names the column of a bare VALUES list column1.
    RowSet rows = run(QStringLiteral(
        "select * from (values (null), (42), (-2.5), ('Fläche 7'), ('12'), (''), (x'00ff')) "));
    // The position is looked up once and then serves every row.
    const qsizetype column = rows.column(QStringLiteral("COLUMN1"));
    int count = 0;
    for (; !rows.eof(); rows.moveNext(), ++count) {
        const QVariant field = rows.field(QStringLiteral("column1"));
        SCOPED_TRACE(field.toString().toStdString());
        EXPECT_EQ(rows.isNull(column), field.isNull());
        EXPECT_EQ(rows.text(column), field.toString());
        // Needed beside the line above, because equality of QString does not tell null from empty.
        EXPECT_EQ(rows.text(column).isNull(), field.toString().isNull());
        EXPECT_EQ(rows.integer(column), field.toLongLong());
        EXPECT_DOUBLE_EQ(rows.number(column), field.toDouble());
        // The view exists for texts only; for numbers, null and the blob it is empty.
        EXPECT_EQ(rows.textView(column),
                  field.typeId() == QMetaType::QString ? field.toString() : QString());
    }
    // Without the count, a loop that ended too early would pass.
    EXPECT_EQ(count, 7);
    // The rows are at their end here, so a valid column does not help.
    EXPECT_THROW(rows.text(column), DatabaseError);
    EXPECT_THROW(rows.column(QStringLiteral("nothing")), DatabaseError);
}

// A text like the one above it in its column is stored once: each cell still
// reads back as its own value, near misses included.
TEST_F(DatabaseTest, TextsLikeTheRowAboveReadBackAsStored)
{
    // The near misses are a longer text with the same beginning, another letter case, a trailing
    // blank, and a null between texts. "aB" in the second column also follows "aB" in the first
    // column of the row above, which must not be mixed up.
    const QList<QStringList> expected{
        {QStringLiteral("ab"), QStringLiteral("Fläche")},
        {QStringLiteral("ab"), QStringLiteral("Fläche")},
        {QStringLiteral("abc"), QStringLiteral("Flache")},
        {QStringLiteral("aB"), QString()},
        {QString(""), QStringLiteral("aB")},
        {QString(""), QStringLiteral("aB")},
        {QStringLiteral("aB"), QStringLiteral("aB ")},
    };
    RowSet rows = run(QStringLiteral(
        "select * from (values ('ab', 'Fläche'), ('ab', 'Fläche'), ('abc', 'Flache'), "
        "('aB', null), ('', 'aB'), ('', 'aB'), ('aB', 'aB '))"));
    QList<QStringList> actual;
    for (; !rows.eof(); rows.moveNext())
        actual.append({rows.field(QStringLiteral("column1")).toString(),
                       rows.field(QStringLiteral("column2")).toString()});
    EXPECT_EQ(actual, expected);
    // Three steps from the start lead to the fourth row, whose second column is null. The
    // comparison above cannot show that, as toString() turns null into a text equal to the empty
    // one.
    rows.rewind();
    rows.moveNext();
    rows.moveNext();
    rows.moveNext();
    EXPECT_TRUE(rows.isNull(1));
}

TEST_F(DatabaseTest, EmptyResultIsAtItsEnd)
{
    RowSet rows =
        run(QStringLiteral("select liste from logs where liste = ?"), {QStringLiteral("none")});
    EXPECT_TRUE(rows.eof());
}

TEST_F(DatabaseTest, CountsEveryStatementItRuns)
{
    // Whatever opening the connection takes is not counted.
    EXPECT_EQ(db->executedStatements(), 0);
    run(QStringLiteral("select liste from logs"));
    run(QStringLiteral("select liste from logs"));
    EXPECT_THROW(run(QStringLiteral("select nothing from nowhere")), DatabaseError);
    // Two that worked and one that failed: a statement counts as soon as it is tried.
    EXPECT_EQ(db->executedStatements(), 3);
}

// The time of the statements lies within the time around them, and grows
// with each statement.
TEST_F(DatabaseTest, TimesTheStatementsItRuns)
{
    EXPECT_EQ(db->statementWorkMilliseconds(), 0);
    const auto before = std::chrono::steady_clock::now();
    // Counting up to 100000 gives the statement enough work to show on the clock.
    run(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i "
                       "< 100000) select count(*) as c from n"));
    const double around =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before)
            .count();
    const double first = db->statementWorkMilliseconds();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, around);
    EXPECT_THROW(run(QStringLiteral("select nothing from nowhere")), DatabaseError);
    // The failed statement adds its time as well, in line with the count of statements.
    EXPECT_GT(db->statementWorkMilliseconds(), first);
}

TEST_F(DatabaseTest, UnknownFieldIsAnError)
{
    RowSet rows = run(QStringLiteral("select liste from logs"));
    // The table has this column, but the statement did not select it.
    EXPECT_THROW(rows.field(QStringLiteral("listdatum")), DatabaseError);
}

TEST_F(DatabaseTest, BindsParametersInOrderAndReusesTheStatement)
{
    const QString sql =
        QStringLiteral("select liste from logs where listenart = ? and mandanten_id = ?");
    struct Case {
        int listenart;
        int client;
        const char* liste;
    };
    // The same text twice with other values: the prepared statement is reused
    // and must not keep the old values.
    for (const Case& c :
         {Case{1, 2, "2026-0002"}, Case{2, 2, "2026-0003"}, Case{1, 1, "2026-0001"}}) {
        // From the first case to the second only listenart changes, from the second to the third
        // both values do, so a value kept from before would select another list.
        RowSet rows = run(sql, {c.listenart, c.client});
        ASSERT_FALSE(rows.eof());
        EXPECT_EQ(rows.field(QStringLiteral("liste")).toString().toStdString(), c.liste);
        rows.moveNext();
        EXPECT_TRUE(rows.eof());
    }
}

TEST_F(DatabaseTest, CommentEndsAtItsLine)
{
    // Each line() has to end in a line break. Joined into one line, the comment would swallow the
    // where clause, and the parameter with it.
    SqlStatement statement;
    statement.line(QStringLiteral("select liste from logs --order by id_log "))
        .line(QStringLiteral("where liste = ?"))
        .bind(QStringLiteral("2026-0002"));
    RowSet rows = db->execute(statement);
    ASSERT_FALSE(rows.eof());
    EXPECT_EQ(rows.field(QStringLiteral("liste")).toString(), QStringLiteral("2026-0002"));
    // The where clause took effect if no second row follows.
    rows.moveNext();
    EXPECT_TRUE(rows.eof());
}

TEST_F(DatabaseTest, TextsCompareWithoutLetterCase)
{
    // Stored as 'Holzliste'. SQLite compares texts byte by byte unless the column says otherwise,
    // so this depends on how the schema declares it.
    RowSet rows = run(QStringLiteral("select listenart from listenart where text = ?"),
                      {QStringLiteral("HOLZLISTE")});
    ASSERT_FALSE(rows.eof());
    EXPECT_EQ(rows.field(QStringLiteral("listenart")).toInt(), 1);
}

TEST_F(DatabaseTest, DateColumnsComeOutAsDates)
{
    RowSet rows = run(QStringLiteral("select listdatum from logs order by id_log"));
    // SQLite has no date type and stores text; a value without a time comes out as midnight of its
    // day.
    EXPECT_EQ(rows.field(QStringLiteral("listdatum")),
              QVariant(QDateTime(QDate(2026, 1, 5), QTime(0, 0))));
    rows.moveNext();
    EXPECT_EQ(rows.field(QStringLiteral("listdatum")),
              QVariant(QDateTime(QDate(2026, 1, 5), QTime(10, 30))));
    // The same text under a column that is no date stays a text.
    RowSet texts = run(QStringLiteral("select liste, '2026-01-05' as d from logs"));
    EXPECT_EQ(texts.field(QStringLiteral("d")).typeId(), QMetaType::QString);
}

TEST_F(DatabaseTest, BoundDatesCompareAsMidnightOfTheirDay)
{
    // The upper bound is midnight at the start of its day, so a list dated later that day lies
    // outside. From 05.01. to 05.01. only the first list counts, as the second is from 10:30; up
    // to 06.01. all three do.
    const QString sql = QStringLiteral(
        "select count(*) as n from logs where datetime(listdatum) between kl_date104(?) and "
        "kl_date104(?)");
    struct Case {
        const char* from;
        const char* to;
        int count;
    };
    for (const Case& c : {Case{"05.01.2026", "05.01.2026", 1}, Case{"5.1.2026", "06.01.2026", 3},
                          Case{"06.01.26", "31.12.2050", 1}, Case{"01.01.2027", "31.12.2050", 0}}) {
        SCOPED_TRACE(c.from);
        RowSet rows = run(sql, {QString::fromUtf8(c.from), QString::fromUtf8(c.to)});
        EXPECT_EQ(rows.field(QStringLiteral("n")).toInt(), c.count);
    }
}

TEST_F(DatabaseTest, DateConversionFailsAsOnSqlServer)
{
    // In turn: a day that does not exist, two other ways of writing a date, an empty text, a year
    // before 1900, the day after the last one allowed, and a trailing letter.
    for (const char* bad :
         {"31.02.2026", "2026-01-05", "5/1/2026", "", "01.01.1899", "07.06.2079", "1.1.2026x"}) {
        SCOPED_TRACE(bad);
        try {
            run(QStringLiteral("select kl_date104(?) as d"), {QString::fromUtf8(bad)});
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            // Either message will do, since a text can fail as a date or as a date out of range.
            EXPECT_TRUE(e.description().contains(QLatin1String(kDateConversionFailed)) ||
                        e.description().contains(QLatin1String(kSmallDateTimeOutOfRange)))
                << e.what();
        }
    }
    // Null is no bad date: it passes through as null.
    RowSet nulls = run(QStringLiteral("select kl_date104(null) as n"));
    EXPECT_TRUE(nulls.field(QStringLiteral("n")).isNull());
}

TEST_F(DatabaseTest, DateTextsConvertAsStyle104)
{
    struct Case {
        const char* text;
        const char* iso;
    };
    // Days and months may have one digit, and blanks around the date are ignored. The last case is
    // the latest day allowed; the day after it is among the failures above.
    for (const Case& c :
         {Case{"29.02.2028", "2028-02-29 00:00:00"}, Case{" 1.2.2026 ", "2026-02-01 00:00:00"},
          // Two-digit years: 00 to 49 are this century, 50 to 99 the last.
          Case{"31.12.49", "2049-12-31 00:00:00"}, Case{"01.01.50", "1950-01-01 00:00:00"},
          Case{"06.06.2079", "2079-06-06 00:00:00"}}) {
        RowSet rows = run(QStringLiteral("select kl_date104(?) as d"), {QString::fromUtf8(c.text)});
        EXPECT_EQ(rows.field(QStringLiteral("d")).toString().toStdString(), c.iso) << c.text;
    }
}

TEST_F(DatabaseTest, InvalidStatementGivesTheDriversDescription)
{
    try {
        run(QStringLiteral("select nosuchcolumn from logs"));
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        // The message must name the column that was not found, as only the driver knows it.
        EXPECT_TRUE(e.description().contains(QStringLiteral("nosuchcolumn"))) << e.what();
        EXPECT_NE(e.number(), 0);
    }
}

TEST_F(DatabaseTest, TheFileIsOpenedReadOnly)
{
    // Refused by the connection, not by the statement's form; the count afterwards shows that no
    // row was lost.
    EXPECT_THROW(run(QStringLiteral("delete from logs")), DatabaseError);
    RowSet rows = run(QStringLiteral("select count(*) as n from logs"));
    EXPECT_EQ(rows.field(QStringLiteral("n")).toInt(), 3);
}

TEST_F(DatabaseTest, ClosedConnectionRefusesStatements)
{
    RowSet rows = run(QStringLiteral("select liste from logs"));
    db->close();
    // Closing twice is allowed and does nothing more.
    db->close();
    // The rows were read before the connection closed and do not depend on it.
    EXPECT_FALSE(rows.eof());
    EXPECT_THROW(run(QStringLiteral("select liste from logs")), DatabaseError);
}

TEST(DatabaseOpen, MissingSqliteFileIsAnErrorAndStaysMissing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.sqlite"));
    try {
        // SQLite creates a missing file by default. A mistyped path would then look like an empty
        // database instead of an error, so the test also checks that no file has appeared.
        Database::open(QStringLiteral("Provider=SQLite;Data Source=") + path);
        FAIL() << "no error";
    } catch (const DatabaseError& e) {
        EXPECT_TRUE(e.description().contains(path)) << e.what();
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST(DatabaseOpen, FileThatIsNoDatabaseIsAnError)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("text.sqlite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a database, just some text that is long enough to be a header");
    file.close();
    // SQLite opens any file and looks at its content only when first asked for something, so
    // open() has to read from it to fail here and not at a later statement.
    EXPECT_THROW(Database::open(QStringLiteral("Provider=SQLite;Data Source=") + path),
                 DatabaseError);
}

// A statement that wants an index the file lacks gets an indexed copy on the
// run's own connection too, but only for the read transaction, whose state it
// holds: outside one, and after it, the table is read itself.
TEST(DatabaseOpen, AnIndexedCopyLastsAsLongAsTheReadTransaction)
{
    // The table has no index besides its key, and two of its three rows match the value 2 that is
    // asked for.
    test::SqliteFixture fixture(
        QStringLiteral("CREATE TABLE areas (id INTEGER PRIMARY KEY, liste TEXT, id_waldort "
                       "INTEGER); INSERT INTO areas VALUES (1, 'a', 2), (2, 'b', 2), (3, 'a', 1);"),
        /*withSchema=*/false);
    auto database = Database::open(fixture.connectionText());
    SqlStatement wanting;
    wanting.line(QStringLiteral("select count(*) as n from areas where id_waldort = ?")).bind(2);
    // Only names the table and the columns an index should cover; the SQL text stays the same, and
    // so must its result.
    wanting.sqliteHelperIndex(QStringLiteral("areas"),
                              {QStringLiteral("id_waldort"), QStringLiteral("liste")});
    SqlStatement copies;
    // Lists the temporary tables and indexes of this connection, which is where a copy would show
    // up.
    copies.line(QStringLiteral("select count(*) as n from sqlite_temp_master"));
    const auto count = [&](const SqlStatement& statement) {
        return database->execute(statement).field(QStringLiteral("n")).toInt();
    };

    EXPECT_EQ(count(wanting), 2);
    // Outside a transaction the file may change between statements, so no copy is made.
    EXPECT_EQ(count(copies), 0);
    database->beginReadTransaction();
    EXPECT_EQ(count(wanting), 2);
    EXPECT_EQ(count(copies), 2); // the table and its index
    database->endReadTransaction();
    // The end of the transaction has to drop the copy together with its index.
    EXPECT_EQ(count(copies), 0);
    // A copy left behind would still count the rows of before.
    fixture.exec(QStringLiteral("INSERT INTO areas VALUES (4, 'c', 2);"));
    // The two rows from before and the one just added: the answer comes from the table again.
    EXPECT_EQ(count(wanting), 3);
}

TEST(DatabaseOpen, TwoConnectionsLiveSideBySide)
{
    test::SqliteFixture one(QStringLiteral("INSERT INTO reltable VALUES (1, '2026');"));
    test::SqliteFixture two(QStringLiteral("INSERT INTO reltable VALUES (1, '2025');"));
    // Both are open before either is asked, so opening the second must not replace the first. The
    // same statement then gives 2026 from one file and 2025 from the other.
    auto a = Database::open(one.connectionText());
    auto b = Database::open(two.connectionText());
    SqlStatement statement;
    statement.line(QStringLiteral("select kurzname from reltable"));
    EXPECT_EQ(a->execute(statement).field(QStringLiteral("kurzname")).toString(),
              QStringLiteral("2026"));
    EXPECT_EQ(b->execute(statement).field(QStringLiteral("kurzname")).toString(),
              QStringLiteral("2025"));
}

} // namespace
} // namespace kl
