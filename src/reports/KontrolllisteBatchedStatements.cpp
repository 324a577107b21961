#include "reports/KontrolllisteBatchedStatements.h"

namespace kl {

namespace {

const QString kListTypeJoin =
    QStringLiteral("inner join listenart on listenart.listenart = logs.listenart"
                   " and listenart.text = ? ");
const QString kDsartGroup =
    QStringLiteral("case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end");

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

QVariantList variants(const QStringList& texts)
{
    QVariantList values;
    values.reserve(texts.size());
    for (const QString& text : texts)
        values << text;
    return values;
}

// The head of a lot's row: list, lot key and dsart, the lot key as the lot
// query has it (on SQLite in the collation that compares as SQL Server).
SqlStatement lotRows(const QString& columns, const QString& sqliteColumns)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select logs.liste as liste, isnull(los,'<leer>') as lot, "
                                  "dsart, ") +
                       columns,
                   QStringLiteral("select logs.liste as liste, ifnull(los,'<leer>') collate "
                                  "kl_text as lot, dsart, ") +
                       sqliteColumns);
    return statement;
}
SqlStatement lotRows(const QString& columns)
{
    return lotRows(columns, columns);
}

SqlStatement& listsIn(SqlStatement& statement, const QStringList& lists)
{
    statement.line(QStringLiteral("where logs.liste in "));
    return valuesIn(statement, variants(lists));
}

SqlStatement& groupByLot(SqlStatement& statement, const QString& more, const QString& sqliteMore)
{
    return statement.line(QStringLiteral("group by logs.liste, isnull(los,'<leer>'), dsart") + more,
                          QStringLiteral("group by logs.liste, ifnull(los,'<leer>') collate "
                                         "kl_text, dsart") +
                              sqliteMore);
}
SqlStatement& groupByLot(SqlStatement& statement, const QString& more = QString())
{
    return groupByLot(statement, more, more);
}

// The same terms as the grouping, so that SQLite sorts the rows only once.
SqlStatement& orderByLot(SqlStatement& statement, const QString& more, const QString& sqliteMore)
{
    return statement.line(QStringLiteral("order by logs.liste, isnull(los,'<leer>'), dsart") + more,
                          QStringLiteral("order by logs.liste, ifnull(los,'<leer>') collate "
                                         "kl_text, dsart") +
                              sqliteMore);
}
SqlStatement& orderByLot(SqlStatement& statement, const QString& more = QString())
{
    return orderByLot(statement, more, more);
}

// A value list of a lot: its distinct values in the order of the column, as
// the grouping of the sheet's own statement gives them.
SqlStatement codeValuesStatement(const QString& column, const QString& listType,
                                 const QStringList& lists)
{
    SqlStatement statement = lotRows(column);
    statement.line(QStringLiteral("from logs ")).line(kListTypeJoin).bind(listType);
    listsIn(statement, lists);
    groupByLot(statement, QStringLiteral(", ") + column);
    orderByLot(statement, QStringLiteral(", ") + column);
    return statement;
}

SqlStatement invoicesStatement(const QString& verType, const QStringList& customerIds)
{
    const QString where =
        QStringLiteral("WHERE HR.VER_TYPE = '") + verType +
        QStringLiteral("' and (HR.ARTIKELPREIS > 0 OR HR.ARTIKELPREIS IS NOT NULL) AND "
                       "HR.BUCHNR_ID IN (");
    SqlStatement statement;
    statement
        .line(QStringLiteral("SELECT NP.KUNDE_ID AS KUNDE_ID, isnull(HR.R_NAME,'') AS "
                             "ABSCHLAGSRECHNUNG, min(NP.id) AS first_position "),
              QStringLiteral("SELECT NP.KUNDE_ID AS KUNDE_ID, ifnull(HR.R_NAME,'') AS "
                             "ABSCHLAGSRECHNUNG, min(NP.id) AS first_position "))
        .line(QStringLiteral("FROM HEADERRECH HR "))
        .line(QStringLiteral("INNER JOIN NN_POSITIONEN NP ON HR.R_NAME = NP.NN_NAME  AND "
                             "HR.VER_TYPE = NP.VER_TYPE and np.mas = 1 "))
        .line(where + QStringLiteral("SELECT TOP 1 BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
                                     "'Abschlagszahlung')"),
              where + QStringLiteral("SELECT BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
                                     "'Abschlagszahlung' LIMIT 1)"))
        .line(QStringLiteral("AND NP.KUNDE_ID IN "));
    valuesIn(statement, variants(customerIds));
    statement
        .line(QStringLiteral("AND NN_NAME IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE "
                             "WILDURS IS NOT NULL)"))
        .line(QStringLiteral("GROUP BY NP.KUNDE_ID, isnull(HR.R_NAME,'')"),
              QStringLiteral("GROUP BY NP.KUNDE_ID, ifnull(HR.R_NAME,'') collate kl_text"))
        // A customer's positions in their order, each naming one invoice.
        .line(QStringLiteral("ORDER BY NP.KUNDE_ID, first_position"));
    return statement;
}

} // namespace

