#pragma once

#include "database/Database.h"
#include "database/SqlStatement.h"
#include "support/SqliteFixture.h"

#include <QVariantList>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kl::test {

// A statement beside its SQL Server text as the fragments spell it, and the
// values it binds.
struct Golden {
    const char* name;
    SqlStatement statement;
    const char* sqlServer;
    QVariantList values;
};

// Each SQL Server text reads as its fragments, with one mark per value.
inline void expectSqlServerTexts(const std::vector<Golden>& goldens)
{
    for (const Golden& golden : goldens) {
        EXPECT_EQ(golden.statement.text(SqlDialect::SqlServer).toStdString(),
                  std::string(golden.sqlServer))
            << golden.name;
        EXPECT_EQ(golden.statement.values(), golden.values) << golden.name;
        EXPECT_EQ(golden.statement.text(SqlDialect::SqlServer).count(QLatin1Char('?')),
                  golden.values.size())
            << golden.name;
    }
}

// Each SQLite rendering, free of SQL Server words, runs on the schema.
inline void expectSqliteTextsRun(const std::vector<Golden>& goldens)
{
    const SqliteFixture fixture;
    const auto database = Database::open(fixture.connectionText());
    for (const Golden& golden : goldens) {
        const QString sqlite = golden.statement.text(SqlDialect::Sqlite);
        EXPECT_FALSE(sqlite.contains(QStringLiteral("isnull"))) << golden.name;
        EXPECT_FALSE(sqlite.contains(QStringLiteral("TOP 1"))) << golden.name;
        EXPECT_NO_THROW(database->execute(golden.statement)) << golden.name;
    }
}

} // namespace kl::test
