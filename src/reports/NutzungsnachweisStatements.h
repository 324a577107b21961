#pragma once

#include "outside/database/SqlStatement.h"

#include <QString>
#include <QStringList>

namespace kl {

// The six location levels wo1 ... wo6 as the location statement selects
// them from its detail rows, and as it groups them.
SqlText locationLevelsShown();
SqlText locationLevelsGrouped();

// "where l.liste in (?,?,?) " with one value per list number.
void appendListCondition(SqlStatement& statement, const QStringList& listNumbers);

// A text column, null taken as '', compared as the server's collation does.
SqlText textCondition(const QString& column, const QString& comparison);

// Volumes and areas of the given lists per forest location, counting only
// log rows of the list type listType (bound five times, then one value per
// list number).
SqlStatement nutzungsnachweisWOStatement(const QString& listType, const QStringList& listNumbers);

// Volumes and areas of the given lists per use type, "Holzliste" rows only,
// followed by one grand-total row, always last (one value per list number).
SqlStatement nutzungsnachweisNAStatement(const QStringList& listNumbers);

} // namespace kl
