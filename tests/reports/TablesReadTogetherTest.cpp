/*
 * Checks that one statement reading the lot logs joined with their billing rows can stand for two
 * separate statements. The first test alters the schema text and asks two questions about the
 * tables: whether their rows have rowids, and whether the columns needed are each named once. The
 * second test runs the joined statement after both answers are yes, marks which of its rows stand
 * for lot logs and which for billing rows, and compares the counts and the lots built from them
 * with what the separate statements give.
 */
#include "reports/TablesReadTogether.h"
#include "SourceComparison.h"
#include "database/Database.h"
#include "database/SqliteSum.h"
#include "reports/KontrolllisteBatchedStatements.h"
#include "reports/KontrolllisteLogRows.h"
#include "reports/KontrolllisteLotSums.h"
#include "support/SqliteFixture.h"

#include <algorithm>
#include <bit>
#include <gtest/gtest.h>

namespace kl {
namespace {

const QString kType = QStringLiteral("Holzliste");
const QStringList kLists{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("103")};

// Returns the fixture schema with each occurrence of from replaced by to; an empty from leaves it
// as it is. A from text must therefore be long enough to match in one table only.
QString changedSchema(const char* from, const char* to)
{
    QString schema = test::schemaSql();
    if (*from) {
        // Without this check a pattern that no longer fits the schema would leave it unchanged,
        // and the case would test the wrong thing. EXPECT, as ASSERT needs a function that returns
        // void.
        EXPECT_TRUE(schema.contains(QString::fromUtf8(from))) << from;
        schema.replace(QString::fromUtf8(from), QString::fromUtf8(to));
    }
    return schema;
}

TEST(TablesReadTogether, OnlyTablesOfRowIdsAndColumnsNamedOnce)
{
    const struct {
        const char* name;
        const char* from;
        const char* to;
        // False for a table made WITHOUT ROWID and also for one with a column of its own called
        // rowid, in any letter case: SQLite then takes the name for that column, not for the row's
        // id.
        bool rowIds;
        bool namedOnce;
    } cases[] = {
        {"the schema", "", "", true, true},
        {"locations without rowids", "    wo6 TEXT COLLATE NOCASE\n);",
         "    wo6 TEXT COLLATE NOCASE\n) WITHOUT ROWID;", false, true},
        {"a billing column named rowid", "    a2_kunde TEXT COLLATE NOCASE\n);",
         "    a2_kunde TEXT COLLATE NOCASE,\n    ROWID INTEGER\n);", false, true},
        {"ha in the billing rows too", "    a2_kunde TEXT COLLATE NOCASE\n);",
         "    a2_kunde TEXT COLLATE NOCASE,\n    ha TEXT\n);", true, false},
        {"the owner columns in the logs, not the billing rows",
         "    a3_name  TEXT COLLATE NOCASE,\n    a3_kunde TEXT COLLATE NOCASE,\n"
         "    a2_name  TEXT COLLATE NOCASE,\n    a2_kunde TEXT COLLATE NOCASE\n);",
         "    vermerk TEXT\n);", true, false},
    };
    for (const auto& c : cases) {
        // The second argument is false as the text brings its own schema along.
        const test::SqliteFixture file(changedSchema(c.from, c.to), false);
        const auto database = Database::open(file.connectionText());
        const QStringList tables = lotLogsWithBillingTables();
        EXPECT_EQ(tablesHaveRowIds(*database, tables), c.rowIds) << c.name;
        EXPECT_EQ(columnsNamedOnce(*database, tables, lotLogsWithBillingColumns()), c.namedOnce)
            << c.name;
    }
}

// Logs with several billing rows, without one, without a location or a
// personal record; with the locations' ids unique, or one location stored
// twice (a schema without the key).
const char* const kLogsAndBilling = R"(
    insert into listenart values (1, 'Holzliste', 0), (2, 'Brennholz', 0);
    insert into personal values (1, 'Anna', 'Forst', 'D', '1', 'Ort', 'Weg'),
        (2, null, 'Holz', 'D', '2', 'Dorf', 'Gasse'), (3, 'Carl', 'Kauf', 'D', '3', 'Stadt', 'Platz');
    insert into waldort values (1, 'Nord', 'A', null, null, null, null),
        (2, 'Süd', 'B', 'x', null, null, null);
    insert into logs (id_log, liste, listenart, mandanten_id, los, dsart, id_waldort, ha, hs, gkl,
                      stk, kubatur, kubrm, kubatro, frei5, zustext5) values
        (1, '101', 1, 1, '7', 1, 1, 'Fi', 'L', '2a', 2, 1.5, 2.0, 0.1, '01.02.2026', 'z'),
        (2, '101', 1, 1, '7', 1, 2, 'Ki', 'L', '2b', 3, 2.25, 1.0, 0.2, null, null),
        (3, '101', 1, 2, '8', 2, null, 'Bu', 'nh', '3', 1, 1, 4, 0.3, 'frei', 'y'),
        (4, '102', 1, 9, '1', 5, 1, 'Fi', '', '1', 4, 0.5, 0.75, 0.4, null, null),
        (5, '102', 1, null, null, 6, 2, 'Ei', 'L', '4', 1, 3, 3, 0.5, null, null),
        (6, '103', 2, 1, '1', 1, 1, 'Fi', 'L', '1', 1, 9, 9, 0.6, null, null),
        (7, '103', 1, 3, '2', 1, 2, 'Ta', 'L', '2', 5, 0.125, 0.5, 0.7, '3.4.2026', null);
    insert into logs_rech values (1, 1, 3, 'A3 eins', 'K1', 'A2 eins', 'K2'),
        (2, 1, 2, 'A3 zwei', 'K3', null, null), (3, 2, 3, null, null, null, null),
        (4, 4, 1, 'A3 vier', 'K4', 'A2 vier', 'K5'), (5, 7, null, 'A3 sieben', null, null, null);
)";

// The rows of the lots from the lot logs, cell by cell, reals to the bit.
QStringList cellsOf(std::optional<RowSet> rows)
{
    // One flat list, row after row. A missing result gives "(none)", so it differs from a result
    // without rows, which gives an empty list.
    QStringList cells;
    if (!rows)
        return {QStringLiteral("(none)")};
    for (; !rows->eof(); rows->moveNext()) {
        for (qsizetype column = 0; column < rows->columns().size(); ++column) {
            const QVariant value = rows->value(column);
            // Reals become the hex digits of their 64 bits, so 1.5 is 3ff8000000000000 and a
            // difference in the last bit shows. Other cells carry their type name, which keeps a
            // whole number 2 apart from a text "2".
            cells << (rows->isReal(column)
                          ? QString::number(std::bit_cast<quint64>(rows->number(column)), 16)
                          : QStringLiteral("%1 %2").arg(QString::fromLatin1(value.typeName()),
                                                        value.toString()));
        }
    }
    return cells;
}

std::size_t flagged(const std::vector<bool>& rows)
{
    return static_cast<std::size_t>(std::count(rows.begin(), rows.end(), true));
}

TEST(TablesReadTogether, LotLogsWithBillingGiveEachStatementsRows)
{
    if (!sqliteSumsAddPlainly())
        GTEST_SKIP() << "this SQLite adds its sums otherwise";
    for (const bool locationTwice : {false, true}) {
        const std::string what = locationTwice ? "a location stored twice" : "unique locations";
        QString data = QString::fromUtf8(kLogsAndBilling);
        if (locationTwice)
            data += QStringLiteral("insert into waldort values (1, 'Nord', 'A2', 'y', null, null, "
                                   "null);");
        // The key is taken off in both runs, so that they differ in their data alone. With the
        // key, the second row of id 1 could not be inserted.
        const test::SqliteFixture file(
            changedSchema("id_waldort INTEGER PRIMARY KEY,", "id_waldort INTEGER,") + data, false);
        const auto database = Database::open(file.connectionText());
        const QStringList tables = lotLogsWithBillingTables();
        ASSERT_TRUE(tablesHaveRowIds(*database, tables) &&
                    columnsNamedOnce(*database, tables, lotLogsWithBillingColumns()))
            << what;

        RowSet together = database->execute(batchedLotLogsWithBillingStatement(kType, kLists));
        // Log 1 has two billing rows, so the join repeats it. The marks say which joined rows
        // count as a lot log and which as a billing row; their numbers must match the separate
        // statements.
        const LotLogAndBillingRows marks = lotLogAndBillingRows(together);
        RowSet lotLogs = database->execute(
            batchedLotLogsStatement(kType, kLists, LotLogColumns::CodesAndVolumes));
        const RowSet billing = database->execute(batchedLotBillingStatement(kType, kLists));
        EXPECT_EQ(flagged(marks.lotLogs), lotLogs.rowCount()) << what;
        EXPECT_EQ(flagged(marks.billing), billing.rowCount()) << what;
        // The joined rows pass through the same summing as the plain lot logs, with the marks
        // keeping repeated logs from being added again.
        EXPECT_EQ(cellsOf(lotsFromLogs(together, true, &marks.lotLogs)),
                  cellsOf(lotsFromLogs(lotLogs, true)))
            << what;

        if (test::comparisonToolsBuilt()) {
            EXPECT_EQ(test::reportDifferences(file.connectionText(), kType, kLists), QStringList())
                << what;
        }
    }
}

} // namespace
} // namespace kl
