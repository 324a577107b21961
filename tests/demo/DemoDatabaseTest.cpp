/*
 * Runs the generator kl-demo-db as a separate process, lets it write databases into a temporary
 * folder and looks into them with SQL. A typical test passes options to make(), which starts the
 * generator, checks its outcome and opens the file, and then counts rows through count(). Others
 * compare the files byte by byte or read the text that the generator prints. Nothing is linked
 * from the generator, so its command line, its output and its files are what these tests hold
 * fixed.
 */
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

// The generator is built beside the tests, in the top of the build folder.
QString generator()
{
    // KL_BINARY_DIR has to be defined by the build as a string literal, because the compiler joins
    // it with the file name.
    return QStringLiteral(KL_BINARY_DIR "/kl-demo-db");
}

// Returns what the process wrote to standard output, or "failed: " and its error output. Both come
// back as one string, so a caller has to look at the beginning or the content to tell them apart.
QString runGenerator(const QStringList& arguments)
{
    QProcess process;
    process.start(generator(), arguments);
    // The wait ends after two minutes, and it also gives false when the program could not be
    // started. The exit status is checked before the exit code, because the code means nothing
    // after a crash.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// GoogleTest makes a new object of this class for each test, so each has a folder of its own and
// names such as "a.sqlite" can recur. Databases are held in the test bodies and are therefore
// closed before the folder is removed.
class DemoDatabaseTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a build without the generator
        // reports skipped tests, not failed ones.
        if (!QFile::exists(generator()))
            GTEST_SKIP() << "kl-demo-db is not built in " KL_BINARY_DIR;
    }

    // The path goes first on the command line and the options follow. A failed run is reported
    // with EXPECT, since ASSERT cannot be used in a function that returns a value; the open is
    // then still tried.
    std::unique_ptr<Database> make(const QString& name, const QStringList& options)
    {
        const QString path = m_dir.filePath(name);
        const QString result = runGenerator(QStringList{path} + options);
        EXPECT_FALSE(result.startsWith(QStringLiteral("failed"))) << result.toStdString();
        return Database::open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    }

    // The text is passed as it stands, without bound values and without a second dialect, so it
    // has to be written for SQLite.
    static RowSet run(Database& db, const QString& sql)
    {
        SqlStatement statement;
        statement.line(sql);
        return db.execute(statement);
    }
    // The query has to name its result column n. The value is read from the first row, which an
    // aggregate without group by always delivers.
    static int count(Database& db, const QString& sql)
    {
        return run(db, sql).field(QStringLiteral("n")).toInt();
    }

    QTemporaryDir m_dir;
};

TEST_F(DemoDatabaseTest, ListsLieInTheirBudgetYears)
{
    struct Case {
        const char* today;
        int budgetYear;
    };
    // Two neighbouring days on both sides of the change of budget year: the year 2027 begins on
    // 2026-10-01.
    for (const Case& c : {Case{"2026-09-30", 2026}, Case{"2026-10-01", 2027}}) {
        SCOPED_TRACE(c.today);
        auto db = make(QString::fromUtf8(c.today) + QStringLiteral(".sqlite"),
                       {QStringLiteral("--today"), QString::fromUtf8(c.today)});
        const QDate today = QDate::fromString(QString::fromUtf8(c.today), Qt::ISODate);
        QSet<QString> years;
        // The inner join leaves out logs without a matching reltable row, so the loop cannot see
        // them; the count of null Reltable1 at the end covers those that name none.
        RowSet rows = run(*db, QStringLiteral("select distinct logs.liste, logs.listdatum, "
                                              "reltable.kurzname from logs inner join reltable "
                                              "on logs.Reltable1 = reltable.id"));
        for (; !rows.eof(); rows.moveNext()) {
            const QDateTime date = rows.field(QStringLiteral("listdatum")).toDateTime();
            const QString year = rows.field(QStringLiteral("kurzname")).toString();
            years.insert(year);
            // Three months on, a date falls into the calendar year that bears the name of its
            // budget year: 2026-09-30 becomes 2026-12-30 and gives 2026, 2026-10-01 becomes
            // 2027-01-01 and gives 2027.
            EXPECT_EQ(QString::number(date.date().addMonths(3).year()), year)
                << rows.field(QStringLiteral("liste")).toString().toStdString();
            EXPECT_LE(date.date(), today);
            // The number of a list begins with its budget year and a hyphen, not with the calendar
            // year of its date.
            EXPECT_TRUE(rows.field(QStringLiteral("liste")).toString().startsWith(year + u'-'));
        }
        const QSet<QString> expected{
            QString::number(c.budgetYear - 3), QString::number(c.budgetYear - 2),
            QString::number(c.budgetYear - 1), QString::number(c.budgetYear)};
        // The current budget year and the three before it must occur, and no others. For
        // 2026-10-01 these are 2024 to 2027. An empty result would pass through the loop unnoticed
        // and fails here.
        EXPECT_EQ(years, expected);
        EXPECT_EQ(
            count(*db, QStringLiteral("select count(*) as n from logs where Reltable1 is null")),
            0);
    }
}

