#pragma once

#include "database/SqlStatement.h"

#include <QString>
#include <vector>

namespace kl {

class Database;

// What the list query reads from the window: list type text, relation column
// (empty: no relation join), the date boxes, the year box, the access level.
struct ListQueryInput {
    QString listType;
    QString relationColumn; // strRelTable
    QString fromDate;       // "dd.mm.yyyy" or empty
    QString toDate;
    QString year;
    qint32 accessLevel = 0;
};

// One row of the list view: "HAB", "Datum", "Mandant".
struct ListRow {
    QString liste;
    QString datum;
    QString mandant;
};

// The statements, built from their fragments with every value bound.
SqlStatement listTypeStatement();
SqlStatement listStatement(const ListQueryInput& input);

// Runs the list query and gives the rows as the list view shows them.
std::vector<ListRow> queryLists(Database& database, const ListQueryInput& input);
// The enabled list types, in the database's order.
QStringList queryListTypes(Database& database);

// A list date as the list view shows it: "dd.mm.yyyy", with " hh:mm:ss"
// only when the time is not midnight; a null gives the empty text.
QString listDateText(const QVariant& value);

} // namespace kl
