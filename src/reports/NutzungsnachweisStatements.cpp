#include "reports/NutzungsnachweisStatements.h"

namespace kl {

namespace {

// A line whose only SQLite difference is ifnull for isnull.
void isnullLine(SqlStatement& statement, const QString& sqlServer)
{
    QString sqlite = sqlServer;
    sqlite.replace(QLatin1String("isnull("), QLatin1String("ifnull("));
    statement.line(sqlServer, sqlite);
}

// "where l.liste in (?,?,?) " with one value per list number.
void listCondition(SqlStatement& statement, const QStringList& listNumbers)
{
    QStringList markers;
    for (const QString& number : listNumbers) {
        markers << QStringLiteral("?");
        statement.bind(number);
    }
    statement.line(QStringLiteral("where l.liste in (") + markers.join(QLatin1Char(',')) +
                   QStringLiteral(") "));
}

} // namespace

SqlStatement nutzungsnachweisWOStatement(const QString& listType, const QStringList& listNumbers)
{
    const QString listTypeCondition = QStringLiteral(" and listenart.text = ? ");
    SqlStatement s;
    s.line("select wo1, wo2, wo3, wo4, wo5, wo6, sum(planm) as planm, sum(ze) as ze, sum(nh) as "
           "nh, sum(gesamt) as gesamt, flaeche ");
    s.line("from ( ");
    isnullLine(s, "select isnull(wo1,'')as wo1, isnull(wo2,'')as wo2, isnull(wo3,'')as wo3, "
                  "isnull(wo4,'')as wo4, isnull(wo5,'')as wo5, isnull(wo6,'')as wo6, ");

    s.line("(select sum(kubatur) from logs  inner join listenart on listenart.listenart = "
           "logs.listenart");
    s.append(listTypeCondition).bind(listType);
    s.append("where logs.id_log = l.id_log and isnull(ka,'') = '' AND isnull(hs,'') <> 'nh' ) "
             "as planm, ",
             "where logs.id_log = l.id_log and ifnull(ka,'') = '' AND ifnull(hs,'') <> 'nh' ) "
             "as planm, ");

    s.line("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
           "logs.listenart");
    s.append(listTypeCondition).bind(listType);
    s.append("where logs.id_log = l.id_log and isnull(ka,'') <> '' AND isnull(hs,'') <> 'nh' ) "
             "as ze, ",
             "where logs.id_log = l.id_log and ifnull(ka,'') <> '' AND ifnull(hs,'') <> 'nh' ) "
             "as ze, ");

    s.line("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
           "logs.listenart");
    s.append(listTypeCondition).bind(listType);
    s.append("where logs.id_log = l.id_log and isnull(hs,'') = 'nh') as nh, ",
             "where logs.id_log = l.id_log and ifnull(hs,'') = 'nh') as nh, ");

    s.line("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
           "logs.listenart");
    s.append(listTypeCondition).bind(listType);
    s.append("where logs.id_log = l.id_log) as gesamt, naturalvollzug.flaeche ");

    s.line("From logs l  inner join listenart on listenart.listenart = l.listenart");
    s.append(listTypeCondition).bind(listType);
    s.line("left join waldort on l.id_waldort = waldort.id_waldort ");
    isnullLine(s, "left join naturalvollzug on naturalvollzug.liste = l.liste and "
                  "naturalvollzug.id_waldort = l.id_waldort and isnull(l.na,'') = "
                  "isnull(naturalvollzug.na,'') ");
    listCondition(s, listNumbers);
    s.line(") as detail group by wo1, wo2, wo3, wo4, wo5, wo6, flaeche ");
    return s;
}

// SQLite has no "with rollup": there the grouped rows become a common table
// that is read twice, once per use type and once for the grand total, and a
// marker column puts the total last.
SqlStatement nutzungsnachweisNAStatement(const QStringList& listNumbers)
{
    SqlStatement s;
    s.line("select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as "
           "gesamt, sum(flaeche) as flaeche ",
           "with detail2 ");
    s.line("From ", "as ");
    s.line("( ");
    s.line("select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as "
           "gesamt, flaeche as flaeche ");
    s.line("from( ");
    s.line("select nutzungsart.na_lang, ");
    isnullLine(s, "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                  "logs.listenart and listenart.text = 'Holzliste' where logs.id_log = l.id_log "
                  "and isnull(ka,'') = '' AND isnull(hs,'') <> 'nh' ) as planm, ");
    isnullLine(s, "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                  "logs.listenart and listenart.text = 'Holzliste' where logs.id_log = l.id_log "
                  "and isnull(ka,'') <> '' AND isnull(hs,'') <> 'nh') as ze, ");
    isnullLine(s, "(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                  "logs.listenart and listenart.text = 'Holzliste' where logs.id_log = l.id_log "
                  "and isnull(hs,'') = 'nh') as nh, ");
    s.line("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
           "logs.listenart and listenart.text = 'Holzliste' where logs.id_log = l.id_log) as "
           "gesamt, ");
    s.line("naturalvollzug.flaeche, nutzungsart.id id_na, naturalvollzug.id ");
    s.line("From logs l  inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = 'Holzliste' ");
    s.line("left join nutzungsart on l.na = nutzungsart.na ");
    s.line("left join naturalvollzug on naturalvollzug.liste = l.liste and naturalvollzug.na = "
           "l.na and l.id_waldort = naturalvollzug.id_waldort ");
    listCondition(s, listNumbers);
    s.line(") as detail group by na_lang,detail.id, id_na, flaeche --order by id_na ");
    s.line(") as detail2 group by na_lang with rollup",
           ") "
           "select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, "
           "sum(gesamt) as gesamt, sum(flaeche) as flaeche, 0 as kl_rollup "
           "from detail2 group by na_lang "
           "union all "
           "select null, sum(planm), sum(ze), sum(nh), sum(gesamt), sum(flaeche), 1 "
           "from detail2 "
           "order by kl_rollup");
    return s;
}

} // namespace kl
