// The batch command ended by SIGTERM, SIGINT or SIGHUP while it works: in
// each phase nothing temporary is left, no LibreOffice keeps running, and an
// older output stays as it was.

#include "support/BuildPrograms.h"
#include "support/SqliteFixture.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

namespace kl {
namespace {

using test::SqliteFixture;

// Enough lots that the run and the save each take a moment to stop in.
const QString kData = QStringLiteral(R"sql(
INSERT INTO waldort VALUES (1, '12', '3', NULL, NULL, NULL, NULL);
INSERT INTO listenart VALUES (1, 'Holzliste', 0);
INSERT INTO personal (id_personal, vorname, name, plz, ort, strasse) VALUES
  (1, 'Anna', 'Forst', '12345', 'Eichstadt', 'Waldweg 1');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO logs (id_log, liste, listdatum, listenart, mandanten_id, los, dsart, id_waldort,
                  stk, kubatur, kubrm)
  SELECT i, '101', '2026-10-06', 1, 1, CAST(i AS TEXT), 1, 1, 4, 2.0, 3.0 FROM n;
)sql");

const QByteArray kOlderOutput = "ein älterer Bericht";

using test::batchProgram;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// Long enough for a build with the sanitizers.
bool waitFor(const std::function<bool()>& condition, int seconds = 120)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.hasExpired(qint64{seconds} * 1000))
            return false;
        QThread::usleep(500);
    }
    return true;
}

// Gone, or only waiting to be reaped by whoever adopted it.
bool ended(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() > 2 && fields[2] == "Z";
}

const struct {
    int number;
    const char* name;
} kSignals[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};

class BatchEnded : public testing::Test {
protected:
    void SetUp() override
    {
        for (const QString& folder : {m_tmp, m_bin, m_out})
            ASSERT_TRUE(QDir().mkpath(folder));
        Workbook::createEmpty({QStringLiteral("Kontrollliste"),
                               QStringLiteral("NutzungsnachweisWO"),
                               QStringLiteral("NutzungsnachweisNA")})
            ->save(m_template);
        QFile older(m_output);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write(kOlderOutput);
    }

    // Runs in a TMPDIR of its own, with a stand-in "soffice" first on PATH.
    void start(QProcess& process, const SqliteFixture& fixture, const QStringList& more) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), m_tmp);
        environment.insert(QStringLiteral("PATH"), m_bin + u':' + environment.value("PATH"));
        process.setProcessEnvironment(environment);
        process.start(batchProgram(),
                      QStringList{"--connection", fixture.connectionText(), "--rel-column", "",
                                  "--year", "", "--template", m_template, "--list", "101"} +
                          more);
        ASSERT_TRUE(process.waitForStarted());
    }

    void endWith(QProcess& process, int signal) const
    {
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(process.exitCode(), signal);
    }

    // No temporary file or folder anywhere, the older output untouched.
    void expectNothingLeft() const
    {
        EXPECT_EQ(entriesOf(m_tmp), QStringList());
        EXPECT_EQ(entriesOf(m_out), QStringList{QFileInfo(m_output).fileName()});
        EXPECT_EQ(contentOf(m_output), kOlderOutput);
    }

    QTemporaryDir m_dir;
    QString m_tmp = m_dir.filePath(QStringLiteral("tmp"));
    QString m_bin = m_dir.filePath(QStringLiteral("bin"));
    QString m_out = m_dir.filePath(QStringLiteral("out"));
    QString m_template = m_dir.filePath(QStringLiteral("Vorlage.xlsx"));
    QString m_output = m_out + QStringLiteral("/Bericht.xlsx");
    QString m_pdf = m_out + QStringLiteral("/Bericht.pdf");
};

TEST_F(BatchEnded, DuringTheRunOrTheSave)
{
    const SqliteFixture fixture(kData);
    for (const bool duringSave : {false, true}) {
        for (const auto& signal : kSignals) {
            SCOPED_TRACE(std::string(signal.name) +
                         (duringSave ? " during the save" : " in the run"));
            QProcess process;
            start(process, fixture, {"--reports", "kontrollliste", "--output", m_output});
            if (duringSave) {
                // The new content grows in a folder beside the target.
                ASSERT_TRUE(waitFor([&] {
                    return entriesOf(m_out).size() > 1 || process.state() == QProcess::NotRunning;
                }));
                ASSERT_EQ(process.state(), QProcess::Running)
                    << "the save ended before it could be interrupted";
                EXPECT_TRUE(entriesOf(m_out).join(' ').contains(QStringLiteral(".Bericht.xlsx.")));
            } else {
                // Its progress line is printed when a list's report begins.
                process.setReadChannel(QProcess::StandardError);
                ASSERT_TRUE(process.waitForReadyRead(120000));
                ASSERT_TRUE(process.readAllStandardError().contains("Erstelle 101"));
            }
            endWith(process, signal.number);
            expectNothingLeft();
        }
    }
}

// The PDF conversion's folder holds the whole report and LibreOffice's
// profile; the stand-in starts a helper of its own, as LibreOffice does.
TEST_F(BatchEnded, DuringThePdfConversion)
{
    const SqliteFixture fixture(
        QString(kData).replace(QStringLiteral("20000"), QStringLiteral("1")));
    const QString pidFile = m_dir.filePath(QStringLiteral("helper.pid"));
    {
        QFile fake(QDir(m_bin).filePath(QStringLiteral("soffice")));
        ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
        fake.write(
            QStringLiteral("#!/bin/sh\nsleep 120 &\necho $! > '%1'\nwait\n").arg(pidFile).toUtf8());
        fake.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    for (const auto& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        QFile::remove(pidFile);
        QProcess process;
        start(process, fixture, {"--pdf", m_pdf, "--output", m_output});
        ASSERT_TRUE(waitFor([&] { return !contentOf(pidFile).trimmed().isEmpty(); }))
            << "the conversion did not start";
        const auto helper = static_cast<pid_t>(contentOf(pidFile).trimmed().toLongLong());
        EXPECT_FALSE(entriesOf(m_tmp).isEmpty());
        endWith(process, signal.number);
        const bool helperGone = waitFor([helper] { return ended(helper); }, 10);
        if (!helperGone)
            ::kill(helper, SIGKILL);
        EXPECT_TRUE(helperGone);
        expectNothingLeft();
    }
}

} // namespace
} // namespace kl
