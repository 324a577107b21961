/*
 * Checks how runHeadlessOffice() starts the soffice it finds on PATH, how often, and which end it
 * reports. In the fixture's tests standIn() has to run first: it writes the shell script, saves
 * PATH and puts the script's folder in front. The script logs its starts to a file that starts()
 * reads back, so starts are counted and profiles compared from what the script itself saw.
 */
#include "office/HeadlessOffice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

using namespace std::chrono_literals;

// A stand-in LibreOffice first on PATH: it notes its profile and TMPDIR in
// `starts`, then runs body ($out is the file a conversion writes).
class HeadlessOfficeTest : public testing::Test {
protected:
    void standIn(const char* body)
    {
        QFile script(QDir(m_bin.path()).filePath(QStringLiteral("soffice")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nout='%1'\necho \"$1 $TMPDIR\" >> '%2'\n%3\n")
                         .arg(m_out, m_starts, QString::fromUtf8(body))
                         .toUtf8());
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_bin.path()) + ":/usr/bin:/bin");
    }
    void TearDown() override
    {
        // m_path is still null if standIn() was not called, and PATH is then left alone.
        if (!m_path.isNull())
            qputenv("PATH", m_path);
    }
    QStringList starts() const
    {
        QFile file(m_starts);
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
                   : QStringList();
    }

    QTemporaryDir m_bin;
    QTemporaryDir m_folder;
    // Both paths are built from the folders above, so they must be declared after them.
    QString m_out = m_folder.filePath(QStringLiteral("out.pdf"));
    QString m_starts = m_bin.filePath(QStringLiteral("starts"));
    QByteArray m_path;
};

TEST_F(HeadlessOfficeTest, AFailedFirstStartIsTriedOnceMoreInAFreshProfile)
{
    // The script counts its starts in a file beside itself. First start: no file, 0 -ge 1 fails,
    // nothing is written and the error goes to stderr. Second start: one line, 1 -ge 1 holds and
    // the output appears.
    standIn("[ $(wc -l < \"$0.starts\" 2>/dev/null || echo 0) -ge 1 ] && touch \"$out\"\n"
            "echo x >> \"$0.starts\"\n"
            "[ -e \"$out\" ] || echo 'Unspecified Application Error' >&2");
    const HeadlessRun run = runHeadlessOffice(
        {QStringLiteral("--convert-to"), QStringLiteral("pdf")}, m_folder.path(), 10s, m_out);
    EXPECT_EQ(run.end, HeadlessRun::End::Finished);
    EXPECT_TRUE(QFile::exists(m_out));
    const QStringList seen = starts();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_NE(seen.at(0).section(' ', 0, 0), seen.at(1).section(' ', 0, 0));
    for (const QString& start : seen) {
        EXPECT_TRUE(start.startsWith("-env:UserInstallation=file://" + m_folder.path()));
        EXPECT_TRUE(start.endsWith(' ' + m_folder.filePath("tmp"))) << start.toStdString();
    }
}

TEST_F(HeadlessOfficeTest, OtherFailuresAndTheTimeLimitAreNotRetried)
{
    standIn("echo 'Error: source file could not be loaded' >&2; sleep \"${SLEEP:-0}\"");
    HeadlessRun run = runHeadlessOffice({}, m_folder.path(), 10s, m_out);
    EXPECT_EQ(run.end, HeadlessRun::End::Finished);
    EXPECT_TRUE(run.output.contains("could not be loaded"));
    EXPECT_EQ(starts().size(), 1);

    qputenv("SLEEP", "30");
    run = runHeadlessOffice({}, m_folder.path(), 500ms, m_out);
    qunsetenv("SLEEP");
    EXPECT_EQ(run.end, HeadlessRun::End::TimedOut);
    // One start from the first run and one from this: running out of time adds no second try.
    EXPECT_EQ(starts().size(), 2);
}

TEST(HeadlessOffice, WithoutLibreOffice)
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    const HeadlessRun run = runHeadlessOffice({}, empty.path(), 1s, QString());
    // Put back before the check, as this test has no fixture to do it.
    qputenv("PATH", path);
    EXPECT_EQ(run.end, HeadlessRun::End::Missing);
}

} // namespace
} // namespace kl
