// A whole report on a small database with a mutated template: refused with a
// message, or written as a sound workbook.

#include "FuzzSupport.h"

#include "database/Database.h"
#include "database/DatabaseError.h"
#include "reports/ReportRun.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

#include <QDate>
#include <QFile>
#include <sqlite3.h>

namespace {

// One list with two lots that differ in dsart, both pointing to the same waldort, listenart and
// personal rows through id 1. The name starting with "=" is text that looks like a formula, so the
// reports meet such a value in the data.
const char* kData = R"sql(
INSERT INTO waldort VALUES (1, '12', '3', NULL, NULL, NULL, NULL);
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name, plz, ort, strasse) VALUES
  (1, 'Anna', '=HYPERLINK("x")', '12345', 'Eichstadt', 'Waldweg 1');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort,
                  stk, kubatur, kubrm) VALUES
  (1, '101', '2026-10-06', 1, 1, '7', 1, 1, 4, 2.0, 3.0),
  (2, '101', '2026-10-06', 1, 1, '8', 2, 1, 2, 1.0, 1.5);
)sql";

// Built on the first call and then shared by all inputs of the process, so the cost of the schema
// is paid once. A failure here is a fault of the setup, not of the input, and still ends the
// harness.
kl::Database& database()
{
    static const std::unique_ptr<kl::Database> open = [] {
        const QString path = kl::fuzz::scratchPath(QStringLiteral("fuzz.sqlite"));
        QFile schema(QStringLiteral(KL_SOURCE_DIR "/db/schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            kl::fuzz::finding(QStringLiteral("db/schema.sql is missing"));
        const QByteArray sql = schema.readAll() + kData;
        sqlite3* db = nullptr;
        if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK ||
            sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            kl::fuzz::finding(QStringLiteral("the fuzz database cannot be made"));
        // The raw connection is closed before the program's own Database opens the same file.
        sqlite3_close(db);
        return kl::Database::open(QStringLiteral("Provider=SQLite;Data Source=") + path);
    }();
    return *open;
}

} // namespace

// Only the template comes from the fuzzer; data, selection and date are fixed, so an input gives
// the same run when replayed.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kl::fuzz::startQt();
    kl::Database& db = database();
    const QString templatePath = kl::fuzz::scratchPath(QStringLiteral("t.xltx"));
    if (!kl::fuzz::writePackage(data, size, templatePath))
        return 0;
    std::unique_ptr<kl::Workbook> workbook;
    try {
        workbook = kl::Workbook::fromTemplate(templatePath);
    } catch (const kl::WorkbookError&) {
        return 0;
    }
    kl::ReportSelection selection;
    // List type and number must match the rows in kData, or the reports would have no lots to work
    // on.
    selection.listType = QStringLiteral("Holzliste");
    selection.listNumbers = {QStringLiteral("101")};
    selection.kontrollliste = selection.nutzungsnachweisWO = selection.nutzungsnachweisNA = true;
    const QString saved = kl::fuzz::scratchPath(QStringLiteral("out.xlsx"));
    try {
        kl::runReports(db, *workbook, selection, QDate(2026, 12, 22), [](const QString&) {});
        workbook->save(saved);
    } catch (const kl::ReportError&) {
        // Being refused with one of these two errors is a proper result. An exception of another
        // type leaves the function, and libFuzzer reports it as a crash.
        return 0; // a template without a needed sheet, for one
    } catch (const kl::WorkbookError&) {
        return 0;
    }
    kl::fuzz::checkSavedPackage(saved);
    return 0;
}