TEST_F(DemoDatabaseTest, HoldsTheCasesTheReportsKnow)
{
    auto db = make(QStringLiteral("demo.sqlite"),
                   {QStringLiteral("--today"), QStringLiteral("2026-12-22")});
    // Each query counts what must be there at least once.
    for (const char* sql : {
             "select count(distinct dsart) as n from logs where dsart between 1 and 7",
             "select count(*) as n from listenart where text = 'Holzliste' and ifnull(disable,0) = "
             "0",
             "select count(*) as n from listenart where ifnull(disable,0) <> 0 and listenart in "
             "(select listenart from logs)",
             "select count(*) as n from logs where los is null",
             "select count(distinct los) as n from logs where los in ('7', '12a', 'a12')",
             "select count(*) as n from personal where vorname is null and id_personal in "
             "(select mandanten_id from logs)",
             "select count(*) as n from personal where strasse is not null and plz is not null",
             "select count(*) as n from (select liste, los from logs group by liste, los having "
             "count(distinct dsart) > 1)",
             "select count(*) as n from (select liste from logs group by liste having "
             "count(distinct mandanten_id) > 1)",
             "select count(*) as n from listenkopf where ID_Access_levels > 0",
             "select count(*) as n from naturalvollzug n inner join logs l on l.liste = n.liste "
             "and l.id_waldort = n.id_waldort",
             "select count(*) as n from logs l inner join nutzungsart u on l.na = u.na",
             "select count(*) as n from logs_rech where r_kunde is not null",
             "select count(*) as n from logs_rech where a2_kunde <> '' and a3_kunde <> ''",
             // An advance invoice that the lookup of a lot's A3 customer finds.
             "select count(*) as n from HEADERRECH HR inner join NN_POSITIONEN NP on "
             "HR.R_NAME = NP.NN_NAME and HR.VER_TYPE = NP.VER_TYPE and NP.mas = 1 where "
             "HR.VER_TYPE = 'A3' and HR.BUCHNR_ID in (select BUCHNR_ID from BUCHNR where "
             "BUCHUNGSTEXT = 'Abschlagszahlung' limit 1) and NN_NAME in (select WILDURS from "
             "NN_POSITIONEN where WILDURS is not null) and NP.KUNDE_ID in (select a3_kunde from "
             "logs_rech)",
         }) {
        // The query is printed on failure, as the line number is the same for the whole list.
        EXPECT_GT(count(*db, QString::fromUtf8(sql)), 0) << sql;
    }
    // Each comparison gives 1 for a field that is null or empty and 0 otherwise, so the sum tells
    // how many of the five fields are blank. It can be 0 to 5, and six distinct sums mean that
    // each of these numbers occurs.
    EXPECT_EQ(count(*db, QStringLiteral("select count(distinct (ifnull(wo2,'') = '') + "
                                        "(ifnull(wo3,'') = '') + (ifnull(wo4,'') = '') + "
                                        "(ifnull(wo5,'') = '') + (ifnull(wo6,'') = '')) as n "
                                        "from waldort")),
              6);
}

TEST_F(DemoDatabaseTest, SameOptionsGiveTheSameFile)
{
    // The returned database is not kept, so it is closed again before the files are read. The
    // fixed day keeps the two runs from depending on the clock.
    make(QStringLiteral("a.sqlite"), {QStringLiteral("--today"), QStringLiteral("2026-03-01")});
    make(QStringLiteral("b.sqlite"), {QStringLiteral("--today"), QStringLiteral("2026-03-01")});
    QFile a(m_dir.filePath(QStringLiteral("a.sqlite")));
    QFile b(m_dir.filePath(QStringLiteral("b.sqlite")));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    // EXPECT_TRUE on the comparison keeps a failure from printing the contents of both files.
    EXPECT_TRUE(a.readAll() == b.readAll());
}

TEST_F(DemoDatabaseTest, SizedDatabaseHasListsTimesLotsTimesLogs)
{
    // The sizes multiply: 8 lists with 3 lots each make 24 lots, and 5 logs in each lot make 120
    // rows.
    auto db = make(QStringLiteral("sized.sqlite"),
                   {QStringLiteral("--today"), QStringLiteral("2026-03-01"),
                    QStringLiteral("--lists"), QStringLiteral("8"), QStringLiteral("--lots"),
                    QStringLiteral("3"), QStringLiteral("--logs"), QStringLiteral("5")});
    EXPECT_EQ(count(*db, QStringLiteral("select count(distinct liste) as n from logs")), 8);
    // A lot is told apart by list, los and dsart together; a missing los is written as '<leer>'.
    EXPECT_EQ(count(*db, QStringLiteral("select count(*) as n from (select distinct liste, "
                                        "ifnull(los,'<leer>'), dsart from logs)")),
              24);
    EXPECT_EQ(count(*db, QStringLiteral("select count(*) as n from logs")), 120);
}

