/*
 * Builds the text and bound values of the two usage-proof statements, in SQL Server and SQLite
 * wording side by side. Both work from the inside out: detail rows take their volumes from
 * subqueries on logs, and the selects around them add these up per location or per use type. The
 * append functions write into a statement that the caller continues, so the order of calls is the
 * order of the text and of its values.
 */
#include "reports/NutzungsnachweisStatements.h"

#include "database/SqlDialect.h"

namespace kl {

namespace {

// The volume conditions of planm, ze and nh, ka and hs compared as texts.
SqlText planmCondition()
{
    // The three conditions put a log row into exactly one volume: hs 'nh' goes to nh whatever ka
    // holds, the rest to planm when ka is empty and to ze when it is not. A row with ka 'x' and hs
    // null counts in ze, because the null is taken as ''; compared as null it would count nowhere.
    return textCondition("ka", "= ''") + " AND " + textCondition("hs", "<> 'nh'");
}
SqlText zeCondition()
{
    return textCondition("ka", "<> ''") + " AND " + textCondition("hs", "<> 'nh'");
}
SqlText nhCondition()
{
    return textCondition("hs", "= 'nh'");
}

} // namespace

// Leaves the bracket after "from" open: the caller adds its further columns and joins, closes it
// with an alias and groups by the levels and flaeche.
void appendLocationSelect(SqlStatement& statement, const QString& asText)
{
    statement.line("select " + locationLevelsShown() +
                   ", sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as gesamt, "
                   "flaeche ");
    statement.line("from ( ");
    appendLocationLevels(statement, asText);
}

void appendLocationLevels(SqlStatement& statement, const QString& asText)
{
    // The text ends in a comma, so another column must follow. asText brings its own trailing
    // space, as the level's name comes directly behind it.
    SqlText levels = "select ";
    for (const char* level : {"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"})
        levels += isNull(level, "''") + asText + level + ", ";
    statement.line(levels);
}

void appendListCondition(SqlStatement& statement, const QStringList& listNumbers)
{
    statement.line(QStringLiteral("where "))
        .appendSameTextIn(QStringLiteral("l.liste"), listNumbers, QStringLiteral("logs"))
        .append(QStringLiteral(" "));
}

SqlText textCondition(const QString& column, const QString& comparison)
{
    return collated(isNull(column, "''")) + " " + comparison;
}

SqlText locationLevelsShown()
{
    SqlText levels;
    for (const char* level : {"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"})
        levels += (levels.sqlServer().isEmpty() ? "" : ", ") + shownText(level) +
                  sqliteOnly(QStringLiteral(" as ") + level);
    return levels;
}

SqlText locationLevelsGrouped()
{
    SqlText levels;
    for (const char* level : {"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"})
        levels += (levels.sqlServer().isEmpty() ? "" : ", ") + collated(level);
    return levels;
}

// The joins to naturalvollzug find its rows on SQLite by the range on its
// index (liste, ...); a unary plus keeps the other columns from driving a
// temporary index, which SQLite would build anew for every run.
SqlStatement nutzungsnachweisWOStatement(const QString& listType, const QStringList& listNumbers)
{
    const SqlText listTypeCondition = " and listenart.text = " + collated("?") + " ";
    SqlStatement s;
    // Writes the condition and binds its value in one go, which keeps values and question marks in
    // step: four from the volume subqueries, a fifth from the join of the detail rows, then the
    // list numbers.
    const auto subqueryHead = [&](const QString& head) {
        s.line(head);
        s.append(listTypeCondition).bind(listType);
    };
    appendLocationSelect(s, QStringLiteral("as "));

    subqueryHead("(select sum(kubatur) from logs  inner join listenart on listenart.listenart = "
                 "logs.listenart");
    s.append("where logs.id_log = l.id_log and " + planmCondition() + " ) as planm, ");

    subqueryHead("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                 "logs.listenart");
    s.append("where logs.id_log = l.id_log and " + zeCondition() + " ) as ze, ");

    subqueryHead("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                 "logs.listenart");
    s.append("where logs.id_log = l.id_log and " + nhCondition() + ") as nh, ");

    subqueryHead("(select sum(kubatur) from logs inner join listenart on listenart.listenart = "
                 "logs.listenart");
    s.append("where logs.id_log = l.id_log) as gesamt, naturalvollzug.flaeche ");

    s.line("From logs l  inner join listenart on listenart.listenart = l.listenart");
    s.append(listTypeCondition).bind(listType);
    s.line("left join waldort on l.id_waldort = waldort.id_waldort ");
    // A null na on both sides becomes '' and so matches; in SQL null = null is not true, and the
    // area would be lost.
    s.line("left join naturalvollzug on " + sameText("naturalvollzug.liste", "l.liste") + " and " +
           sqliteOnly("+") + "naturalvollzug.id_waldort = l.id_waldort and " +
           collated(isNull("l.na", "''")) + " = " + isNull("naturalvollzug.na", "''") + " ");
    appendListCondition(s, listNumbers);
    // flaeche is grouped, not summed: log rows of one location with the same area share a row,
    // while areas of 1.5 and 2 give that location two rows.
    s.line(") as detail group by " + locationLevelsGrouped() + ", flaeche ");
    return s;
}

// SQLite has no "with rollup": there the grouped rows become a common table
// that is read twice, once per use type and once for the grand total, and a
// marker column puts the total last.
SqlStatement nutzungsnachweisNAStatement(const QStringList& listNumbers)
{
    const SqlText holzliste = "listenart.text = " + collated("'Holzliste'");
    // The bracket stays open, so that each use can add its own condition before closing it; gesamt
    // closes it at once.
    const SqlText volume = "(select sum(kubatur) from logs inner join listenart on "
                           "listenart.listenart = logs.listenart and " +
                           holzliste + " where logs.id_log = l.id_log";
    SqlStatement s;
    // The first text is for SQL Server, the second for SQLite, where the same brackets become
    // "with detail2 as ( ... )" and the selects that read it follow.
    s.line(SqlText("select na_lang, sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, "
                   "sum(gesamt) as gesamt, sum(flaeche) as flaeche ",
                   "with detail2 "));
    s.line(SqlText("From ", "as "));
    s.line("( ");
    s.line("select " + shownText("na_lang") + sqliteOnly(" as na_lang") +
           ", sum(planm) as planm, sum(ze) as ze, sum(nh) as nh, sum(gesamt) as gesamt, flaeche "
           "as flaeche ");
    s.line("from( ");
    s.line("select nutzungsart.na_lang, ");
    s.line(volume + " and " + planmCondition() + " ) as planm, ");
    s.line(volume + " and " + zeCondition() + ") as ze, ");
    s.line(volume + " and " + nhCondition() + ") as nh, ");
    s.line(volume + ") as gesamt, ");
    s.line("naturalvollzug.flaeche, nutzungsart.id id_na, naturalvollzug.id ");
    s.line("From logs l  inner join listenart on listenart.listenart = l.listenart and " +
           holzliste + " ");
    s.line("left join nutzungsart on l.na = " + collated("nutzungsart.na") + " ");
    s.line("left join naturalvollzug on " + sameText("naturalvollzug.liste", "l.liste") + " and " +
           sqliteOnly("+") + "naturalvollzug.na = " + collated("l.na") +
           " and l.id_waldort = " + sqliteOnly("+") + "naturalvollzug.id_waldort ");
    appendListCondition(s, listNumbers);
    // Grouping by detail.id, the id of the naturalvollzug row, counts an area once per use type:
    // two log rows on one area row of 2.5 fall together here, and the outer sum adds 2.5, not 5.
    // What follows "--" is an SQL comment, so the next part must start on a new line.
    s.line(") as detail group by " + collated("na_lang") +
           ",detail.id, id_na, flaeche --order by id_na ");
    s.line(SqlText(") as detail2 group by na_lang with rollup",
                   ") " + sqliteUseTypeRows(QStringLiteral("detail2")) +
                       sqliteGrandTotal(QStringLiteral("detail2"))));
    return s;
}

QString sqliteUseTypeRows(const QString& table)
{
    // Spellings that kl_text holds equal form one group, and the binary min picks the same one
    // each time. Log rows without a use type also give a null na_lang, so only kl_rollup tells
    // that row from the total.
    return "select min(na_lang collate binary) as na_lang, sum(planm) as planm, sum(ze) as ze, "
           "sum(nh) as nh, sum(gesamt) as gesamt, sum(flaeche) as flaeche, 0 as kl_rollup from " +
           table + " group by na_lang collate kl_text ";
}

QString sqliteGrandTotal(const QString& table)
{
    return "union all select null, sum(planm), sum(ze), sum(nh), sum(gesamt), sum(flaeche), 1 "
           "from " +
           table + " order by kl_rollup";
}

} // namespace kl
