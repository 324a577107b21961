#include "selection/ListQuery.h"

#include "outside/database/Database.h"
#include "outside/database/SqlDialect.h"

#include <QDateTime>

namespace kl {

namespace {

bool isBlank(const QString& text)
{
    return text.count(QLatin1Char(' ')) == text.size();
}

} // namespace

SqlStatement listTypeStatement()
{
    SqlStatement statement;
    // Texts that differ only in letter case or trailing blanks make one entry,
    // the least of them in code point order, where the first of them stands.
    statement.line(QStringLiteral("SELECT distinct listenart.text FROM listenart where "
                                  "isnull(disable,0) = 0 "),
                   QStringLiteral("SELECT min(listenart.text collate binary) as text FROM "
                                  "listenart where ifnull(disable,0) = 0 group by listenart.text "
                                  "collate kl_text order by min(listenart.listenart)"));
    return statement;
}

SqlStatement listStatement(const ListQueryInput& input)
{
    SqlStatement s;
    // On SQLite a list whose numbers differ only in letter case or trailing
    // blanks is one list, shown by the least of them in code point order. The
    // inner distinct is exact and cheap; the outer grouping merges the few
    // rows it leaves (name and first name follow the id).
    s.line(QStringLiteral("select distinct logs.liste, logs.listdatum, personal.id_personal, "
                          "personal.vorname, personal.name "),
           QStringLiteral("select min(liste) as liste, listdatum, id_personal, vorname, name "
                          "from (\nselect distinct logs.liste collate binary as liste, "
                          "logs.listdatum, personal.id_personal, personal.vorname, "
                          "personal.name "));
    s.line(QStringLiteral("From logs inner join listenart on listenart.listenart = logs.listenart"))
        .append(QStringLiteral(" and listenart.text = ? "),
                QStringLiteral(" and listenart.text = ? collate kl_text "))
        .bind(input.listType);
    s.line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal "));
    if (!input.strRelTable.isEmpty()) {
        s.line(QStringLiteral("inner join reltable on logs."))
            .append(quoteIdentifier(SqlDialect::SqlServer, input.strRelTable),
                    quoteIdentifier(SqlDialect::Sqlite, input.strRelTable))
            .append(QStringLiteral(" = reltable.id "));
    }
    // One join over all logs: a temporary index in kl_text costs less here
    // than a range per log row.
    s.line(
        QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste "),
        QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste collate kl_text "));
    if (!input.fromDate.isEmpty()) {
        s.append(QStringLiteral("where logs.listdatum between convert(smalldatetime, ?, 104) "),
                 QStringLiteral("where datetime(logs.listdatum) between kl_date104(?) "))
            .bind(input.fromDate);
        if (!input.toDate.isEmpty()) {
            s.append(QStringLiteral("and convert(smalldatetime, ?, 104) "),
                     QStringLiteral("and kl_date104(?) "))
                .bind(input.toDate);
        } else {
            s.append(QStringLiteral("and convert(smalldatetime,'31.12.2050',104) "),
                     QStringLiteral("and kl_date104('31.12.2050') "));
        }
        s.append(QStringLiteral("and "));
    } else {
        s.append(QStringLiteral("where "));
    }
    s.append(QStringLiteral("isnull(listenkopf.ID_Access_levels,0) = ? "),
             QStringLiteral("ifnull(listenkopf.ID_Access_levels,0) = ? "))
        .bind(input.accessLevel);
    if (!isBlank(input.year) && !input.strRelTable.isEmpty())
        s.append(QStringLiteral("and reltable.kurzname = ? "),
                 QStringLiteral("and reltable.kurzname = ? collate kl_text "))
            .bind(input.year);
    s.append(QString(),
             QStringLiteral("\n) group by liste collate kl_text, listdatum, id_personal"));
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
