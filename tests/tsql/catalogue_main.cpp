// Prints every statement of the catalogue as JSON for the T-SQL check: name,
// both texts and both lists of values.
#include "tsql/StatementCatalogue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

// A null value becomes JSON null instead of being left out, so the array keeps one place for each
// value and the positions still match the statement's parameters.
QJsonArray jsonValues(const QVariantList& values)
{
    QJsonArray array;
    for (const QVariant& value : values)
        array.append(value.isNull() ? QJsonValue() : QJsonValue::fromVariant(value));
    return array;
}

} // namespace

int main()
{
    using kl::SqlDialect;
    QJsonArray entries;
    for (const kl::test::CatalogueEntry& entry : kl::test::statementCatalogue()) {
        // Text and values are asked for per dialect and written side by side, so a reader must
        // pair each text with the list of the same dialect.
        entries.append(QJsonObject{
            {"name", entry.name},
            {"sqlserver", entry.statement.text(SqlDialect::SqlServer)},
            {"sqlite", entry.statement.text(SqlDialect::Sqlite)},
            {"sqlserver_values", jsonValues(entry.statement.values(SqlDialect::SqlServer))},
            {"sqlite_values", jsonValues(entry.statement.values(SqlDialect::Sqlite))},
        });
    }
    const QByteArray json = QJsonDocument(entries).toJson();
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    return 0;
}
