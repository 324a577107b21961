#include "reports/NutzungsnachweisBatchedStatements.h"

namespace kl {

namespace {

// "where l.liste in (?,?,?) " with one value per list number.
void listCondition(SqlStatement& statement, const QStringList& listNumbers)
{
    QStringList markers;
    for (const QString& number : listNumbers) {
        markers << QStringLiteral("?");
        statement.bind(number);
    }
    statement.line(QStringLiteral("where l.liste in (") + markers.join(QLatin1Char(',')) +
                       QStringLiteral(") "),
                   QStringLiteral("where l.liste collate kl_text in (") +
                       markers.join(QLatin1Char(',')) + QStringLiteral(") "));
}

// A log row's volume by where it counts: without hs "nh", planm when ka is
// empty and ze otherwise; with hs "nh", nh. SQLite compares the texts as the
// server's collation does, so "NH" and a blank ka count alike there.
void volumeSplit(SqlStatement& s, const QString& head, const QString& tail)
{
    s.line(head + "case when isnull(l.ka,'') = '' and isnull(l.hs,'') <> 'nh' then l.kubatur end" +
               tail + " as planm, ",
           head +
               "case when ifnull(l.ka,'') collate kl_text = '' and ifnull(l.hs,'') collate kl_text "
               "<> 'nh' then l.kubatur end" +
               tail + " as planm, ");
    s.line(head + "case when isnull(l.ka,'') <> '' and isnull(l.hs,'') <> 'nh' then l.kubatur end" +
               tail + " as ze, ",
           head +
               "case when ifnull(l.ka,'') collate kl_text <> '' and ifnull(l.hs,'') collate "
               "kl_text <> 'nh' then l.kubatur end" +
               tail + " as ze, ");
    s.line(head + "case when isnull(l.hs,'') = 'nh' then l.kubatur end" + tail + " as nh, ",
           head + "case when ifnull(l.hs,'') collate kl_text = 'nh' then l.kubatur end" + tail +
               " as nh, ");
    s.line(head + "l.kubatur" + tail + " as gesamt, ");
}

} // namespace

SqlStatement batchedNutzungsnachweisWOStatement(const QString& listType,
                                                const QStringList& listNumbers)
{
    SqlStatement s;
    s.line("select wo1, wo2, wo3, wo4, wo5, wo6, sum(planm) as planm, sum(ze) as ze, sum(nh) as "
           "nh, sum(gesamt) as gesamt, flaeche ",
           "select min(wo1) as wo1, min(wo2) as wo2, min(wo3) as wo3, min(wo4) as wo4, min(wo5) as "
           "wo5, min(wo6) as wo6, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) "
           "as gesamt, flaeche ");
    s.line("from ( ");
    s.line("select isnull(wo1,'') as wo1, isnull(wo2,'') as wo2, isnull(wo3,'') as wo3, "
           "isnull(wo4,'') as wo4, isnull(wo5,'') as wo5, isnull(wo6,'') as wo6, ",
           "select ifnull(wo1,'') as wo1, ifnull(wo2,'') as wo2, ifnull(wo3,'') as wo3, "
           "ifnull(wo4,'') as wo4, ifnull(wo5,'') as wo5, ifnull(wo6,'') as wo6, ");
    volumeSplit(s, QString(), QString());
    s.line("naturalvollzug.flaeche ");
    s.line("from logs l inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = ? ",
           "from logs l inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = ? collate kl_text ")
        .bind(listType);
    s.line("left join waldort on l.id_waldort = waldort.id_waldort ");
    s.line("left join naturalvollzug on naturalvollzug.liste = l.liste and "
           "naturalvollzug.id_waldort = l.id_waldort and isnull(l.na,'') = "
           "isnull(naturalvollzug.na,'') ",
           "left join naturalvollzug on naturalvollzug.liste = l.liste and "
           "naturalvollzug.id_waldort = l.id_waldort and ifnull(l.na,'') collate kl_text = "
           "ifnull(naturalvollzug.na,'') ");
    listCondition(s, listNumbers);
    s.line(") as detail group by wo1, wo2, wo3, wo4, wo5, wo6, flaeche ",
           ") as detail group by wo1 collate kl_text, wo2 collate kl_text, wo3 collate kl_text, "
           "wo4 collate kl_text, wo5 collate kl_text, wo6 collate kl_text, flaeche ");
    s.line("order by wo1, wo2, wo3, wo4, wo5, wo6, flaeche",
           "order by wo1 collate kl_text, wo2 collate kl_text, wo3 collate kl_text, "
           "wo4 collate kl_text, wo5 collate kl_text, wo6 collate kl_text, flaeche");
    return s;
}

// The inner grouping counts each area once per use type, as the exact
// statement does. SQLite has no "with rollup": the grouped rows become a
// common table read twice, once per use type and once for the grand total.
SqlStatement batchedNutzungsnachweisNAStatement(const QStringList& listNumbers)
{
    SqlStatement s;
    s.line("select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as "
           "gesamt, sum(flaeche) as flaeche ",
           "with detail ");
    s.line("from ( ", "as ( ");
    s.line("select nutzungsart.na_lang, ",
           "select min(nutzungsart.na_lang collate binary) as na_lang, ");
    volumeSplit(s, QStringLiteral("sum("), QStringLiteral(")"));
    s.line("naturalvollzug.flaeche as flaeche ");
    s.line("from logs l inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = 'Holzliste' ",
           "from logs l inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = 'Holzliste' collate kl_text ");
    s.line("left join nutzungsart on l.na = nutzungsart.na ",
           "left join nutzungsart on l.na = nutzungsart.na collate kl_text ");
    s.line("left join naturalvollzug on naturalvollzug.liste = l.liste and naturalvollzug.na = "
           "l.na and l.id_waldort = naturalvollzug.id_waldort ",
           "left join naturalvollzug on naturalvollzug.liste = l.liste and naturalvollzug.na = "
           "l.na collate kl_text and l.id_waldort = naturalvollzug.id_waldort ");
    listCondition(s, listNumbers);
    s.line("group by nutzungsart.na_lang, naturalvollzug.id, nutzungsart.id, "
           "naturalvollzug.flaeche ",
           "group by nutzungsart.na_lang collate kl_text, naturalvollzug.id, nutzungsart.id, "
           "naturalvollzug.flaeche ");
    s.line(") as detail group by na_lang with rollup ",
           ") "
           "select min(na_lang collate binary) as na_lang, sum(planm) as planm, sum(ze) as ze, "
           "sum(nh) as nh, sum(gesamt) as gesamt, sum(flaeche) as flaeche, 0 as kl_rollup "
           "from detail group by na_lang collate kl_text ");
    s.line("order by grouping(na_lang), na_lang",
           "union all "
           "select null, sum(planm), sum(ze), sum(nh), sum(gesamt), sum(flaeche), 1 "
           "from detail "
           "order by kl_rollup, na_lang collate kl_text");
    return s;
}

} // namespace kl
