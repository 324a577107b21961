// The batch command under a process limit that allows no thread at all.

#include "support/BuildPrograms.h"
#include "support/SqliteFixture.h"
#include "workbook/Workbook.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kl {
namespace {

const QString kLists = QStringLiteral(R"sql(
INSERT INTO waldort VALUES (1, '12', '3', NULL, NULL, NULL, NULL);
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name) VALUES (1, 'Anna', 'Forst');
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort,
                  stk, kubatur, kubrm) VALUES
  (1, '101', '2026-10-06', 1, 1, '7', 1, 1, 4, 2.0, 3.0),
  (2, '102', '2026-10-12', 1, 1, '8', 2, 1, 2, 1.0, 1.5);
)sql");

struct Result {
    int exitCode = -1;
    QString err;
};

// The limit counts the processes of the user; root is exempt from it, so
// root runs the command as nobody.
Result runWithoutThreads(const QString& program, const QStringList& arguments)
{
    QStringList command;
    if (::geteuid() == 0)
        command << QStringLiteral("setpriv") << QStringLiteral("--reuid=65534")
                << QStringLiteral("--regid=65534") << QStringLiteral("--clear-groups");
    command << QStringLiteral("prlimit") << QStringLiteral("--nproc=1") << program << arguments;
    QProcess process;
    process.start(command.takeFirst(), command);
    Result result;
    if (!process.waitForFinished(60000))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// No thread to be had: the command says that it cannot clean up after a
// signal, and does its work; it does not abort.
TEST(BatchProcessLimit, WithoutThreadsTheCommandStillRuns)
{
    for (const char* tool : {"prlimit", "setpriv"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            GTEST_SKIP() << "no " << tool;
    }
    QTemporaryDir dir;
    // Nobody must read the database and write beside the output.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther);
    const test::SqliteFixture fixture(kLists);
    const QString database = dir.filePath(QStringLiteral("holz.sqlite"));
    ASSERT_TRUE(QFile::copy(fixture.path(), database));
    const QString templateFile = dir.filePath(QStringLiteral("Vorlage.xlsx"));
    Workbook::createEmpty({QStringLiteral("Kontrollliste"), QStringLiteral("NutzungsnachweisWO"),
                           QStringLiteral("NutzungsnachweisNA")})
        ->save(templateFile);
    for (const QString& file : {database, templateFile})
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadOther);
    const QString output = dir.filePath(QStringLiteral("Bericht.xlsx"));
    // The build folder may be one that nobody cannot enter (a clone in
    // /root): nobody runs a copy.
    QString program = test::batchProgram();
    if (::geteuid() == 0) {
        const QString copy = dir.filePath(QStringLiteral("kontrollliste-batch"));
        ASSERT_TRUE(QFile::copy(program, copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                        QFileDevice::ExeOther);
        program = copy;
    }

    const Result version = runWithoutThreads(program, {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    EXPECT_TRUE(version.err.contains(QStringLiteral("kein weiterer Thread")))
        << version.err.toStdString();

    const Result report = runWithoutThreads(
        program,
        {QStringLiteral("--connection"), QStringLiteral("Provider=SQLite;Data Source=") + database,
         QStringLiteral("--rel-column"), QString(), QStringLiteral("--list"), QStringLiteral("101"),
         QStringLiteral("--list"), QStringLiteral("102"), QStringLiteral("--template"),
         templateFile, QStringLiteral("--output"), output});
    EXPECT_EQ(report.exitCode, 0) << report.err.toStdString();
    EXPECT_TRUE(QFileInfo(output).isFile());
}

} // namespace
} // namespace kl
