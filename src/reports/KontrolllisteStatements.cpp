#include "reports/KontrolllisteStatements.h"

#include "outside/database/SqlDialect.h"

namespace kl {

// SQLite compares and groups texts in kl_text, as SQL Server does with its
// default collation. Where a group merges texts that differ only in letter
// case or trailing blanks, it shows the least of them in code point order
// (min), so the choice does not hang on the order SQLite meets the rows.

namespace {

const QString kListTypeJoinHead =
    QStringLiteral("inner join listenart on listenart.listenart = logs.listenart");

SqlStatement& listTypeJoin(SqlStatement& statement, const QString& head, const QString& listType)
{
    return statement
        .line(head + QStringLiteral(" and listenart.text = ? "),
              head + QStringLiteral(" and listenart.text = ? collate kl_text "))
        .bind(listType);
}

// liste, lot key and dsart, in this order.
SqlStatement& lotCondition(SqlStatement& statement, const QString& liste, const LotFilter& lot)
{
    return statement.line(QStringLiteral("where "))
        .appendSameText(liste, lot.listNumber)
        .append(QStringLiteral(" and isnull(los,'<leer>') = ? and dsart = ? "),
                QStringLiteral(" and ifnull(los,'<leer>') collate kl_text = ? and dsart = ? "))
        .bind(lot.los)
        .bind(lot.dsart);
}

SqlStatement codeValuesStatement(const QString& column, const LotFilter& lot)
{
    SqlStatement statement;
    statement
        .line(QStringLiteral("select distinct ") + column,
              QStringLiteral("select min(") + column + QStringLiteral(" collate binary) as ") +
                  column)
        .line(QStringLiteral("from logs "));
    listTypeJoin(statement, kListTypeJoinHead, lot.listType);
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line(QStringLiteral("group by ") + column,
                   QStringLiteral("group by ") + column + QStringLiteral(" collate kl_text"));
    return statement;
}

const QString kListenkopfJoinSqlite =
    sqliteSameText(QStringLiteral("listenkopf.liste"), QStringLiteral("logs.liste"));

const QString kDsartGroup =
    QStringLiteral("case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end");

SqlStatement invoicesStatement(const QString& verType, const QString& kunde)
{
    // %1: where SQLite needs kl_text after the literal.
    const QString where =
        QStringLiteral("WHERE HR.VER_TYPE = '") + verType +
        QStringLiteral("'%1 and (HR.ARTIKELPREIS > 0 OR HR.ARTIKELPREIS IS NOT NULL) AND "
                       "HR.BUCHNR_ID IN (");
    SqlStatement statement;
    statement
        .line(QStringLiteral("SELECT DISTINCT isnull(HR.R_NAME,'') AS ABSCHLAGSRECHNUNG "),
              QStringLiteral("SELECT min(ifnull(HR.R_NAME,'')) AS ABSCHLAGSRECHNUNG "))
        .line(QStringLiteral("FROM HEADERRECH HR "))
        .line(QStringLiteral("INNER JOIN NN_POSITIONEN NP ON HR.R_NAME = NP.NN_NAME  AND "
                             "HR.VER_TYPE = NP.VER_TYPE and np.mas = 1 "),
              QStringLiteral("INNER JOIN NN_POSITIONEN NP ON ") +
                  sqliteSameText(QStringLiteral("HR.R_NAME"), QStringLiteral("NP.NN_NAME")) +
                  QStringLiteral(" AND HR.VER_TYPE = NP.VER_TYPE collate kl_text and np.mas = 1 "))
        .line(where.arg(QString()) +
                  QStringLiteral("SELECT TOP 1 BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
                                 "'Abschlagszahlung')"),
              where.arg(QStringLiteral(" collate kl_text")) +
                  QStringLiteral("SELECT BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
                                 "'Abschlagszahlung' collate kl_text LIMIT 1)"))
        .line(QStringLiteral("AND "))
        .appendSameText(QStringLiteral("NP.KUNDE_ID"), kunde)
        .append(QStringLiteral(" "))
        .line(QStringLiteral("AND NN_NAME IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE "
                             "WILDURS IS NOT NULL)"),
              QStringLiteral("AND NN_NAME collate kl_text IN (SELECT WILDURS FROM NN_POSITIONEN "
                             "WHERE WILDURS IS NOT NULL)\n"
                             "group by ifnull(HR.R_NAME,'') collate kl_text"));
    return statement;
}

} // namespace

SqlStatement clientIdsStatement(const QString& listType, const QString& listNumber)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select distinct personal.id_personal"))
        .line(QStringLiteral("from logs "));
    listTypeJoin(statement, kListTypeJoinHead, listType)
        .line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal"))
        .line(QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste"),
              QStringLiteral("left join listenkopf on ") + kListenkopfJoinSqlite)
        .line(QStringLiteral("where "))
        .appendSameText(QStringLiteral("logs.liste"), listNumber);
    return statement;
}

