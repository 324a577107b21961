/*
 * Holds the batched statements of the report to written-out SQL Server texts and bound values, and
 * runs their SQLite texts on the schema. Both tests draw on one table, where each entry pairs a
 * built statement with its text and the values in the order of the question marks. A last test
 * fills a statement up to the limit of values and counts its marks.
 */
#include "reports/KontrolllisteBatchedStatements.h"
#include "support/SqliteFixture.h"
#include "support/StatementGoldens.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

const QString kType = QStringLiteral("Holzliste");
// Two keys are the smallest number that shows the comma between the marks, as in (?,?).
const QStringList kLists{QStringLiteral("101"), QStringLiteral("102")};
const QStringList kCustomers{QStringLiteral("K1"), QStringLiteral("K2")};
// The mark for the type stands in the join on listenart, ahead of the marks in the where clause,
// so its value comes first. The marks have no names; swapping the values would compare the type
// with list numbers.
const QVariantList kTypeAndListValues{kType, QStringLiteral("101"), QStringLiteral("102")};
// For statements that bind no type: the average piece volume has 'Holzliste' written into its
// text, and the log count does not join listenart at all.
const QVariantList kListValues{QStringLiteral("101"), QStringLiteral("102")};
// The invoice statements bind only the customer ids; 'A3' and 'A2' are part of their texts.
const QVariantList kCustomerValues{QStringLiteral("K1"), QStringLiteral("K2")};

using test::Golden;

// Each call builds the statements anew, so the two tests share no state. A new batched statement
// needs an entry here to be covered by both of them, with its values listed in the order in which
// their marks appear in the text.
std::vector<Golden> goldens()
{
    // In the lot texts, logs without a lot fall together with those whose lot is '<leer>'. dsart
    // 1, 5 and 6 share dsart_group 1, but dsart is grouped too, so they remain separate rows. The
    // average divides kubatur for group 1 and kubrm for the others; a piece sum of 0 is replaced
    // by 1, so a volume of 7 with no pieces gives 7 rather than a division by zero. The lot count
    // first makes one row per list, lot and dsart and then counts those: lot 7 with dsart 1 and 2
    // counts as two.
    return {
        {"client personal",
         batchedClientPersonalStatement({5, 6}),
         "SELECT ID_PERSONAL, VORNAME, NAME, nation, plz, ort, strasse FROM PERSONAL\r"
         "WHERE ID_PERSONAL IN (?,?) ",
         {5, 6}},
        {"lots", batchedLotsStatement(kType, kLists),
         "select logs.liste as liste, isnull(los,'<leer>') as lot, dsart, min(logs.id_log) as "
         "first_log, sum (kubatur) as kubatur, sum (kubrm) as kubrm, sum(kubatro) as kubatro, "
         "sum([STK]) as stk, case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end "
         "as dsart_group \r"
         "From logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "where logs.liste in (?,?) \r"
         "group by logs.liste, isnull(los,'<leer>'), dsart, case when dsart = 1 or dsart = 5 or "
         "dsart = 6 then 1 else dsart end\r"
         "order by logs.liste, first_log",
         kTypeAndListValues},
        {"Holzliste lots", batchedHolzlisteLotsStatement(kType, kLists),
         "select logs.liste as liste, isnull(los,'<leer>') as lot, dsart, min(logs.id_log) as "
         "first_log, sum (kubatur) as kubatur, sum (kubrm) as kubrm, sum(kubatro) as kubatro, "
         "sum([STK]) as stk, case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end "
         "as dsart_group , case when (case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else "
         "dsart end) = 1 then isnull(Round(sum(kubatur)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 "
         "Else sum(isnull(stk,0)) END,2) ,0) Else isnull(Round(sum(kubrm)/ CASE WHEN "
         "sum(isnull(stk,0)) = 0 Then 1 Else sum(isnull(stk,0)) END,2) ,0) end As dkub \r"
         "From logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "where logs.liste in (?,?) \r"
         "group by logs.liste, isnull(los,'<leer>'), dsart, case when dsart = 1 or dsart = 5 or "
         "dsart = 6 then 1 else dsart end\r"
         "order by logs.liste, first_log",
         kTypeAndListValues},
        {"lot logs", batchedLotLogsStatement(kType, kLists),
         "select logs.liste as liste, isnull(los,'<leer>') as lot, dsart, los, ha, hs, gkl, wo1, "
         "wo2, wo3, wo4, wo5, wo6\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "left join waldort on logs.id_waldort = waldort.id_waldort\r"
         "where logs.liste in (?,?) ",
         kTypeAndListValues},
        {"average piece volume", batchedAveragePieceVolumeStatement(kLists),
         "select logs.liste as liste, isnull(los,'<leer>') as lot, dsart, case when (case when "
         "dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end) = 1 then \r"
         "isnull(Round(sum(kubatur)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 Else "
         "sum(isnull(stk,0)) END,2) ,0) \r"
         "Else \r"
         "isnull(Round(sum(kubrm)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 Else sum(isnull(stk,0)) "
         "END,2) ,0) \r"
         "end As dkub, case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end as "
         "dsart_group \r"
         "From logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text "
         "='Holzliste' \r"
         "where logs.liste in (?,?) \r"
         "group by logs.liste, isnull(los,'<leer>'), dsart, case when dsart = 1 or dsart = 5 or "
         "dsart = 6 then 1 else dsart end\r"
         "order by logs.liste, isnull(los,'<leer>'), dsart, case when dsart = 1 or dsart = 5 or "
         "dsart = 6 then 1 else dsart end",
         kListValues},
        {"lot billing", batchedLotBillingStatement(kType, kLists),
         "select logs.liste as liste, isnull(los,'<leer>') as lot, dsart, logs.id_log as id_log, "
         "personal.id_personal as id_personal, \r"
         "a3_name, a3_kunde, a2_name, a2_kunde, frei5, zustext5, \r"
         "buyer.id_personal as buyer, isnull(buyer.vorname,'') as vorname, isnull(buyer.name,'') "
         "as name\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "left join personal on logs.mandanten_id = personal.id_personal \r"
         "left join logs_rech on logs.id_log = logs_rech.id_log \r"
         "left join (select id_personal, vorname, name from personal) as buyer on "
         "logs_rech.r_kunde "
         "= buyer.id_personal \r"
         "where logs.liste in (?,?) ",
         kTypeAndListValues},
        {"log count", batchedLogCountStatement(kLists),
         "select liste as liste, sum(logs) as logs from (\r"
         "select logs.liste as liste, count(*) as logs\r"
         "from logs \r"
         "where logs.liste in (?,?) \r"
         "group by logs.liste\r"
         ") as spellings group by liste",
         kListValues},
        {"lot count", batchedLotCountStatement(kType, kLists),
         "select liste, count(*) as lots from (\r"
         "select logs.liste as liste\r"
         "from logs \r"
         "inner join listenart on listenart.listenart = logs.listenart and listenart.text = ? \r"
         "where logs.liste in (?,?) \r"
         "group by logs.liste, isnull(los,'<leer>'), dsart\r"
         ") as lots group by liste",
         kTypeAndListValues},
        {"A3 invoices", batchedA3InvoicesStatement(kCustomers),
         "SELECT NP.KUNDE_ID AS KUNDE_ID, isnull(HR.R_NAME,'') AS ABSCHLAGSRECHNUNG \r"
         "FROM HEADERRECH HR \r"
         "INNER JOIN NN_POSITIONEN NP ON HR.R_NAME = NP.NN_NAME  AND HR.VER_TYPE = NP.VER_TYPE and "
         "np.mas = 1 \r"
         "WHERE HR.VER_TYPE = 'A3' and (HR.ARTIKELPREIS > 0 OR HR.ARTIKELPREIS IS NOT NULL) AND "
         "HR.BUCHNR_ID IN (SELECT TOP 1 BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
         "'Abschlagszahlung')\r"
         "AND NP.KUNDE_ID IN (?,?) \r"
         "AND NN_NAME IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE WILDURS IS NOT NULL)\r"
         "GROUP BY NP.KUNDE_ID, isnull(HR.R_NAME,'')\r"
         "ORDER BY NP.KUNDE_ID",
         kCustomerValues},
        {"A2 invoices", batchedA2InvoicesStatement(kCustomers),
         "SELECT NP.KUNDE_ID AS KUNDE_ID, isnull(HR.R_NAME,'') AS ABSCHLAGSRECHNUNG \r"
         "FROM HEADERRECH HR \r"
         "INNER JOIN NN_POSITIONEN NP ON HR.R_NAME = NP.NN_NAME  AND HR.VER_TYPE = NP.VER_TYPE and "
         "np.mas = 1 \r"
         "WHERE HR.VER_TYPE = 'A2' and (HR.ARTIKELPREIS > 0 OR HR.ARTIKELPREIS IS NOT NULL) AND "
         "HR.BUCHNR_ID IN (SELECT TOP 1 BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
         "'Abschlagszahlung')\r"
         "AND NP.KUNDE_ID IN (?,?) \r"
         "AND NN_NAME IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE WILDURS IS NOT NULL)\r"
         "GROUP BY NP.KUNDE_ID, isnull(HR.R_NAME,'')\r"
         "ORDER BY NP.KUNDE_ID",
         kCustomerValues},
    };
}