// What the comparison of the report's two ways of reading needs, in random
// databases of every size that has lots enough.
TEST_F(DemoDatabaseTest, RandomDatabasesHoldTheHardCases)
{
    // The sizes are texts because they go straight to the command line. No day is given here, so
    // the checks must hold whatever day the generator then takes.
    const struct {
        const char* seed;
        const char* lists;
        const char* lots;
        const char* logs;
    } sizes[] = {{"1", "7", "8", "3"}, {"2", "24", "9", "4"}, {"9", "12", "40", "2"}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(size.seed);
        auto db = make(QStringLiteral("seed%1.sqlite").arg(QString::fromLatin1(size.seed)),
                       {QStringLiteral("--seed"), QString::fromLatin1(size.seed),
                        QStringLiteral("--lists"), QString::fromLatin1(size.lists),
                        QStringLiteral("--lots"), QString::fromLatin1(size.lots),
                        QStringLiteral("--logs"), QString::fromLatin1(size.logs)});
        // Several queries group by lot and ask for more than one distinct value within it.
        // count(distinct) leaves out nulls, so zustext5 goes through ifnull to let null and empty
        // count as one value. In the last query sum() adds up comparisons that give 1 or 0, so
        // both sums are positive just when a lot has a null district as well as an empty one.
        for (const char* sql : {
                 // a lot key in two spellings
                 "select count(*) as n from (select liste, los from logs where los is not null "
                 "group by liste, los collate nocase having count(distinct los collate binary) > "
                 "1)",
                 "select count(*) as n from logs where los is null",
                 "select count(*) as n from logs where dsart is null",
                 // a lot without owner row: its client has no personal record
                 "select count(*) as n from logs where mandanten_id not in (select id_personal "
                 "from personal)",
                 "select count(*) as n from (select liste from logs group by liste having "
                 "count(distinct mandanten_id) > 1)",
                 "select count(*) as n from (select liste, los, dsart from logs group by liste, "
                 "los, dsart having count(distinct ifnull(zustext5,'')) > 1)",
                 "select count(*) as n from logs_rech r inner join personal p on p.id_personal = "
                 "r.r_kunde where p.vorname is null",
                 // a lot whose owner rows name two A3 customers
                 "select count(*) as n from (select l.liste from logs l inner join logs_rech r on "
                 "r.id_log = l.id_log group by l.liste, l.los, l.dsart having count(distinct "
                 "r.a3_kunde) > 1)",
                 // a lot whose logs name the district as null and as empty
                 "select count(*) as n from (select l.liste from logs l inner join waldort w on "
                 "w.id_waldort = l.id_waldort group by l.liste, l.los, l.dsart having "
                 "sum(w.wo1 is null) > 0 and sum(w.wo1 = '') > 0)",
             }) {
            EXPECT_GT(count(*db, QString::fromUtf8(sql)), 0) << sql;
        }
    }
}

TEST_F(DemoDatabaseTest, SeedsGiveOtherData)
{
    // The day and the sizes are the same for the three files, so the seed is the one option that
    // differs.
    const QStringList sized{QStringLiteral("--today"), QStringLiteral("2026-03-01"),
                            QStringLiteral("--lists"), QStringLiteral("4"),
                            QStringLiteral("--lots"),  QStringLiteral("3"),
                            QStringLiteral("--logs"),  QStringLiteral("2")};
    make(QStringLiteral("a.sqlite"), sized + QStringList{QStringLiteral("--seed"), "1"});
    make(QStringLiteral("b.sqlite"), sized + QStringList{QStringLiteral("--seed"), "1"});
    make(QStringLiteral("c.sqlite"), sized + QStringList{QStringLiteral("--seed"), "2"});
    // Gives an empty array when the file cannot be opened.
    auto bytes = [this](const char* name) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Without this check two unreadable files would both be empty and count as equal in the next
    // line.
    EXPECT_FALSE(bytes("a.sqlite").isEmpty());
    EXPECT_TRUE(bytes("a.sqlite") == bytes("b.sqlite"));
    EXPECT_FALSE(bytes("a.sqlite") == bytes("c.sqlite"));
}

TEST_F(DemoDatabaseTest, SummaryCountsListsPerTypeAndYear)
{
    make(QStringLiteral("s.sqlite"), {QStringLiteral("--today"), QStringLiteral("2026-03-01")});
    // The summary is read from a database made before, in a second run of the generator that
    // prints to standard output. A failed run gives a text without the expected years and shows
    // its message here.
    const QString summary =
        runGenerator({QStringLiteral("--summary"), m_dir.filePath(QStringLiteral("s.sqlite"))});
    EXPECT_TRUE(summary.contains(QStringLiteral("2023"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("2026"))) << summary.toStdString();
    // section() counts from 0, so this is the third line of the output.
    const QString holz = summary.section(u'\n', 2, 2);
    EXPECT_TRUE(holz.startsWith(QStringLiteral("Holzliste "))) << summary.toStdString();
    // simplified() reduces the padding between columns to single blanks, so the check does not
    // depend on column widths. The four numbers fit the four budget years 2023 to 2026 that end
    // with the given day.
    EXPECT_EQ(holz.simplified(), QStringLiteral("Holzliste 7 7 7 7"));
}

} // namespace
} // namespace kl
