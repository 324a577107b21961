/*
 * Holds the wording and the bound values of the report's SQL statements in one table and checks
 * that table in two ways. goldens() calls the statement builders with sample keys and puts the
 * expected SQL Server text and parameter list beside each result. One test passes the table to the
 * text comparison, the other runs the SQLite renderings of the same entries. An entry added to the
 * table is therefore covered by both tests without further code.
 */
#include "reports/KontrolllisteStatements.h"
#include "database/Database.h"
#include "support/SqliteFixture.h"
#include "support/StatementGoldens.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// The sample lot: list type, list number, lot key and dsart. The lot key is a text even when it
// looks like a number, because the statements compare it with isnull(los,'<leer>'), which yields a
// text.
const LotFilter kLot{QStringLiteral("Holzliste"), QStringLiteral("101"), QStringLiteral("7"), 2};
// The values stand in the order of the question marks in the SQL text: the list type comes first
// because its join precedes the where clause, then list, lot key and dsart. Moving a condition
// within a statement means moving its value here too.
const QVariantList kLotValues{QStringLiteral("Holzliste"), QStringLiteral("101"),
                              QStringLiteral("7"), 2};
// For the average piece volume, whose text names 'Holzliste' literally in the join instead of
// binding the list type. That leaves three question marks, so a list with four values would shift
// each of them by one place.
const QVariantList kLotValuesWithoutType{QStringLiteral("101"), QStringLiteral("7"), 2};

using test::Golden;