SqlStatement clientPersonalStatement(const QVariant& idPersonal)
{
    SqlStatement statement;
    statement.line(QStringLiteral("SELECT VORNAME, NAME, nation, plz, ort, strasse FROM PERSONAL"))
        .line(QStringLiteral("WHERE ID_PERSONAL = ?"))
        .bind(idPersonal);
    return statement;
}

SqlStatement lotsStatement(const QString& listType, const QString& listNumber)
{
    SqlStatement statement;
    statement
        .line(QStringLiteral("select distinct isnull(los,'<leer>') as los, dsart"),
              QStringLiteral("select min(ifnull(los,'<leer>')) as los, dsart"))
        .line(QStringLiteral("from logs "));
    listTypeJoin(statement, kListTypeJoinHead, listType)
        .line(QStringLiteral("where "))
        .appendSameText(QStringLiteral("liste"), listNumber)
        .append(QString(),
                QStringLiteral("\ngroup by ifnull(los,'<leer>') collate kl_text, dsart"));
    return statement;
}

SqlStatement locationStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement
        .line(QStringLiteral("select distinct isnull(los,'<leer>')as los, isnull(wo1,'')as wo1, "
                             "isnull('/' + wo2,'')as wo2, isnull('/' + wo3,'')as wo3, "
                             "isnull('/' + wo4,'')as wo4, isnull('/' + wo5,'')as wo5, "
                             "isnull('/' + wo6,'')as wo6"),
              QStringLiteral("select distinct min(ifnull(los,'<leer>')) collate kl_text as los, "
                             "min(ifnull(wo1,'')) collate kl_text as wo1, "
                             "min(ifnull('/' || wo2,'')) collate kl_text as wo2, "
                             "min(ifnull('/' || wo3,'')) collate kl_text as wo3, "
                             "min(ifnull('/' || wo4,'')) collate kl_text as wo4, "
                             "min(ifnull('/' || wo5,'')) collate kl_text as wo5, "
                             "min(ifnull('/' || wo6,'')) collate kl_text as wo6"))
        .line(QStringLiteral("from logs "));
    listTypeJoin(statement, kListTypeJoinHead, lot.listType)
        .line(QStringLiteral("left join waldort on logs.id_waldort = waldort.id_waldort"));
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement
        .line(QStringLiteral("group by los, wo1, wo2, wo3, wo4, wo5, wo6"),
              QStringLiteral("group by los collate kl_text, wo1 collate kl_text, wo2 collate "
                             "kl_text, wo3 collate kl_text, wo4 collate kl_text, wo5 collate "
                             "kl_text, wo6 collate kl_text"))
        .line(QStringLiteral("order by los"));
    return statement;
}

SqlStatement haStatement(const LotFilter& lot)
{
    return codeValuesStatement("ha", lot);
}
SqlStatement hsStatement(const LotFilter& lot)
{
    return codeValuesStatement("hs", lot);
}
SqlStatement gklStatement(const LotFilter& lot)
{
    return codeValuesStatement("gkl", lot);
}

SqlStatement pieceCountStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select sum(stk) as stk")).line(QStringLiteral("from logs "));
    listTypeJoin(statement, kListTypeJoinHead, lot.listType);
    lotCondition(statement, QStringLiteral("liste"), lot);
    return statement;
}

SqlStatement volumeStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select sum (kubatur) as kubatur, sum (kubrm) as kubrm, "
                                  "sum(kubatro) as kubatro, sum([STK]) as stk, ") +
                   kDsartGroup + QStringLiteral(" as dsart "));
    listTypeJoin(statement, QStringLiteral("From logs ") + kListTypeJoinHead, lot.listType);
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line(QStringLiteral("group by ") + kDsartGroup);
    return statement;
}

