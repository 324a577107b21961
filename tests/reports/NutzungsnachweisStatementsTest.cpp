/*
 * Compares the two report statements character by character with the SQL Server text and the bound
 * values they must produce, then runs the use-type statement on SQLite. The first two tests need
 * no database: they ask the SqlStatement for its text and its values. The third executes the
 * statement on a small fixture and checks the groups, the place of the total and its amount. A
 * change to a statement's wording, blanks or order of placeholders has to be made in the expected
 * text and values too.
 */
#include "reports/NutzungsnachweisStatements.h"
#include "database/Database.h"
#include "support/SqliteFixture.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// Lines are parted by a carriage return alone, without a line feed. The line comment "--order by
// id_na" in the use-type statement depends on such a break: joined by blanks, it would swallow the
// closing ") as detail2" line.
QString joinedByCarriageReturns(const QStringList& lines)
{
    return lines.join(QLatin1Char('\r'));
}

TEST(NutzungsnachweisStatements, LocationStatementReadsAsTheServerTakesIt)
{
    // The isnull around both na columns in the naturalvollzug join lets a NULL on one side meet a
    // NULL on the other; a plain equals is never true for two NULLs, and the area would be
    // missing.
    const QString expected = joinedByCarriageReturns({
        "select wo1, wo2, wo3, wo4, wo5, wo6, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, "
        "sum(gesamt) as gesamt, flaeche ",
        "from ( ",
        "select isnull(wo1,'')as wo1, isnull(wo2,'')as wo2, isnull(wo3,'')as wo3, "
        "isnull(wo4,'')as wo4, isnull(wo5,'')as wo5, isnull(wo6,'')as wo6, ",
        "(select sum(kubatur) from logs  inner join listenart on listenart.listenart = "
        "logs.listenart and listenart.text = ? where logs.id_log = l.id_log and isnull(ka,'') = '' "
        "AND isnull(hs,'') <> 'nh' ) as planm, ",
        "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
        "logs.listenart and listenart.text = ? where logs.id_log = l.id_log and isnull(ka,'') <> "
        "'' AND isnull(hs,'') <> 'nh' ) as ze, ",
        "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
        "logs.listenart and listenart.text = ? where logs.id_log = l.id_log and isnull(hs,'') = "
        "'nh') as nh, ",
        "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
        "logs.listenart and listenart.text = ? where logs.id_log = l.id_log) as gesamt, "
        "naturalvollzug.flaeche ",
        "From logs l  inner join listenart on listenart.listenart = l.listenart and "
        "listenart.text = ? ",
        "left join waldort on l.id_waldort = waldort.id_waldort ",
        "left join naturalvollzug on naturalvollzug.liste = l.liste and naturalvollzug.id_waldort "
        "= l.id_waldort and isnull(l.na,'') = isnull(naturalvollzug.na,'') ",
        "where l.liste in (?,?,?) ",
        ") as detail group by wo1, wo2, wo3, wo4, wo5, wo6, flaeche ",
    });
    // The list number with a quote in it shows that numbers are bound and not written into the
    // text, which holds just three question marks for the three lists.
    const SqlStatement statement =
        nutzungsnachweisWOStatement("Brennholzliste", {"101", "102", "1'03"});
    EXPECT_EQ(statement.text(SqlDialect::SqlServer), expected);

    // Values stand in the order of the question marks: the list type five times, for the four
    // subselects and the join of the main select, then the three list numbers.
    const QVariantList expectedValues = {"Brennholzliste",
                                         "Brennholzliste",
                                         "Brennholzliste",
                                         "Brennholzliste",
                                         "Brennholzliste",
                                         "101",
                                         "102",
                                         "1'03"};
    EXPECT_EQ(statement.values(), expectedValues);
}

