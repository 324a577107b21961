#include "support/LibreOfficeRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

// The tests' own runs of LibreOffice: a start that fails with LibreOffice's
// start-up error is tried once more, in a fresh profile and temporary
// folder; any other failure is the test's to see.
TEST(OfficeStartRetry, OnlyAFailedStartIsTriedOnceMore)
{
    struct Case {
        const char* what;
        const char* firstStart;
        int attempts;
        bool written;
    };
    const Case cases[] = {
        {"start-up error", "echo 'Application Error' >&2; echo Unspecified Application Error >&2",
         2, true},
        {"a file it cannot read", "echo 'Error: source file could not be loaded' >&2", 1, false},
        {"written at once", "touch \"$out\"", 1, true},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString out = dir.filePath("out.csv");
        const QString starts = dir.filePath("starts");
        {
            QFile script(dir.filePath("soffice"));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            // Each start in a profile and TMPDIR of its own; the second one
            // writes the file.
            script.write(
                QStringLiteral("#!/bin/sh\nout='%1'\nprofile=\"$1\"\n"
                               "grep -qxF \"$profile $TMPDIR\" '%2' && exit 9\n"
                               "echo \"$profile $TMPDIR\" >> '%2'\n"
                               "if [ $(wc -l < '%2') -gt 1 ]; then touch \"$out\"; exit 0; fi\n"
                               "%3\n")
                    .arg(out, starts, QString::fromUtf8(c.firstStart))
                    .toUtf8());
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()) + ":/usr/bin:/bin");
        testing::internal::CaptureStderr();
        const test::LibreOfficeRun run = test::runLibreOffice({"--convert-to", "csv"}, out, 10000);
        const std::string logged = testing::internal::GetCapturedStderr();
        qputenv("PATH", path);
        EXPECT_TRUE(run.finished) << c.what;
        EXPECT_EQ(run.attempts, c.attempts) << c.what;
        EXPECT_EQ(QFile::exists(out), c.written) << c.what;
        EXPECT_EQ(logged.find("trying once more") != std::string::npos, c.attempts == 2)
            << c.what << ": " << logged;
    }
}

} // namespace
} // namespace kl