// The first log of each client orders them, as the list's logs are read in
// their order.
SqlStatement batchedClientIdsStatement(const QString& listType, const QStringList& lists)
{
    SqlStatement statement;
    statement
        .line(QStringLiteral("select logs.liste as liste, personal.id_personal as id_personal, "
                             "min(logs.id_log) as first_log"))
        .line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(listType)
        .line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal"));
    listsIn(statement, lists);
    statement.line(QStringLiteral("group by logs.liste, personal.id_personal"))
        .line(QStringLiteral("order by logs.liste, first_log"));
    return statement;
}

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

// The lots of a list in the order of their first logs, with their sums; a
// lot is one dsart, so one dsart group. On a file with statistics, as
// kl-demo-db makes them, SQLite reads the sheet's own lot statement by list
// type and list, in the logs' order, and so returns its lots in this order.
SqlStatement batchedLotsStatement(const QString& listType, const QStringList& lists)
{
    SqlStatement statement = lotRows(
        QStringLiteral("min(logs.id_log) as first_log, sum (kubatur) as kubatur, "
                       "sum (kubrm) as kubrm, sum(kubatro) as kubatro, sum([STK]) as stk, ") +
        kDsartGroup + QStringLiteral(" as dsart_group "));
    statement.line(QStringLiteral("From logs ")).line(kListTypeJoin).bind(listType);
    listsIn(statement, lists);
    groupByLot(statement, QStringLiteral(", ") + kDsartGroup);
    statement.line(QStringLiteral("order by logs.liste, first_log"));
    return statement;
}

SqlStatement batchedLocationStatement(const QString& listType, const QStringList& lists)
{
    SqlStatement statement =
        lotRows(QStringLiteral("isnull(los,'<leer>')as los, isnull(wo1,'')as wo1, "
                               "isnull('/' + wo2,'')as wo2, isnull('/' + wo3,'')as wo3, "
                               "isnull('/' + wo4,'')as wo4, isnull('/' + wo5,'')as wo5, "
                               "isnull('/' + wo6,'')as wo6"),
                QStringLiteral("ifnull(los,'<leer>')as los, ifnull(wo1,'')as wo1, "
                               "ifnull('/' || wo2,'')as wo2, ifnull('/' || wo3,'')as wo3, "
                               "ifnull('/' || wo4,'')as wo4, ifnull('/' || wo5,'')as wo5, "
                               "ifnull('/' || wo6,'')as wo6"));
    statement.line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(listType)
        .line(QStringLiteral("left join waldort on logs.id_waldort = waldort.id_waldort"));
    listsIn(statement, lists);
    groupByLot(statement, QStringLiteral(", los, wo1, wo2, wo3, wo4, wo5, wo6"));
    // As the sheet's own statement: by the row's lot key as selected, and
    // rows of one key as they were grouped.
    orderByLot(statement, QStringLiteral(", los, waldort.wo1, waldort.wo2, waldort.wo3, "
                                         "waldort.wo4, waldort.wo5, waldort.wo6"));
    return statement;
}

SqlStatement batchedHaStatement(const QString& listType, const QStringList& lists)
{
    return codeValuesStatement(QStringLiteral("ha"), listType, lists);
}
SqlStatement batchedHsStatement(const QString& listType, const QStringList& lists)
{
    return codeValuesStatement(QStringLiteral("hs"), listType, lists);
}
SqlStatement batchedGklStatement(const QString& listType, const QStringList& lists)
{
    return codeValuesStatement(QStringLiteral("gkl"), listType, lists);
}

