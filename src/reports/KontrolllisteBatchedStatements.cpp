#include "reports/KontrolllisteBatchedStatements.h"

#include "database/SqlDialect.h"
#include "reports/KontrolllisteStatements.h"

namespace kl {

// On SQLite the texts compare and group as in the sheet's own statements:
// in kl_text, a group showing the least of its texts (shownText).

namespace {

const SqlText kListTypeJoin = listTypeJoinText();
const QString kDsartGroup = dsartGroup();

// "(?,?,...)" with every value bound.
SqlStatement& valuesIn(SqlStatement& statement, const QVariantList& values)
{
    QString marks;
    marks.reserve(values.size() * 2 + 2);
    marks += QLatin1Char('(');
    for (qsizetype i = 0; i < values.size(); ++i) {
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
        statement.bind(values.at(i));
    }
    marks += QStringLiteral(") ");
    return statement.append(marks);
}

// The head of a lot's row: list, lot key and dsart, the lot key as the lot
// query has it.
SqlStatement lotRows(const SqlText& columns)
{
    SqlStatement statement;
    statement.line("select logs.liste as liste, " + shownText(lotKeyText()) + " as lot, dsart, " +
                   columns);
    return statement;
}

SqlStatement& listsIn(SqlStatement& statement, const QStringList& lists)
{
    return statement.line(QStringLiteral("where "))
        .appendSameTextIn(QStringLiteral("logs.liste"), lists, QStringLiteral("logs"))
        .append(QStringLiteral(" "));
}

SqlText lotTerms()
{
    return collated("logs.liste") + ", " + collated(lotKeyText()) + ", " + collated("dsart");
}

SqlStatement& groupByLot(SqlStatement& statement, const SqlText& more = SqlText())
{
    return statement.line("group by " + lotTerms() + more);
}

// The same terms as the grouping, so that SQLite sorts the rows only once.
SqlStatement& orderByLot(SqlStatement& statement, const SqlText& more = SqlText())
{
    return statement.line("order by " + lotTerms() + more);
}

SqlStatement invoicesStatement(const QString& verType, const QStringList& customerIds)
{
    const SqlText name = isNull("HR.R_NAME", "''");
    SqlStatement statement;
    statement.line("SELECT NP.KUNDE_ID AS KUNDE_ID, " + shownText(name) + " AS ABSCHLAGSRECHNUNG ");
    appendInvoiceSource(statement, verType);
    statement
        .appendSameTextIn(QStringLiteral("NP.KUNDE_ID"), customerIds,
                          QStringLiteral("NN_POSITIONEN"), QStringLiteral(" IN "))
        .append(QStringLiteral(" "))
        .line("AND " + collated("NN_NAME") +
              " IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE WILDURS IS NOT NULL)")
        .line("GROUP BY " + collated("NP.KUNDE_ID") + ", " + collated(name))
        // A customer's positions in the order SQLite stores them, as the
        // exact statement meets them; SQL Server's order is its own there too,
        // and its tables need no column beyond the ones that statement reads.
        .line("ORDER BY NP.KUNDE_ID" + sqliteOnly(QStringLiteral(", min(NP.rowid)")));
    return statement;
}

} // namespace

SqlStatement batchedClientPersonalStatement(const QVariantList& idsPersonal)
{
    SqlStatement statement;
    statement
        .line(QStringLiteral(
            "SELECT ID_PERSONAL, VORNAME, NAME, nation, plz, ort, strasse FROM PERSONAL"))
        .line(QStringLiteral("WHERE ID_PERSONAL IN "));
    valuesIn(statement, idsPersonal);
    return statement;
}

namespace {

// The lots of a list in the order of their first logs, with their sums; a
// lot is one dsart, so one dsart group. SQLite orders the sheet's own lot
// statement so too.
SqlStatement lotsStatement(const QString& listType, const QStringList& lists, const SqlText& more)
{
    SqlStatement statement =
        lotRows("min(logs.id_log) as first_log, sum (kubatur) as kubatur, "
                "sum (kubrm) as kubrm, sum(kubatro) as kubatro, sum([STK]) as stk, " +
                kDsartGroup + " as dsart_group " + more);
    statement.line(QStringLiteral("From logs ")).line(kListTypeJoin).bind(listType);
    listsIn(statement, lists);
    groupByLot(statement, ", " + kDsartGroup);
    statement.line(QStringLiteral("order by logs.liste, first_log"));
    return statement;
}

// A lot's average piece volume: its dsart group decides the volume.
SqlText averagePieceVolumeColumn()
{
    return "case when (" + kDsartGroup + ") = 1 then " + averagePieceVolume("kubatur") + "Else " +
           averagePieceVolume("kubrm") + "end As dkub";
}

} // namespace

SqlStatement batchedLotsStatement(const QString& listType, const QStringList& lists)
{
    return lotsStatement(listType, lists, SqlText());
}

SqlStatement batchedHolzlisteLotsStatement(const QString& listType, const QStringList& lists)
{
    return lotsStatement(listType, lists, ", " + averagePieceVolumeColumn() + " ");
}

// Every log of the lots with the values its lot lists: the codes and the
// location levels as stored. The caller groups them per lot as the sheet's
// own statements do; sorting all logs of a chunk once for each of these
// cost the database more than all else. Unqualified, as the sheet's own
// statements name them: the office's layout may hold them in another table.
namespace {

void appendLotLogColumns(SqlStatement& statement, LotLogColumns columns)
{
    statement.line("select logs.liste as liste, " + lotKeyText() +
                   " as lot, dsart, los, ha, hs, gkl, wo1, wo2, wo3, wo4, wo5, wo6");
    if (columns == LotLogColumns::CodesAndVolumes)
        statement.line(
            QStringLiteral(", logs.id_log as id_log, kubatur, kubrm, kubatro, [STK] as stk"));
}

void appendBillingColumns(SqlStatement& statement)
{
    statement.line(QStringLiteral("a3_name, a3_kunde, a2_name, a2_kunde, frei5, zustext5, "))
        .line("buyer.id_personal as buyer, " + isNull("buyer.vorname", "''") + " as vorname, " +
              isNull("buyer.name", "''") + " as name" +
              sqliteOnly(QStringLiteral(", logs_rech.rowid as billing_row")));
}

void appendBillingJoins(SqlStatement& statement)
{
    statement
        .line(QStringLiteral("left join personal on logs.mandanten_id = personal.id_personal "))
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "))
        .line(QStringLiteral("left join (select id_personal, vorname, name from personal) as buyer "
                             "on logs_rech.r_kunde = buyer.id_personal "));
}

const QString kLocationJoin =
    QStringLiteral("left join waldort on logs.id_waldort = waldort.id_waldort");

} // namespace

SqlStatement batchedLotLogsStatement(const QString& listType, const QStringList& lists,
                                     LotLogColumns columns)
{
    SqlStatement statement;
    appendLotLogColumns(statement, columns);
    statement.line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(listType)
        .line(kLocationJoin);
    listsIn(statement, lists);
    return statement;
}

// Every log of the lots with its billing rows: the client's personal record
// (the owner rows count only logs that have one), the owner columns as
// stored, and each billing row's buyer. The buyer's record is read through
// a subquery of its own, so that no column the sheet's statements name
// unqualified meets the personal table twice; the columns are unqualified
// as there, since the office's layout may hold them in logs or logs_rech.
SqlStatement batchedLotBillingStatement(const QString& listType, const QStringList& lists)
{
    SqlStatement statement;
    statement.line("select logs.liste as liste, " + lotKeyText() +
                   " as lot, dsart, logs.id_log as id_log, personal.id_personal as id_personal, ");
    appendBillingColumns(statement);
    statement.line(QStringLiteral("from logs ")).line(kListTypeJoin).bind(listType);
    appendBillingJoins(statement);
    listsIn(statement, lists);
    return statement;
}

// The lot logs' joins first and the billing rows' after them: SQLite nests
// each left join inside the tables before it, so a log's location comes
// with each of its billing rows.
SqlStatement batchedLotLogsWithBillingStatement(const QString& listType, const QStringList& lists)
{
    SqlStatement statement;
    appendLotLogColumns(statement, LotLogColumns::CodesAndVolumes);
    statement.line(QStringLiteral(", personal.id_personal as id_personal, "));
    appendBillingColumns(statement);
    statement
        .line(QStringLiteral(", logs.rowid as kl_log, listenart.rowid as kl_list_type, "
                             "waldort.rowid as kl_location"))
        .line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(listType)
        .line(kLocationJoin);
    appendBillingJoins(statement);
    listsIn(statement, lists);
    return statement;
}

QStringList lotLogsWithBillingTables()
{
    return {QStringLiteral("logs"), QStringLiteral("listenart"), QStringLiteral("waldort"),
            QStringLiteral("personal"), QStringLiteral("logs_rech")};
}

QStringList lotLogsWithBillingColumns()
{
    return {QStringLiteral("dsart"),    QStringLiteral("los"),      QStringLiteral("ha"),
            QStringLiteral("hs"),       QStringLiteral("gkl"),      QStringLiteral("wo1"),
            QStringLiteral("wo2"),      QStringLiteral("wo3"),      QStringLiteral("wo4"),
            QStringLiteral("wo5"),      QStringLiteral("wo6"),      QStringLiteral("kubatur"),
            QStringLiteral("kubrm"),    QStringLiteral("kubatro"),  QStringLiteral("STK"),
            QStringLiteral("a3_name"),  QStringLiteral("a3_kunde"), QStringLiteral("a2_name"),
            QStringLiteral("a2_kunde"), QStringLiteral("frei5"),    QStringLiteral("zustext5")};
}

QString lotTermsOfSumsText(bool withAverages)
{
    SqlStatement statement;
    statement
        .line("select " + kDsartGroup + " as dsart_group" +
              (withAverages ? ", " + averagePieceVolumeColumn() : SqlText()))
        .line(QStringLiteral("from (select ? as dsart, ? as kubatur, ? as kubrm, ? as stk) "
                             "as logs"));
    return statement.text(SqlDialect::Sqlite);
}

SqlStatement batchedAveragePieceVolumeStatement(const QStringList& lists)
{
    SqlStatement statement = lotRows("case when (" + kDsartGroup + ") = 1 then ");
    statement.line(averagePieceVolume(QStringLiteral("kubatur")))
        .line(QStringLiteral("Else "))
        .line(averagePieceVolume(QStringLiteral("kubrm")))
        .line(QStringLiteral("end As dkub, ") + kDsartGroup + QStringLiteral(" as dsart_group "))
        .line(QStringLiteral("From logs "))
        .line(holzlisteJoin());
    listsIn(statement, lists);
    groupByLot(statement, ", " + kDsartGroup);
    orderByLot(statement, ", " + kDsartGroup);
    return statement;
}

SqlStatement batchedLogCountStatement(const QStringList& lists)
{
    SqlStatement statement;
    // Counted per stored spelling in the order of the index, then the
    // spellings that are one list added.
    statement.line("select " + shownText("liste") + " as liste, sum(logs) as logs from (")
        .line(QStringLiteral("select logs.liste as liste, count(*) as logs"))
        .line(QStringLiteral("from logs "));
    listsIn(statement, lists);
    statement.line(QStringLiteral("group by logs.liste"))
        .line(") as spellings group by " + collated("liste"));
    return statement;
}

SqlStatement batchedLotCountStatement(const QString& listType, const QStringList& lists)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select liste, count(*) as lots from ("))
        .line("select " + shownText("logs.liste") + " as liste")
        .line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(listType);
    listsIn(statement, lists);
    groupByLot(statement);
    statement.line(") as lots group by " + collated("liste"));
    return statement;
}

SqlStatement batchedA3InvoicesStatement(const QStringList& customerIds)
{
    return invoicesStatement(QStringLiteral("A3"), customerIds);
}

SqlStatement batchedA2InvoicesStatement(const QStringList& customerIds)
{
    return invoicesStatement(QStringLiteral("A2"), customerIds);
}

} // namespace kl