TEST(NutzungsnachweisStatements, UseTypeStatementReadsAsTheServerTakesIt)
{
    // Grouping twice keeps an area from being added once per log. The inner level groups by the id
    // of the naturalvollzug row, so two logs sharing an area of 1.5 become one row with 1.5; the
    // outer sum over these rows gives 1.5 and not 3.
    const QString expected = joinedByCarriageReturns({
        "select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as gesamt, "
        "sum(flaeche) as flaeche ",
        "From ",
        "( ",
        "select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as gesamt, "
        "flaeche as flaeche ",
        "from( ",
        "select nutzungsart.na_lang, ",
        "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
        "logs.listenart and listenart.text = 'Holzliste' where logs.id_log = l.id_log and "
        "isnull(ka,'') = '' AND isnull(hs,'') <> 'nh' ) as planm, ",
        "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
        "logs.listenart and listenart.text = 'Holzliste' where logs.id_log = l.id_log and "
        "isnull(ka,'') <> '' AND isnull(hs,'') <> 'nh') as ze, ",
        "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
        "logs.listenart and listenart.text = 'Holzliste' where logs.id_log = l.id_log and "
        "isnull(hs,'') = 'nh') as nh, ",
        "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
        "logs.listenart and listenart.text = 'Holzliste' where logs.id_log = l.id_log) as gesamt, ",
        "naturalvollzug.flaeche, nutzungsart.id id_na, naturalvollzug.id ",
        "From logs l  inner join listenart on listenart.listenart = l.listenart and listenart.text "
        "= 'Holzliste' ",
        "left join nutzungsart on l.na = nutzungsart.na ",
        "left join naturalvollzug on naturalvollzug.liste = l.liste and naturalvollzug.na = l.na "
        "and l.id_waldort = naturalvollzug.id_waldort ",
        "where l.liste in (?,?) ",
        ") as detail group by na_lang,detail.id, id_na, flaeche --order by id_na ",
        ") as detail2 group by na_lang with rollup",
    });
    const SqlStatement statement = nutzungsnachweisNAStatement({"101", "102"});
    EXPECT_EQ(statement.text(SqlDialect::SqlServer), expected);
    // The list type is the literal 'Holzliste' in this statement, so the list numbers are the only
    // values.
    EXPECT_EQ(statement.values(), (QVariantList{"101", "102"}));
}

// The use-type rows, then the grand total last, whatever the use types are
// called; the comment before the last line must not hide it.
TEST(NutzungsnachweisStatements, UseTypeTotalComesLastOnSqlite)
{
    // Log 3 has a NULL na, so its left join finds no name. The total row has no name either, and
    // only its position tells the two apart.
    test::SqliteFixture fixture(R"(
        insert into listenart values (1, 'Holzliste', 0);
        insert into nutzungsart values (1, 'VN', 'Vornutzung'), (2, 'EN', 'Endnutzung');
        insert into logs (id_log, liste, listenart, na, kubatur) values
            (1, '101', 1, 'VN', 10), (2, '101', 1, 'EN', 4), (3, '101', 1, null, 1);
    )");
    auto database = Database::open(fixture.connectionText());
    // SQLite has no WITH ROLLUP and ends a "--" comment at a line feed only, so this run depends
    // on text made for its own dialect.
    RowSet rows = database->execute(nutzungsnachweisNAStatement({"101"}));

    QStringList useTypes;
    QVariant lastGesamt;
    while (!rows.eof()) {
        useTypes << rows.field("na_lang").toString();
        // Overwritten on each row, so after the loop it holds the total: 10 + 4 + 1 = 15.
        lastGesamt = rows.field("gesamt");
        rows.moveNext();
    }
    // Three groups and the total. Another count has to stop the test here, as last() and
    // removeLast() need a list that is not empty.
    ASSERT_EQ(useTypes.size(), 4);
    EXPECT_EQ(useTypes.last(), QString());
    // With the total gone, the empty name that remains is the group of log 3.
    useTypes.removeLast();
    useTypes.sort();
    EXPECT_EQ(useTypes, (QStringList{"", "Endnutzung", "Vornutzung"}));
    EXPECT_DOUBLE_EQ(lastGesamt.toDouble(), 15.0);
}

} // namespace
} // namespace kl