SqlStatement batchedAveragePieceVolumeStatement(const QStringList& lists)
{
    SqlStatement statement =
        lotRows(QStringLiteral("case when (") + kDsartGroup + QStringLiteral(") = 1 then "));
    statement
        .line(QStringLiteral("isnull(Round(sum(kubatur)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 "
                             "Else sum(isnull(stk,0)) END,2) ,0) "),
              QStringLiteral("ifnull(Round(sum(kubatur)/ CASE WHEN sum(ifnull(stk,0)) = 0 Then 1 "
                             "Else sum(ifnull(stk,0)) END,2) ,0) "))
        .line(QStringLiteral("Else "))
        .line(QStringLiteral("isnull(Round(sum(kubrm)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 "
                             "Else sum(isnull(stk,0)) END,2) ,0) "),
              QStringLiteral("ifnull(Round(sum(kubrm)/ CASE WHEN sum(ifnull(stk,0)) = 0 Then 1 "
                             "Else sum(ifnull(stk,0)) END,2) ,0) "))
        .line(QStringLiteral("end As dkub, ") + kDsartGroup + QStringLiteral(" as dsart_group "))
        .line(QStringLiteral("From logs "))
        .line(QStringLiteral("inner join listenart on listenart.listenart = logs.listenart and "
                             "listenart.text ='Holzliste' "));
    listsIn(statement, lists);
    groupByLot(statement, QStringLiteral(", ") + kDsartGroup);
    orderByLot(statement, QStringLiteral(", ") + kDsartGroup);
    return statement;
}

// Each buyer where it first occurs: the lot's logs in their order, and the
// billing rows of a log in theirs.
SqlStatement batchedBuyersStatement(const QString& listType, const QStringList& lists)
{
    SqlStatement statement = lotRows(QStringLiteral("isnull(personal.vorname,'') as [vorname], "
                                                    "isnull(personal.name,'') as [name], "),
                                     QStringLiteral("ifnull(personal.vorname,'') as [vorname], "
                                                    "ifnull(personal.name,'') as [name], "));
    statement
        .append(QStringLiteral("min(logs.id_log) as first_log, min(logs_rech.id) as "
                               "first_rech "))
        .line(QStringLiteral("From logs ") + kListTypeJoin)
        .bind(listType)
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "))
        .line(QStringLiteral("inner join personal on logs_rech.r_kunde = personal.id_personal "));
    listsIn(statement, lists);
    groupByLot(statement, QStringLiteral(", isnull(personal.vorname,''), isnull(personal.name,'')"),
               QStringLiteral(", ifnull(personal.vorname,'') collate kl_text, "
                              "ifnull(personal.name,'') collate kl_text"));
    statement.line(QStringLiteral("order by logs.liste, lot, dsart, first_log, first_rech"));
    return statement;
}

// The owner rows of a lot in the order of their grouped columns, the last
// being the one that counts.
SqlStatement batchedOwnersStatement(const QString& listType, const QStringList& lists)
{
    SqlStatement statement =
        lotRows(QStringLiteral("isnull(a3_name,'') as a3_name, isnull(a3_kunde,'') as a3_kunde, "
                               "isnull(a2_name,'') as a2_name, isnull(a2_kunde,'') as a2_kunde, "
                               "isnull(frei5,'') as frei5, isnull(zustext5,'') as text3 "),
                QStringLiteral("ifnull(a3_name,'') as a3_name, ifnull(a3_kunde,'') as a3_kunde, "
                               "ifnull(a2_name,'') as a2_name, ifnull(a2_kunde,'') as a2_kunde, "
                               "ifnull(frei5,'') as frei5, ifnull(zustext5,'') as text3 "));
    statement.line(QStringLiteral("From logs ") + kListTypeJoin)
        .bind(listType)
        .line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal "))
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "));
    listsIn(statement, lists);
    groupByLot(statement,
               QStringLiteral(", a3_name, a2_name, frei5, zustext5, a3_kunde, a2_kunde"));
    orderByLot(statement, QStringLiteral(", logs_rech.a3_name, logs_rech.a2_name, logs.frei5, "
                                         "logs.zustext5, logs_rech.a3_kunde, logs_rech.a2_kunde"));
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
