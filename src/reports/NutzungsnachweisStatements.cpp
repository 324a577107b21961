#include "reports/NutzungsnachweisStatements.h"

#include "outside/database/SqlDialect.h"

namespace kl {

namespace {

// A line whose only SQLite difference is ifnull for isnull.
void isnullLine(SqlStatement& statement, const QString& sqlServer)
{
    QString sqlite = sqlServer;
    sqlite.replace(QLatin1String("isnull("), QLatin1String("ifnull("));
    statement.line(sqlServer, sqlite);
}

// The joins to naturalvollzug find its rows on SQLite by the range on its
// index (liste, ...); a unary plus keeps the other columns from driving a
// temporary index, which SQLite would build anew for every run.

// The volume conditions of planm, ze and nh on SQLite: ka and hs compared as
// SQL Server compares texts.
const QString kPlanmSqlite =
    QStringLiteral("ifnull(ka,'') collate kl_text = '' AND ifnull(hs,'') collate kl_text <> 'nh'");
const QString kZeSqlite =
    QStringLiteral("ifnull(ka,'') collate kl_text <> '' AND ifnull(hs,'') collate kl_text <> 'nh'");
const QString kNhSqlite = QStringLiteral("ifnull(hs,'') collate kl_text = 'nh'");
const QString kHolzlisteSqlite = QStringLiteral("listenart.text = 'Holzliste' collate kl_text");

// "where l.liste in (?,?,?) " with one value per list number.
void listCondition(SqlStatement& statement, const QStringList& listNumbers)
{
    statement.line(QStringLiteral("where "))
        .appendSameTextIn(QStringLiteral("l.liste"), listNumbers)
        .append(QStringLiteral(" "));
}

} // namespace

SqlStatement nutzungsnachweisWOStatement(const QString& listType, const QStringList& listNumbers)
{
    const QString listTypeCondition = QStringLiteral(" and listenart.text = ? ");
    const QString listTypeConditionSqlite =
        QStringLiteral(" and listenart.text = ? collate kl_text ");
    SqlStatement s;
    const auto subqueryHead = [&](const QString& head) {
        s.line(head);
        s.append(listTypeCondition, listTypeConditionSqlite).bind(listType);
    };
    s.line("select wo1, wo2, wo3, wo4, wo5, wo6, sum(planm) as planm, sum(ze) as ze, sum(nh) as "
           "nh, sum(gesamt) as gesamt, flaeche ",
           "select min(wo1) as wo1, min(wo2) as wo2, min(wo3) as wo3, min(wo4) as wo4, min(wo5) as "
           "wo5, min(wo6) as wo6, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) "
           "as gesamt, flaeche ");
    s.line("from ( ");
    isnullLine(s, "select isnull(wo1,'')as wo1, isnull(wo2,'')as wo2, isnull(wo3,'')as wo3, "
                  "isnull(wo4,'')as wo4, isnull(wo5,'')as wo5, isnull(wo6,'')as wo6, ");

    subqueryHead("(select sum(kubatur) from logs  inner join listenart on listenart.listenart = "
                 "logs.listenart");
    s.append("where logs.id_log = l.id_log and isnull(ka,'') = '' AND isnull(hs,'') <> 'nh' ) "
             "as planm, ",
             "where logs.id_log = l.id_log and " + kPlanmSqlite + " ) as planm, ");

    subqueryHead("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                 "logs.listenart");
    s.append("where logs.id_log = l.id_log and isnull(ka,'') <> '' AND isnull(hs,'') <> 'nh' ) "
             "as ze, ",
             "where logs.id_log = l.id_log and " + kZeSqlite + " ) as ze, ");

    subqueryHead("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                 "logs.listenart");
    s.append("where logs.id_log = l.id_log and isnull(hs,'') = 'nh') as nh, ",
             "where logs.id_log = l.id_log and " + kNhSqlite + ") as nh, ");

    subqueryHead("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                 "logs.listenart");
    s.append("where logs.id_log = l.id_log) as gesamt, naturalvollzug.flaeche ");

    s.line("From logs l  inner join listenart on listenart.listenart = l.listenart");
    s.append(listTypeCondition, listTypeConditionSqlite).bind(listType);
    s.line("left join waldort on l.id_waldort = waldort.id_waldort ");
    s.line("left join naturalvollzug on naturalvollzug.liste = l.liste and "
           "naturalvollzug.id_waldort = l.id_waldort and isnull(l.na,'') = "
           "isnull(naturalvollzug.na,'') ",
           "left join naturalvollzug on " + sqliteSameText("naturalvollzug.liste", "l.liste") +
               " and +naturalvollzug.id_waldort = l.id_waldort and ifnull(l.na,'') collate "
               "kl_text = ifnull(naturalvollzug.na,'') ");
    listCondition(s, listNumbers);
    s.line(") as detail group by wo1, wo2, wo3, wo4, wo5, wo6, flaeche ",
           ") as detail group by wo1 collate kl_text, wo2 collate kl_text, wo3 collate kl_text, "
           "wo4 collate kl_text, wo5 collate kl_text, wo6 collate kl_text, flaeche ");
    return s;
}

// SQLite has no "with rollup": there the grouped rows become a common table
// that is read twice, once per use type and once for the grand total, and a
// marker column puts the total last.
SqlStatement nutzungsnachweisNAStatement(const QStringList& listNumbers)
{
    const QString holzlisteJoin =
        "inner join listenart on listenart.listenart = logs.listenart and ";
    SqlStatement s;
    s.line("select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as "
           "gesamt, sum(flaeche) as flaeche ",
           "with detail2 ");
    s.line("From ", "as ");
    s.line("( ");
    s.line("select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as "
           "gesamt, flaeche as flaeche ",
           "select min(na_lang collate binary) as na_lang, sum(planm) as planm, sum(ze) as ze, "
           "sum(nh) as nh, sum(gesamt) as gesamt, flaeche as flaeche ");
    s.line("from( ");
    s.line("select nutzungsart.na_lang, ");
    s.line("(select sum(kubatur) from logs " + holzlisteJoin +
               "listenart.text = 'Holzliste' where logs.id_log = l.id_log "
               "and isnull(ka,'') = '' AND isnull(hs,'') <> 'nh' ) as planm, ",
           "(select sum(kubatur) from logs " + holzlisteJoin + kHolzlisteSqlite +
               " where logs.id_log = l.id_log and " + kPlanmSqlite + " ) as planm, ");
    s.line("(select sum(kubatur) from logs " + holzlisteJoin +
               "listenart.text = 'Holzliste' where logs.id_log = l.id_log "
               "and isnull(ka,'') <> '' AND isnull(hs,'') <> 'nh') as ze, ",
           "(select sum(kubatur) from logs " + holzlisteJoin + kHolzlisteSqlite +
               " where logs.id_log = l.id_log and " + kZeSqlite + ") as ze, ");
    s.line("(select sum(kubatur) from logs " + holzlisteJoin +
               "listenart.text = 'Holzliste' where logs.id_log = l.id_log "
               "and isnull(hs,'') = 'nh') as nh, ",
           "(select sum(kubatur) from logs " + holzlisteJoin + kHolzlisteSqlite +
               " where logs.id_log = l.id_log and " + kNhSqlite + ") as nh, ");
    s.line("(select sum(kubatur) from logs " + holzlisteJoin +
               "listenart.text = 'Holzliste' where logs.id_log = l.id_log) as gesamt, ",
           "(select sum(kubatur) from logs " + holzlisteJoin + kHolzlisteSqlite +
               " where logs.id_log = l.id_log) as gesamt, ");
    s.line("naturalvollzug.flaeche, nutzungsart.id id_na, naturalvollzug.id ");
    s.line("From logs l  inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = 'Holzliste' ",
           "From logs l  inner join listenart on listenart.listenart = l.listenart and " +
               kHolzlisteSqlite + " ");
    s.line("left join nutzungsart on l.na = nutzungsart.na ",
           "left join nutzungsart on l.na = nutzungsart.na collate kl_text ");
    s.line("left join naturalvollzug on naturalvollzug.liste = l.liste and naturalvollzug.na = "
           "l.na and l.id_waldort = naturalvollzug.id_waldort ",
           "left join naturalvollzug on " + sqliteSameText("naturalvollzug.liste", "l.liste") +
               " and +naturalvollzug.na = l.na collate kl_text and l.id_waldort = "
               "+naturalvollzug.id_waldort ");
    listCondition(s, listNumbers);
    s.line(") as detail group by na_lang,detail.id, id_na, flaeche --order by id_na ",
           ") as detail group by na_lang collate kl_text,detail.id, id_na, flaeche --order by "
           "id_na ");
    s.line(") as detail2 group by na_lang with rollup",
           ") "
           "select min(na_lang collate binary) as na_lang, sum(planm) as planm, sum(ze) as ze, "
           "sum(nh) as nh, sum(gesamt) as gesamt, sum(flaeche) as flaeche, 0 as kl_rollup "
           "from detail2 group by na_lang collate kl_text "
           "union all "
           "select null, sum(planm), sum(ze), sum(nh), sum(gesamt), sum(flaeche), 1 "
           "from detail2 "
           "order by kl_rollup");
    return s;
}

} // namespace kl
