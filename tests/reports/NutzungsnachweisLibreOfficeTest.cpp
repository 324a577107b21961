/*
 * Checks the sum rows with a real spreadsheet program instead of comparing formula texts. Both
 * usage-proof sheets are written from a small database and saved as one workbook, which
 * LibreOffice then converts to CSV, computing the formulas. The CSV files are read back, and each
 * sum is compared with the rows above it and with the known total volume.
 */
#include "database/Database.h"
#include "reports/Writers.h"
#include "support/LibreOfficeRun.h"
#include "support/SqliteFixture.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace kl {
namespace {

// The volumes fall into different columns: log 1 and log 4 have neither ka nor hs, log 2 has a ka,
// and log 3 has the hs nh. Log 4 has no use type and so meets no area record, which gives location
// C its second row.
const char* const kFixtureSql = R"(
    insert into listenart values (1, 'Holzliste', 0);
    insert into waldort values
        (1, 'A', 'B', null, null, null, null),
        (2, 'C', null, null, null, null, null);
    insert into nutzungsart values (1, 'VN', 'Vornutzung'), (2, 'EN', 'Endnutzung');
    insert into logs (id_log, liste, listenart, id_waldort, ka, hs, na, kubatur) values
        (1, '101', 1, 1, null, null, 'VN', 10.125),
        (2, '101', 1, 1, 'x', null, 'VN', 2.5),
        (3, '102', 1, 2, null, 'nh', 'EN', 4.75),
        (4, '102', 1, 2, null, null, null, 1);
    insert into naturalvollzug values (1, '101', 1, 'VN', 1.5), (2, '102', 2, 'EN', 0.5);
)";

// Splits one line of the CSV export; texts may come in double quotes.
QStringList csvFields(const QString& line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == '"') {
            // Inside quotes, a doubled quote stands for one quote character, and the extra step
            // skips its second half. Thus "a""b" becomes a"b, while a single quote only switches
            // the quoted state.
            if (quoted && i + 1 < line.size() && line.at(i + 1) == '"')
                field += line.at(++i);
            else
                quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here. An empty line gives one empty field.
    fields << field;
    return fields;
}

std::vector<QStringList> readCsv(const QString& path)
{
    // A file that cannot be opened gives no rows at all, whereas an empty file still gives one, so
    // callers can take an empty result as a missing export. Lines are split before quotes are
    // looked at, so cells must not contain line breaks.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    std::vector<QStringList> rows;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n'))
        rows.push_back(csvFields(line.trimmed()));
    return rows;
}

QString cell(const std::vector<QStringList>& rows, int row, int column)
{
    // Rows and columns count from 1 as in the spreadsheet. Anything past the end reads as empty
    // text, so a short export fails in a comparison and not by an access out of range.
    if (row < 1 || row > static_cast<int>(rows.size()))
        return {};
    const QStringList& fields = rows[row - 1];
    return column <= fields.size() ? fields[column - 1] : QString();
}

// The spreadsheet program computes the sum rows: each sum cell must be the
// sum of the data rows above it.
void expectComputedSums(const std::vector<QStringList>& rows, int sumRow)
{
    ASSERT_EQ(cell(rows, sumRow, 1), "Summe");
    for (int column = 2; column <= 6; ++column) {
        double above = 0;
        // Data starts in row 14. Empty cells convert to 0 and leave the sum unchanged.
        for (int row = 14; row < sumRow; ++row)
            above += cell(rows, row, column).toDouble();
        // An empty cell or an error text would also convert to 0 and could match an empty column,
        // so the sum cell must be a number in its own right.
        bool isNumber = false;
        const double sum = cell(rows, sumRow, column).toDouble(&isNumber);
        EXPECT_TRUE(isNumber) << "column " << column << ": "
                              << cell(rows, sumRow, column).toStdString();
        EXPECT_NEAR(sum, above, 1e-9) << "column " << column;
    }
}

TEST(NutzungsnachweisLibreOffice, SumRowsAreComputedBySpreadsheet)
{
    if (test::sofficeProgram().isEmpty())
        GTEST_SKIP() << "soffice is not installed";

    test::SqliteFixture fixture(kFixtureSql);
    auto database = Database::open(fixture.connectionText());
    auto workbook = Workbook::createEmpty({"NutzungsnachweisWO", "NutzungsnachweisNA"});
    for (const char* name : {"NutzungsnachweisWO", "NutzungsnachweisNA"}) {
        ReportContext context{*database, workbook->activate(name), "Holzliste",
                              QDate(2026, 12, 22)};
        if (QString(name).endsWith("WO"))
            NutzungsnachweisWO_Erstellen(context, {"101", "102"});
        else
            NutzungsnachweisNA_Erstellen(context, {"101", "102"});
    }

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString xlsx = dir.filePath("nachweis.xlsx");
    workbook->save(xlsx);

    // The export options must fit the reader above, which expects commas, double quotes and UTF-8.
    // One conversion writes a file for each sheet, named after the workbook and the sheet.
    const test::LibreOfficeRun run = test::runLibreOffice(
        {"--convert-to",
         "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
         "--outdir", dir.path(), xlsx},
        dir.filePath("nachweis-NutzungsnachweisWO.csv"), 180000);
    ASSERT_TRUE(run.finished);

    const auto wo = readCsv(dir.filePath("nachweis-NutzungsnachweisWO.csv"));
    ASSERT_FALSE(wo.empty()) << run.errors.toStdString();
    // Three rows above the sum: location C once with its area, once without.
    expectComputedSums(wo, 17);
    // 10.125 + 2.5 + 4.75 + 1 = 18.375. The fixed total catches rows that are missing from the
    // sheet, which the comparison with the rows above would not notice.
    EXPECT_DOUBLE_EQ(cell(wo, 17, 5).toDouble(), 18.375);

    // Three use-type rows (one without a use type) above the sum.
    const auto na = readCsv(dir.filePath("nachweis-NutzungsnachweisNA.csv"));
    ASSERT_FALSE(na.empty());
    expectComputedSums(na, 17);
    // The same four logs, grouped by use type, must give the same total volume.
    EXPECT_DOUBLE_EQ(cell(na, 17, 5).toDouble(), 18.375);
}

} // namespace
} // namespace kl
