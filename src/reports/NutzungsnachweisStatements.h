#pragma once

#include "database/SqlStatement.h"

#include <QString>
#include <QStringList>

namespace kl {

// The six location levels wo1 ... wo6 as the location statement selects
// them from its detail rows, and as it groups them.
SqlText locationLevelsShown();
SqlText locationLevelsGrouped();

// The location statement's select of the six levels and its sums, then the
// head of its detail rows with each level null as ''; asText goes between a
// level and its name.
void appendLocationSelect(SqlStatement& statement, const QString& asText);
// The head of the detail rows alone: "select " and the six levels.
void appendLocationLevels(SqlStatement& statement, const QString& asText);

// "where l.liste in (?,?,?) " with one value per list number.
void appendListCondition(SqlStatement& statement, const QStringList& listNumbers);

// A text column, null taken as '', compared as the server's collation does.
SqlText textCondition(const QString& column, const QString& comparison);

// SQLite's stand-in for "with rollup" over the common table table: its use
// types, each marked 0 in kl_rollup, then the grand total marked 1.
QString sqliteUseTypeRows(const QString& table);
QString sqliteGrandTotal(const QString& table);

// Volumes and areas of the given lists per forest location, counting only
// log rows of the list type listType (bound five times, then one value per
// list number).
SqlStatement nutzungsnachweisWOStatement(const QString& listType, const QStringList& listNumbers);

// Volumes and areas of the given lists per use type, "Holzliste" rows only,
// followed by one grand-total row, always last (one value per list number).
SqlStatement nutzungsnachweisNAStatement(const QStringList& listNumbers);

} // namespace kl
