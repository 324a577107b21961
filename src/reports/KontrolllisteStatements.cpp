#include "reports/KontrolllisteStatements.h"

namespace kl {

namespace {

const QString kListTypeJoin =
    QStringLiteral("inner join listenart on listenart.listenart = logs.listenart"
                   " and listenart.text = ? ");
const QString kFromListTypeJoin =
    QStringLiteral("From logs inner join listenart on listenart.listenart = logs.listenart"
                   " and listenart.text = ? ");

// liste, lot key and dsart, in this order. An expression loses its column's
// collation in SQLite, so lot keys would differ by letter case there, unlike
// on SQL Server.
SqlStatement& lotCondition(SqlStatement& statement, const QString& liste, const LotFilter& lot)
{
    return statement
        .line(QStringLiteral("where ") + liste +
                  QStringLiteral(" = ? and isnull(los,'<leer>') = ? and dsart = ? "),
              QStringLiteral("where ") + liste +
                  QStringLiteral(" = ? and ifnull(los,'<leer>') collate nocase = ? and dsart = ? "))
        .bind(lot.listNumber)
        .bind(lot.los)
        .bind(lot.dsart);
}

SqlStatement codeValuesStatement(const QString& column, const LotFilter& lot)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select distinct ") + column)
        .line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(lot.listType);
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line(QStringLiteral("group by ") + column);
    return statement;
}

const QString kDsartGroup =
    QStringLiteral("case when dsart = 1 or dsart = 5 or dsart = 6 then 1 else dsart end");

SqlStatement invoicesStatement(const QString& verType, const QString& kunde)
{
    const QString where =
        QStringLiteral("WHERE HR.VER_TYPE = '") + verType +
        QStringLiteral("' and (HR.ARTIKELPREIS > 0 OR HR.ARTIKELPREIS IS NOT NULL) AND "
                       "HR.BUCHNR_ID IN (");
    SqlStatement statement;
    statement
        .line(QStringLiteral("SELECT DISTINCT isnull(HR.R_NAME,'') AS ABSCHLAGSRECHNUNG "),
              QStringLiteral("SELECT DISTINCT ifnull(HR.R_NAME,'') AS ABSCHLAGSRECHNUNG "))
        .line(QStringLiteral("FROM HEADERRECH HR "))
        .line(QStringLiteral("INNER JOIN NN_POSITIONEN NP ON HR.R_NAME = NP.NN_NAME  AND "
                             "HR.VER_TYPE = NP.VER_TYPE and np.mas = 1 "))
        .line(where + QStringLiteral("SELECT TOP 1 BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
                                     "'Abschlagszahlung')"),
              where + QStringLiteral("SELECT BUCHNR_ID FROM BUCHNR WHERE BUCHUNGSTEXT = "
                                     "'Abschlagszahlung' LIMIT 1)"))
        .line(QStringLiteral("AND NP.KUNDE_ID = ? "))
        .bind(kunde)
        .line(QStringLiteral("AND NN_NAME IN (SELECT DISTINCT WILDURS FROM NN_POSITIONEN WHERE "
                             "WILDURS IS NOT NULL)"));
    return statement;
}

} // namespace

SqlStatement clientIdsStatement(const QString& listType, const QString& listNumber)
{
    SqlStatement statement;
    statement.line(QStringLiteral("select distinct personal.id_personal"))
        .line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(listType)
        .line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal"))
        .line(QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste"))
        .line(QStringLiteral("where logs.liste = ?"))
        .bind(listNumber);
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
              QStringLiteral("select distinct ifnull(los,'<leer>') collate nocase as los, dsart"))
        .line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(listType)
        .line(QStringLiteral("where liste = ?"))
        .bind(listNumber);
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
              QStringLiteral("select distinct ifnull(los,'<leer>')as los, ifnull(wo1,'')as wo1, "
                             "ifnull('/' || wo2,'')as wo2, ifnull('/' || wo3,'')as wo3, "
                             "ifnull('/' || wo4,'')as wo4, ifnull('/' || wo5,'')as wo5, "
                             "ifnull('/' || wo6,'')as wo6"))
        .line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(lot.listType)
        .line(QStringLiteral("left join waldort on logs.id_waldort = waldort.id_waldort"));
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line(QStringLiteral("group by los, wo1, wo2, wo3, wo4, wo5, wo6"))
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
    statement.line(QStringLiteral("select sum(stk) as stk"))
        .line(QStringLiteral("from logs "))
        .line(kListTypeJoin)
        .bind(lot.listType);
    lotCondition(statement, QStringLiteral("liste"), lot);
    return statement;
}

SqlStatement volumeStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement
        .line(QStringLiteral("select sum (kubatur) as kubatur, sum (kubrm) as kubrm, "
                             "sum(kubatro) as kubatro, sum([STK]) as stk, ") +
              kDsartGroup + QStringLiteral(" as dsart "))
        .line(kFromListTypeJoin)
        .bind(lot.listType);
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
                             "listenart.text ='Holzliste' "));
    lotCondition(statement, QStringLiteral("liste"), lot);
    statement.line(QStringLiteral("group by ") + kDsartGroup);
    return statement;
}

SqlStatement buyersStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement
        .line(QStringLiteral("select distinct isnull(personal.vorname,'') as [vorname], "
                             "isnull(personal.name,'') as [name] "),
              QStringLiteral("select distinct ifnull(personal.vorname,'') as [vorname], "
                             "ifnull(personal.name,'') as [name] "))
        .line(kFromListTypeJoin)
        .bind(lot.listType)
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "))
        .line(QStringLiteral("inner join personal on logs_rech.r_kunde = personal.id_personal "))
        .line(QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste "));
    lotCondition(statement, QStringLiteral("logs.liste"), lot);
    return statement;
}

SqlStatement ownersStatement(const LotFilter& lot)
{
    SqlStatement statement;
    statement
        .line(QStringLiteral("select isnull(a3_name,'') as a3_name, isnull(a3_kunde,'') as "
                             "a3_kunde, isnull(a2_name,'') as a2_name, isnull(a2_kunde,'') as "
                             "a2_kunde, isnull(frei5,'') as frei5, isnull(zustext5,'') as text3 "),
              QStringLiteral("select ifnull(a3_name,'') as a3_name, ifnull(a3_kunde,'') as "
                             "a3_kunde, ifnull(a2_name,'') as a2_name, ifnull(a2_kunde,'') as "
                             "a2_kunde, ifnull(frei5,'') as frei5, ifnull(zustext5,'') as text3 "))
        .line(kFromListTypeJoin)
        .bind(lot.listType)
        .line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal "))
        .line(QStringLiteral("left join logs_rech on logs.id_log = logs_rech.id_log "))
        .line(QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste "));
    lotCondition(statement, QStringLiteral("logs.liste"), lot);
    statement.line(
        QStringLiteral("group by a3_name, a2_name, frei5, zustext5, a3_kunde, a2_kunde "));
    return statement;
}

SqlStatement a3InvoicesStatement(const QString& a3Customer)
{
    return invoicesStatement(QStringLiteral("A3"), a3Customer);
}

SqlStatement a2InvoicesStatement(const QString& a2Customer)
{
    return invoicesStatement(QStringLiteral("A2"), a2Customer);
}

} // namespace kl