SqlStatement averagePieceVolumeStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select "))
        .line(QStringLiteral("case when (") + kDsartGroup + QStringLiteral(") = 1 then "))
        .line(QStringLiteral("isnull(Round(sum(kubatur)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 "
                             "Else sum(isnull(stk,0)) END,2) ,0) "),
              QStringLiteral("ifnull(Round(sum(kubatur)/ CASE WHEN sum(ifnull(stk,0)) = 0 Then 1 "
                             "Else sum(ifnull(stk,0)) END,2) ,0) "))
        .line(QStringLiteral("Else "))
        .line(QStringLiteral("isnull(Round(sum(kubrm)/ CASE WHEN sum(isnull(stk,0)) = 0 Then 1 "
                             "Else sum(isnull(stk,0)) END,2) ,0) "),
              QStringLiteral("ifnull(Round(sum(kubrm)/ CASE WHEN sum(ifnull(stk,0)) = 0 Then 1 "
                             "Else sum(ifnull(stk,0)) END,2) ,0) "))
        .line(QStringLiteral("end As dkub "))
        .line(QStringLiteral("From logs "))
        .line(QStringLiteral("inner join listenart on listenart.listenart = logs.listenart and "
                             "listenart.text ='Holzliste' "),
              QStringLiteral("inner join listenart on listenart.listenart = logs.listenart and "
                             "listenart.text ='Holzliste' collate kl_text "));
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line(QStringLiteral("group by ") + kDsartGroup);
    return statement;
}

SqlStatement buyersStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select distinct isnull(personal.vorname,'') as [vorname], "
                                  "isnull(personal.name,'') as [name] "),
                   QStringLiteral("select min(ifnull(personal.vorname,'')) as [vorname], "
                                  "min(ifnull(personal.name,'')) as [name] "));
    listTypeJoin(statement, QStringLiteral("From logs ") + kListTypeJoinHead, lot.listType)
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "))
        .line(QStringLiteral("inner join personal on logs_rech.r_kunde = personal.id_personal "))
        .line(QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste "),
              QStringLiteral("left join listenkopf on ") + kListenkopfJoinSqlite +
                  QStringLiteral(" "));
    lotCondition(statement, QStringLiteral("logs.liste"), lot)
        .append(QString(), QStringLiteral("\ngroup by ifnull(personal.vorname,'') collate kl_text, "
                                          "ifnull(personal.name,'') collate kl_text"));
    return statement;
}

SqlStatement ownersStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement.line(
        QStringLiteral("select isnull(a3_name,'') as a3_name, isnull(a3_kunde,'') as "
                       "a3_kunde, isnull(a2_name,'') as a2_name, isnull(a2_kunde,'') as "
                       "a2_kunde, isnull(frei5,'') as frei5, isnull(zustext5,'') as text3 "),
        QStringLiteral("select min(ifnull(a3_name,'')) as a3_name, min(ifnull(a3_kunde,'')) "
                       "as a3_kunde, min(ifnull(a2_name,'')) as a2_name, "
                       "min(ifnull(a2_kunde,'')) as a2_kunde, min(ifnull(frei5,'')) as "
                       "frei5, min(ifnull(zustext5,'')) as text3 "));
    listTypeJoin(statement, QStringLiteral("From logs ") + kListTypeJoinHead, lot.listType)
        .line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal "))
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "))
        .line(QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste "),
              QStringLiteral("left join listenkopf on ") + kListenkopfJoinSqlite +
                  QStringLiteral(" "));
    lotCondition(statement, QStringLiteral("logs.liste"), lot);
    statement.line(
        QStringLiteral("group by a3_name, a2_name, frei5, zustext5, a3_kunde, a2_kunde "),
        QStringLiteral("group by a3_name collate kl_text, a2_name collate kl_text, frei5 collate "
                       "kl_text, zustext5 collate kl_text, a3_kunde collate kl_text, a2_kunde "
                       "collate kl_text "));
    return statement;
}

SqlStatement a3InvoicesStatement(const QString& strA3Kunde)
{
    return invoicesStatement(QStringLiteral("A3"), strA3Kunde);
}

SqlStatement a2InvoicesStatement(const QString& strA2Kunde)
{
    return invoicesStatement(QStringLiteral("A2"), strA2Kunde);
}

} // namespace kl
