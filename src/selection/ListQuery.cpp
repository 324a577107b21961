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
    statement.line(QStringLiteral("SELECT distinct listenart.text FROM listenart where "
                                  "isnull(disable,0) = 0 "),
                   QStringLiteral("SELECT distinct listenart.text FROM listenart where "
                                  "ifnull(disable,0) = 0 "));
    return statement;
}

SqlStatement listStatement(const ListQueryInput& input)
{
    SqlStatement s;
    s.line(QStringLiteral("select distinct logs.liste, logs.listdatum, personal.id_personal, "
                          "personal.vorname, personal.name "));
    s.line(QStringLiteral("From logs inner join listenart on listenart.listenart = logs.listenart"))
        .append(QStringLiteral(" and listenart.text = ? "))
        .bind(input.listType);
    s.line(QStringLiteral("inner join personal on logs.mandanten_id = personal.id_personal "));
    if (!input.relationColumn.isEmpty()) {
        s.line(QStringLiteral("inner join reltable on logs."))
            .append(quoteIdentifier(SqlDialect::SqlServer, input.relationColumn),
                    quoteIdentifier(SqlDialect::Sqlite, input.relationColumn))
            .append(QStringLiteral(" = reltable.id "));
    }
    s.line(QStringLiteral("left join listenkopf on logs.liste = listenkopf.liste "));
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
    if (!isBlank(input.year) && !input.relationColumn.isEmpty())
        s.append(QStringLiteral("and reltable.kurzname = ? ")).bind(input.year);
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
