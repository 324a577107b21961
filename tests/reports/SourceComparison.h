#pragma once

#include "database/Database.h"
#include "reports/ReportRun.h"
#include "workbook/Workbook.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kl::test {

// The two sources write the whole report from one database, and every cell,
// merge, column width and row height is compared.

// kl-demo-db and the template, as the build made them.
QString demoGenerator();
QString reportTemplate();
bool comparisonToolsBuilt();

// A database of kl-demo-db at path with these options, on a fixed day; its
// connection text. A failing generator fails the test.
QString makeDemoDatabase(const QString& path, const QStringList& options);

RowSet query(Database& database, const QString& sql, const QVariantList& values = {});
QStringList listTypes(Database& database);
// The lists of a type in their order, a list of another type (no lots of
// this one) and a number that no list has.
QStringList listsOf(Database& database, const QString& type);

// All three sheets for the lists from the given source.
std::unique_ptr<Workbook> report(const QString& connection, const QString& type,
                                 const QStringList& lists, StatementSource statements);

// The first differences between two sheets, as readable lines.
QStringList differences(const Worksheet& exact, const Worksheet& batched);

// The differences of the three report sheets, exact against batched.
QStringList reportDifferences(const QString& connection, const QString& type,
                              const QStringList& lists);

} // namespace kl::test
