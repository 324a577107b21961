#include "selection/ListQuery.h"

#include "database/Database.h"
#include "database/SqlDialect.h"

#include <QDateTime>

namespace kl {

namespace {

bool isBlank(const QString& text)
{
    return text.count(QLatin1Char(' ')) == text.size();
}

} // namespace

// Texts that differ only in letter case or trailing blanks make one entry on
// SQLite, the least of them in code point order, where the first of them
// stands.
SqlStatement listTypeStatement()
{
    SqlStatement statement;
    statement.line("SELECT " + sqlServerOnly("distinct ") + shownText("listenart.text") +
                   sqliteOnly(" as text") + " FROM listenart where " + isNull("disable", "0") +
                   " = 0 " +
                   sqliteOnly("group by " + collated("listenart.text") +
                              " order by min(listenart.listenart)"));
    return statement;
}

SqlStatement listStatement(const ListQueryInput& input)
{
    SqlStatement s;
    // On SQLite a list whose numbers differ only in letter case or trailing
    // blanks is one list, shown by the least of them in code point order. The
    // inner distinct is exact and cheap; the outer grouping merges the few
    // rows it leaves (name and first name follow the id).
    s.line(
        sqliteOnly("select min(liste) as liste, listdatum, id_personal, vorname, name from (\n") +
        "select distinct logs.liste" + sqliteOnly(" collate binary as liste") +
        ", logs.listdatum, personal.id_personal, personal.vorname, personal.name ");
    s.line(QStringLiteral("From logs inner join listenart on listenart.listenart = logs.listenart"))
        .append(" and listenart.text = " + collated("?") + " ")
        .bind(input.listType);
    s.line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal "));
    if (!input.relationColumn.isEmpty()) {
        s.line(QStringLiteral("inner join reltable on logs."))
            .append(quotedIdentifier(input.relationColumn))
            .append(QStringLiteral(" = reltable.id "));
    }
    s.line("left join listenkopf on " +
           sameText(QStringLiteral("logs.liste"), QStringLiteral("listenkopf.liste"),
                    IndexedSide::Right) +
           " ");
    if (!input.fromDate.isEmpty()) {
        s.append("where " + dateColumn("logs.listdatum") + " between " +
                 dateFrom104("?", QStringLiteral(", ")) + " ")
            .bind(input.fromDate);
        if (!input.toDate.isEmpty()) {
            s.append("and " + dateFrom104("?", QStringLiteral(", ")) + " ").bind(input.toDate);
        } else {
            s.append("and " + dateFrom104("'31.12.2050'", QStringLiteral(",")) + " ");
        }
        s.append(QStringLiteral("and "));
    } else {
        s.append(QStringLiteral("where "));
    }
    s.append(isNull("listenkopf.ID_Access_levels", "0") + " = ? ").bind(input.accessLevel);
    if (!isBlank(input.year) && !input.relationColumn.isEmpty())
        s.append("and reltable.kurzname = " + collated("?") + " ").bind(input.year);
    s.append(sqliteOnly("\n) group by liste collate kl_text, listdatum, id_personal"));
    return s;
}

QString listDateText(const QVariant& value)
{
    if (value.isNull())
        return QString();
    QDateTime moment;
    if (value.typeId() == QMetaType::QDateTime)
        moment = value.toDateTime();
    else if (value.typeId() == QMetaType::QDate)
        moment = QDateTime(value.toDate(), QTime(0, 0));
    else
        moment = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!moment.isValid())
        return value.toString();
    if (moment.time() == QTime(0, 0))
        return moment.toString(QStringLiteral("dd.MM.yyyy"));
    return moment.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

std::vector<ListRow> queryLists(Database& database, const ListQueryInput& input)
{
    std::vector<ListRow> rows;
    RowSet result = database.execute(listStatement(input));
    for (; !result.eof(); result.moveNext()) {
        rows.push_back({result.field(QStringLiteral("liste")).toString(),
                        listDateText(result.field(QStringLiteral("listdatum"))),
                        result.field(QStringLiteral("vorname")).toString() +
                            result.field(QStringLiteral("Name")).toString()});
    }
    result.close();
    return rows;
}

QStringList queryListTypes(Database& database)
{
    QStringList texts;
    RowSet result = database.execute(listTypeStatement());
    for (; !result.eof(); result.moveNext())
        texts.append(result.field(QStringLiteral("text")).toString());
    result.close();
    return texts;
}

} // namespace kl