TEST(KontrolllisteBatchedStatements, SqlServerTextsReadAsTheirFragments)
{
    test::expectSqlServerTexts(goldens());
}

// The table holds no SQLite wording, so that dialect is checked by execution: a column or table
// the schema lacks makes a statement fail.
TEST(KontrolllisteBatchedStatements, SqliteTextsRunOnTheSchema)
{
    test::expectSqliteTextsRun(goldens());
}

// One mark per value, however many lists a chunk has.
TEST(KontrolllisteBatchedStatements, ListsBecomeOneMarkEach)
{
    QStringList lists;
    // One less than the limit, because the type takes a value too. The lists and the type together
    // fill the statement exactly.
    for (int i = 0; i < kMaxValuesPerStatement - 1; ++i)
        lists << QString::number(i);
    const SqlStatement statement = batchedLotsStatement(kType, lists);
    // Values and marks are counted separately, since a statement is only usable when both numbers
    // agree. Counting the question marks in the whole text works because the text has none inside
    // its literals.
    EXPECT_EQ(statement.values().size(), kMaxValuesPerStatement);
    EXPECT_EQ(statement.text(SqlDialect::SqlServer).count(QLatin1Char('?')),
              kMaxValuesPerStatement);
    // SQL Server takes at most 2100 parameters in one request, so a full statement has to stay
    // below that number.
    EXPECT_LT(kMaxValuesPerStatement, 2100);
}

} // namespace
} // namespace kl
