#include "reports/NutzungsnachweisBatchedStatements.h"

#include "database/SqlDialect.h"
#include "reports/NutzungsnachweisStatements.h"

namespace kl {

namespace {

// A log row's volume by where it counts: without hs "nh", planm when ka is
// empty and ze otherwise; with hs "nh", nh. SQLite compares the texts as the
// server's collation does, so "NH" and a blank ka count alike there. The
// values come from the log's volume row (volumeJoin).
void volumeSplit(SqlStatement& s, const QString& head, const QString& tail)
{
    s.line(head + "case when " + textCondition("v.ka", "= ''") + " and " +
           textCondition("v.hs", "<> 'nh'") + " then v.kubatur end" + tail + " as planm, ");
    s.line(head + "case when " + textCondition("v.ka", "<> ''") + " and " +
           textCondition("v.hs", "<> 'nh'") + " then v.kubatur end" + tail + " as ze, ");
    s.line(head + "case when " + textCondition("v.hs", "= 'nh'") + " then v.kubatur end" + tail +
           " as nh, ");
    s.line(head + "v.kubatur" + tail + " as gesamt, ");
}

// The sheet's own statement reads ka, hs and kubatur in a subquery over logs
// and listenart alone, naming them unqualified: they may stand in either
// table, and the tables joined beside may have columns of the same names.
// The same subquery, joined by the log, finds them so.
void volumeJoin(SqlStatement& s)
{
    s.line("inner join (select logs.id_log as id_log, ka, hs, kubatur from logs inner join "
           "listenart on listenart.listenart = logs.listenart) as v on v.id_log = l.id_log ");
}

// The same, with the rowids of the two tables read.
void volumeJoinWithRows(SqlStatement& s)
{
    s.line("inner join (select logs.id_log as id_log, ka, hs, kubatur, logs.rowid as kl_log, "
           "listenart.rowid as kl_list_type from logs inner join listenart on "
           "listenart.listenart = logs.listenart) as v on v.id_log = l.id_log ");
}

// How each statement matches a log's area by its use type, beyond the list
// number and the location.
SqlText locationAreaTerm()
{
    return collated(isNull("l.na", "''")) + " = " + isNull("naturalvollzug.na", "''");
}

SqlText useTypeAreaTerm()
{
    return sqliteOnly("+") + "naturalvollzug.na = " + collated("l.na");
}

// A log finds its areas by its location, then its list number: on a
// database without such an index a reader makes one on a copy.
const QStringList kAreasByLocation{QStringLiteral("id_waldort"), QStringLiteral("liste")};

// The joins of a location's detail rows: the logs of the list type and
// lists, their volumes, locations and areas. A log finds its areas on SQLite
// through naturalvollzug_by_location: its location exactly, then the range
// of its list number.
void locationDetailJoins(SqlStatement& s, const QString& listType, const QStringList& listNumbers)
{
    s.line("from logs l inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = " +
           collated("?") + " ")
        .bind(listType);
    volumeJoin(s);
    s.line("left join waldort on l.id_waldort = waldort.id_waldort ");
    s.line("left join naturalvollzug on " + sameText("naturalvollzug.liste", "l.liste") + " and " +
           "naturalvollzug.id_waldort = l.id_waldort and " + locationAreaTerm() + " ");
    appendListCondition(s, listNumbers);
    s.sqliteHelperIndex(QStringLiteral("naturalvollzug"), kAreasByLocation);
}

// A location's detail rows after their levels: the volumes, the area and
// the joins.
void locationDetailRows(SqlStatement& s, const QString& listType, const QStringList& listNumbers)
{
    volumeSplit(s, QString(), QString());
    s.line("naturalvollzug.flaeche ");
    locationDetailJoins(s, listType, listNumbers);
}

// The joins of a use type's detail rows, "Holzliste" logs only.
void useTypeDetailJoins(SqlStatement& s, const QStringList& listNumbers)
{
    s.line("from logs l inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = " +
           collated("'Holzliste'") + " ");
    volumeJoin(s);
    s.line("left join nutzungsart on l.na = " + collated("nutzungsart.na") + " ");
    s.line("left join naturalvollzug on " + sameText("naturalvollzug.liste", "l.liste") + " and " +
           useTypeAreaTerm() + " and l.id_waldort = naturalvollzug.id_waldort ");
    appendListCondition(s, listNumbers);
    s.sqliteHelperIndex(QStringLiteral("naturalvollzug"), kAreasByLocation);
}

} // namespace

SqlStatement batchedNutzungsnachweisWOStatement(const QString& listType,
                                                const QStringList& listNumbers)
{
    SqlStatement s;
    appendLocationSelect(s, QStringLiteral(" as "));
    locationDetailRows(s, listType, listNumbers);
    // The area goes first: the grouping sorts every log row, and a number
    // tells most of them apart before six texts are compared in kl_text.
    // The groups and the order of the rows within each stay as they are.
    s.line(") as detail group by flaeche, " + locationLevelsGrouped() + " ");
    s.line("order by " + locationLevelsGrouped() + ", flaeche");
    return s;
}

SqlStatement batchedNutzungsnachweisWODetailStatement(const QString& listType,
                                                      const QStringList& listNumbers)
{
    SqlStatement s;
    appendLocationLevels(s, QStringLiteral(" as "));
    locationDetailRows(s, listType, listNumbers);
    return s;
}

// The inner grouping counts each area once per use type, as the exact
// statement does. SQLite has no "with rollup": the grouped rows become a
// common table read twice, once per use type and once for the grand total.
SqlStatement batchedNutzungsnachweisNAStatement(const QStringList& listNumbers)
{
    SqlStatement s;
    s.line(SqlText("select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, "
                   "sum(gesamt) as gesamt, sum(flaeche) as flaeche ",
                   "with detail "));
    s.line(SqlText("from ( ", "as ( "));
    s.line("select " + shownText("nutzungsart.na_lang") + sqliteOnly(" as na_lang") + ", ");
    volumeSplit(s, QStringLiteral("sum("), QStringLiteral(")"));
    s.line("naturalvollzug.flaeche as flaeche ");
    useTypeDetailJoins(s, listNumbers);
    // The numbers first, for the same reason as above; each use type meets
    // its groups in the order it met them before.
    s.line("group by naturalvollzug.id, nutzungsart.id, " + collated("nutzungsart.na_lang") +
           ", naturalvollzug.flaeche ");
    s.line(SqlText(") as detail group by na_lang with rollup ",
                   ") " + sqliteUseTypeRows(QStringLiteral("detail"))));
    s.line(SqlText("order by grouping(na_lang), na_lang",
                   sqliteGrandTotal(QStringLiteral("detail")) + ", na_lang collate kl_text"));
    return s;
}

SqlStatement batchedNutzungsnachweisNADetailStatement(const QStringList& listNumbers)
{
    SqlStatement s;
    s.line("select nutzungsart.na_lang as na_lang, ");
    volumeSplit(s, QString(), QString());
    s.line("naturalvollzug.flaeche as flaeche, naturalvollzug.id as kl_area, "
           "nutzungsart.id as kl_use_type ");
    useTypeDetailJoins(s, listNumbers);
    return s;
}

// The location statement's joins, the use types' beside them, and the areas
// of either: the use types' statement compares the location the other way
// round, which finds the same areas where both location columns declare one
// collation (see usageProofsReadTogether).
SqlStatement batchedUsageProofsDetailStatement(const QStringList& listNumbers)
{
    SqlStatement s;
    appendLocationLevels(s, QStringLiteral(" as "));
    volumeSplit(s, QString(), QString());
    s.line("naturalvollzug.flaeche as flaeche, naturalvollzug.id as kl_area, ");
    s.line("nutzungsart.na_lang as na_lang, nutzungsart.id as kl_use_type, ");
    s.line("case when naturalvollzug.rowid is not null and " + locationAreaTerm() +
           " then 1 else 0 end as kl_by_location, ");
    s.line("case when naturalvollzug.rowid is not null and " + useTypeAreaTerm() +
           " then 1 else 0 end as kl_by_use_type, ");
    s.line("l.rowid as kl_log, listenart.rowid as kl_list_type, v.kl_log as kl_volume_log, "
           "v.kl_list_type as kl_volume_list_type, waldort.rowid as kl_location, "
           "nutzungsart.rowid as kl_use_type_row ");
    s.line("from logs l inner join listenart on listenart.listenart = l.listenart and "
           "listenart.text = " +
           collated("'Holzliste'") + " ");
    volumeJoinWithRows(s);
    s.line("left join waldort on l.id_waldort = waldort.id_waldort ");
    s.line("left join nutzungsart on l.na = " + collated("nutzungsart.na") + " ");
    s.line("left join naturalvollzug on " + sameText("naturalvollzug.liste", "l.liste") + " and " +
           "naturalvollzug.id_waldort = l.id_waldort and (" + locationAreaTerm() + " or " +
           useTypeAreaTerm() + ") ");
    appendListCondition(s, listNumbers);
    s.sqliteHelperIndex(QStringLiteral("naturalvollzug"), kAreasByLocation);
    return s;
}

} // namespace kl
