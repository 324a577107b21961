#include "database/Database.h"
#include "reports/ReportRun.h"
#include "support/SqliteFixture.h"
#include "templates/TemplateLister.h"
#include "workbook/Workbook.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

const char* const kListsSql = R"(
    insert into listenart values (1, 'Holzliste', 0);
    insert into personal (id_personal, vorname, name) values (1, 'Anna', 'Forst');
    insert into waldort values (1, 'A', 'B', null, null, null, null);
    insert into nutzungsart values (1, 'VN', 'Vornutzung');
    insert into logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort,
                      na, stk, kubatur, kubrm) values
        (1, '101', '2026-10-06', 1, 1, '7', 1, 1, 'VN', 4, 2.0, 3.0),
        (2, '102', '2026-10-12', 1, 1, '8', 2, 1, 'VN', 2, 1.0, 1.5);
)";

// What another program writes while the run is under way.
const char* const kChangeSql = R"(
    update logs set kubatur = 20.0, stk = 40 where id_log = 1;
    insert into logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort,
                      na, stk, kubatur, kubrm)
        values (3, '102', '2026-10-12', 1, 1, '9', 1, 1, 'VN', 5, 5.0, 6.0);
)";

ReportSelection allSheets()
{
    ReportSelection selection;
    selection.listType = "Holzliste";
    selection.listNumbers = {"101", "102"};
    selection.kontrollliste = true;
    selection.nutzungsnachweisWO = true;
    selection.nutzungsnachweisNA = true;
    return selection;
}

// The sheets' cell values as one text per sheet, for comparing two runs.
std::vector<std::string> sheetValues(Workbook& workbook)
{
    std::vector<std::string> sheets;
    for (const char* name : {"Kontrollliste", "NutzungsnachweisWO", "NutzungsnachweisNA"}) {
        Worksheet& sheet = workbook.activate(name);
        QStringList cells;
        for (int row = 1; row <= sheet.lastUsedRow(); ++row) {
            for (int column = 1; column <= sheet.lastUsedColumn(); ++column)
                cells << sheet.value(row, column).toString();
        }
        sheets.push_back(cells.join('|').toStdString());
    }
    return sheets;
}

std::unique_ptr<Workbook> runAll(Database& database, const std::function<void()>& duringRun = {})
{
    auto workbook = Workbook::fromTemplate(shippedTemplatePath());
    runReports(database, *workbook, allSheets(), QDate(2026, 12, 22),
               [&duringRun](const QString& text) {
                   if (duringRun && text == QStringLiteral("Erstelle 102"))
                       duringRun();
               });
    return workbook;
}

// Another program writes after the run's first statements: in WAL mode its
// write lands beside the run, in the rollback journal it must wait for the
// run's end. Either way every sheet shows the state of the run's start, and
// the next run the written one.
TEST(ReportSnapshot, EverySheetReadsTheStateOfTheRunsStart)
{
    for (const bool wal : {true, false}) {
        SCOPED_TRACE(wal ? "WAL" : "rollback journal");
        test::SqliteFixture fixture(kListsSql);
        if (wal)
            fixture.exec("pragma journal_mode=wal;");
        auto database = Database::open(fixture.connectionText());
        const std::vector<std::string> before = sheetValues(*runAll(*database));

        bool written = false;
        std::string refused;
        const auto during = sheetValues(*runAll(*database, [&] {
            EXPECT_TRUE(database->inReadTransaction());
            try {
                fixture.exec(kChangeSql);
                written = true;
            } catch (const std::runtime_error& error) {
                refused = error.what();
            }
        }));
        EXPECT_FALSE(database->inReadTransaction());
        EXPECT_EQ(during, before);
        if (wal) {
            EXPECT_TRUE(written) << refused;
        } else {
            EXPECT_FALSE(written);
            EXPECT_NE(refused.find("locked"), std::string::npos) << refused;
            fixture.exec(kChangeSql);
        }

        const std::vector<std::string> after = sheetValues(*runAll(*database));
        for (std::size_t sheet = 0; sheet < before.size(); ++sheet)
            EXPECT_NE(after.at(sheet), before.at(sheet)) << "sheet " << sheet;
    }
}

// A run that breaks off ends its transaction too: the next statements read
// the file as it is now.
TEST(ReportSnapshot, ABrokenRunEndsItsTransaction)
{
    test::SqliteFixture fixture(kListsSql);
    auto database = Database::open(fixture.connectionText());
    auto workbook = Workbook::createEmpty({"Kontrollliste"}); // no usage-proof sheets
    EXPECT_THROW(
        runReports(*database, *workbook, allSheets(), QDate(2026, 12, 22), [](const QString&) {}),
        ReportError);
    EXPECT_FALSE(database->inReadTransaction());
    fixture.exec(kChangeSql);
    SqlStatement count;
    count.line("select count(*) as n from logs");
    EXPECT_EQ(database->execute(count).field("n").toInt(), 3);
}

} // namespace
} // namespace kl