// Builds the table anew on each call. An entry holds a label, the built statement, the expected
// SQL Server text and the expected values. Neighbouring string literals are joined by the
// compiler, so a line break in this source means nothing to the SQL; only \r breaks a line there.
// Blanks before \r and at the end of a text, as in the piece count, belong to the expected wording
// and must survive reformatting.
std::vector<Golden> goldens()
{
    // The lots statement reads a missing key as '<leer>', and the follow-up statements compare the
    // same expression, so such a lot finds its logs again; dsart has no such substitute, so a null
    // matches nothing. In the location, '/' + wo2 is null when the level is missing, which drops
    // the slash as well. Volume and average treat dsart 1, 5 and 6 as group 1. The average divides
    // kubatur for that group and kubrm otherwise, and a piece sum of 0 becomes 1 to avoid a
    // division by zero.
    return {
        {"client ids",
         clientIdsStatement(QStringLiteral("Holzliste"), QStringLiteral("101")),
         "select distinct personal.id_personal\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "inner join personal on logs.mandanten_id = personal.id_personal\r"
         "left join listenkopf on logs.liste = listenkopf.liste\r"
         "where logs.liste = ?",
         {QStringLiteral("Holzliste"), QStringLiteral("101")}},
        {"client personal",
         clientPersonalStatement(5),
         "SELECT VORNAME, NAME, nation, plz, ort, strasse FROM PERSONAL\r"
         "WHERE ID_PERSONAL = ?",
         {5}},
        {"lots",
         lotsStatement(QStringLiteral("Holzliste"), QStringLiteral("101")),
         "select distinct isnull(los,'<leer>') as los, dsart\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "where liste = ?",
         {QStringLiteral("Holzliste"), QStringLiteral("101")}},
        {"location", locationStatement(kLot),
         "select distinct isnull(los,'<leer>')as los, isnull(wo1,'')as wo1, "
         "isnull('/' + wo2,'')as wo2, isnull('/' + wo3,'')as wo3, isnull('/' + wo4,'')as wo4, "
         "isnull('/' + wo5,'')as wo5, isnull('/' + wo6,'')as wo6\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "left join waldort on logs.id_waldort = waldort.id_waldort\r"
         "where liste = ? and isnull(los,'<leer>') = ? and dsart = ? \r"
         "group by los, wo1, wo2, wo3, wo4, wo5, wo6\r"
         "order by los",
         kLotValues},
        {"ha", haStatement(kLot),
         "select distinct ha\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "where liste = ? and isnull(los,'<leer>') = ? and dsart = ? \r"
         "group by ha",
         kLotValues},
        {"hs", hsStatement(kLot),
         "select distinct hs\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "where liste = ? and isnull(los,'<leer>') = ? and dsart = ? \r"
         "group by hs",
         kLotValues},
        {"gkl", gklStatement(kLot),
         "select distinct gkl\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "where liste = ? and isnull(los,'<leer>') = ? and dsart = ? \r"
         "group by gkl",
         kLotValues},
        {"piece count", pieceCountStatement(kLot),
         "select sum(stk) as stk\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "where liste = ? and isnull(los,'<leer>') = ? and dsart = ? ",
         kLotValues},
        {"volume", volumeStatement(kLot),
         "select sum (kubatur) as kubatur, sum (kubrm) as kubrm, sum(kubatro) as kubatro, "
         "sum([STK]) as stk, case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end "
         "as dsart \r"
         "From logs inner join listenart on listenart.listenart = logs.listenart and "
         "listenart.text = ? \r"
         "where liste = ? and isnull(los,'<leer>') = ? and dsart = ? \r"
         "group by case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end",
         kLotValues},
        {"average piece volume", averagePieceVolumeStatement(kLot),
         "select \r"
         "case when (case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end) = 1 "
         "then \r"
         "isnull(Round(sum(kubatur)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 Else "
         "sum(isnull(stk,0)) END,2) ,0) \r"
         "Else \r"
         "isnull(Round(sum(kubrm)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 Else "
         "sum(isnull(stk,0)) END,2) ,0) \r"
         "end As dkub \r"
         "From logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text "
         "='Holzliste' \r"
         "where liste = ? and isnull(los,'<leer>') = ? and dsart = ? \r"
         "group by case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end",
         kLotValuesWithoutType},
        {"buyers", buyersStatement(kLot),
         "select distinct isnull(personal.vorname,'') as [vorname], isnull(personal.name,'') as "
         "[name] \r"
         "From logs inner join listenart on listenart.listenart = logs.listenart and "
         "listenart.text = ? \r"
         "left join logs_rech on logs.id_log = logs_rech.id_log \r"
         "inner join personal on logs_rech.r_kunde = personal.id_personal \r"
         "left join listenkopf on logs.liste = listenkopf.liste \r"
         "where logs.liste = ? and isnull(los,'<leer>') = ? and dsart = ? ",
         kLotValues},
        {"owners", ownersStatement(kLot),
         "select isnull(a3_name,'') as a3_name, isnull(a3_kunde,'') as a3_kunde, "
         "isnull(a2_name,'') as a2_name, isnull(a2_kunde,'') as a2_kunde, isnull(frei5,'') as "
         "frei5, isnull(zustext5,'') as text3 \r"
         "From logs inner join listenart on listenart.listenart = logs.listenart and "
         "listenart.text = ? \r"
         "inner join personal on logs.mandanten_id = personal.id_personal \r"
         "left join logs_rech on logs.id_log = logs_rech.id_log \r"
         "left join listenkopf on logs.liste = listenkopf.liste \r"
         "where logs.liste = ? and isnull(los,'<leer>') = ? and dsart = ? \r"
         "group by a3_name, a2_name, frei5, zustext5, a3_kunde, a2_kunde ",
         kLotValues},
        {"A3 invoices",
         a3InvoicesStatement(QStringLiteral("K1")),
         "SELECT DISTINCT isnull(HR.R_NAME,'') AS ABSCHLAGSRECHNUNG \r"
         "FROM HEADERRECH HR \r"
         "INNER JOIN NN_POSITIONEN NP ON HR.R_NAME = NP.NN_NAME  AND HR.VER_TYPE = NP.VER_TYPE "
         "and np.mas = 1 \r"
         "WHERE HR.VER_TYPE = 'A3' and (HR.ARTIKELPREIS > 0 OR HR.ARTIKELPREIS IS NOT NULL) AND "
         "HR.BUCHNR_ID IN (SELECT TOP 1 BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
         "'Abschlagszahlung')\r"
         "AND NP.KUNDE_ID = ? \r"
         "AND NN_NAME IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE WILDURS IS NOT NULL)",
         {QStringLiteral("K1")}},
        {"A2 invoices",
         a2InvoicesStatement(QStringLiteral("K2")),
         "SELECT DISTINCT isnull(HR.R_NAME,'') AS ABSCHLAGSRECHNUNG \r"
         "FROM HEADERRECH HR \r"
         "INNER JOIN NN_POSITIONEN NP ON HR.R_NAME = NP.NN_NAME  AND HR.VER_TYPE = NP.VER_TYPE "
         "and np.mas = 1 \r"
         "WHERE HR.VER_TYPE = 'A2' and (HR.ARTIKELPREIS > 0 OR HR.ARTIKELPREIS IS NOT NULL) AND "
         "HR.BUCHNR_ID IN (SELECT TOP 1 BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
         "'Abschlagszahlung')\r"
         "AND NP.KUNDE_ID = ? \r"
         "AND NN_NAME IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE WILDURS IS NOT NULL)",
         {QStringLiteral("K2")}},
    };
}

// The SQL Server wording is compared as text, without a server. A deliberate change to a statement
// therefore needs the same change in goldens(), including letter case, blanks and the order of the
// bound values.
TEST(KontrolllisteStatements, SqlServerTextsReadAsTheirFragments)
{
    test::expectSqlServerTexts(goldens());
}

// Every SQLite rendering runs on the schema; the sheet tests check what the
// rows hold.
TEST(KontrolllisteStatements, SqliteTextsRunOnTheSchema)
{
    // SQLite knows neither TOP nor a built-in isnull with two arguments, so its rendering has to
    // differ from the text in the table. Running it on the schema shows that the syntax is
    // accepted and that the tables and columns exist; the expected SQL Server text plays no part
    // in that.
    test::expectSqliteTextsRun(goldens());
}

} // namespace
} // namespace kl
