/*
 * Runs the built batch program as a process of its own for each way of naming the statement
 * source, and judges it by exit code and error output. The command line wins over the
 * configuration file; with neither, or with an unknown word in the file, the batched statements
 * are used. An unknown word on the command line ends the run with another exit code.
 */
#include "support/BuildPrograms.h"
#include "support/SqliteFixture.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

using test::batchProgram;

// Which source a run took shows in its failure: only a batched statement's
// message names the switch to the exact ones. The database holds one list but
// lacks the area table that both sources read.
TEST(StatementChoice, OptionBeforeConfigurationKeyBeforeDefault)
{
    QString schema = test::schemaSql();
    // [^;]* also runs over line ends, so the whole table definition goes up to its closing bracket
    // and semicolon. The indexes must go too, since SQLite refuses an index on a table that does
    // not exist.
    schema.remove(QRegularExpression(QStringLiteral("CREATE TABLE naturalvollzug \\([^;]*\\);")));
    schema.remove(
        QRegularExpression(QStringLiteral("CREATE INDEX naturalvollzug_by_[a-z]+[^;]*;")));
    schema += QStringLiteral(R"sql(
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name) VALUES (1, 'Anna', 'Forst');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, stk, kubatur)
  VALUES (1, '101', '2026-10-06', 1, 1, '7', 1, 4, 2.0);
)sql");
    const test::SqliteFixture broken(schema, /*withSchema=*/false);
    QTemporaryDir dir;
    const QString templatePath = dir.filePath("Vorlage.xlsx");
    Workbook::createEmpty({"Kontrollliste", "NutzungsnachweisWO", "NutzungsnachweisNA"})
        ->save(templatePath);
    const auto iniWith = [&dir](const char* value) {
        // The value's bytes in hex give each configuration a file name of its own in plain ASCII:
        // einzeln becomes 65696e7a656c6e.ini, while Einzeln starts with 45, so the two stay apart
        // even where file names ignore case.
        const QString path = dir.filePath(QString::fromUtf8(value).toUtf8().toHex() + ".ini");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(QByteArray("PathTemplates=\nAbfragen=") + value + "\n");
        return path;
    };

    // The second spelling of einzeln shows that case does not matter. In the last row exakt is not
    // a known word: the run warns and stays with the batched statements.
    const struct {
        QStringList options;
        bool batched;
        bool warned;
    } cases[] = {
        {{}, true, false},
        {{"--statements", "exact"}, false, false},
        {{"--statements", "batched"}, true, false},
        {{"--ini", iniWith("einzeln")}, false, false},
        {{"--ini", iniWith("Einzeln")}, false, false},
        {{"--ini", iniWith("einzeln"), "--statements", "batched"}, true, false},
        {{"--ini", iniWith("gebündelt"), "--statements", "exact"}, false, false},
        {{"--ini", iniWith("exakt")}, true, true},
    };
    for (const auto& c : cases) {
        const std::string what = c.options.join(' ').toStdString();
        QProcess process;
        process.start(batchProgram(),
                      QStringList{"--connection", broken.connectionText(), "--rel-column", "",
                                  "--list", "101", "--reports", "wo", "--list-type", "Holzliste",
                                  "--template", templatePath, "--output",
                                  dir.filePath("Bericht.xlsx")} +
                          c.options);
        ASSERT_TRUE(process.waitForFinished(60000)) << what;
        const QString err = QString::fromUtf8(process.readAllStandardError());
        EXPECT_EQ(process.exitCode(), 1) << what << err.toStdString();
        EXPECT_TRUE(err.contains("no such table: naturalvollzug")) << what << err.toStdString();
        // Compared with the flag and not just expected, so an exact run that names the switch
        // fails as well.
        EXPECT_EQ(err.contains("Abfragen=einzeln"), c.batched) << what << err.toStdString();
        EXPECT_EQ(err.contains("unbekannt"), c.warned) << what << err.toStdString();
    }

    QProcess bad;
    bad.start(batchProgram(), {"--connection", broken.connectionText(), "--statements", "schnell",
                               "--print-lists"});
    ASSERT_TRUE(bad.waitForFinished(60000));
    // A refused option gives 2, the runs above that fail in the database give 1.
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(bad.readAllStandardError()).contains("schnell"));
}

} // namespace
} // namespace kl
