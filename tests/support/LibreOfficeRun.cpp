/*
 * Runs soffice for tests, each attempt with a throw-away profile and temporary folder, and decides
 * whether a failed start deserves a second attempt. One helper carries out a single attempt and
 * collects its error text; the public function judges that text together with the expected output
 * file.
 */
#include "support/LibreOfficeRun.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>

namespace kl::test {

namespace {

// What LibreOffice says when it could not start at all; seen on a fresh
// machine with several starting at the same time.
bool isStartUpError(const QString& errors)
{
    return errors.contains(QStringLiteral("Unspecified Application Error")) ||
           errors.contains(QStringLiteral("User installation could not be completed"));
}

LibreOfficeRun runOnce(const QStringList& arguments, int timeoutMilliseconds)
{
    LibreOfficeRun run;
    QTemporaryDir own;
    if (!own.isValid()) {
        run.errors = QStringLiteral("no temporary folder: ") + own.errorString();
        return run;
    }
    QProcess soffice;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), own.path());
    soffice.setProcessEnvironment(environment);
    // The profile is passed as a file URL, and the fixed options come before the caller's.
    soffice.start(
        sofficeProgram(),
        QStringList{QStringLiteral("-env:UserInstallation=") +
                        QUrl::fromLocalFile(own.filePath(QStringLiteral("profile"))).toString(),
                    QStringLiteral("--headless"), QStringLiteral("--norestore")} +
            arguments);
    run.finished = soffice.waitForFinished(timeoutMilliseconds);
    if (!run.finished) {
        // The second wait lets the killed process end before its folder is deleted on return.
        soffice.kill();
        soffice.waitForFinished();
    }
    run.errors = QString::fromLocal8Bit(soffice.readAllStandardError());
    return run;
}

} // namespace

QString sofficeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

LibreOfficeRun runLibreOffice(const QStringList& arguments, const QString& expectedOutput,
                              int timeoutMilliseconds)
{
    LibreOfficeRun run = runOnce(arguments, timeoutMilliseconds);
    run.attempts = 1;
    // All three must hold: a timeout, an existing output file or any other error text is final.
    if (run.finished && !QFileInfo::exists(expectedOutput) && isStartUpError(run.errors)) {
        std::fprintf(stderr, "LibreOffice did not start (%s); trying once more\n",
                     run.errors.trimmed().toLocal8Bit().constData());
        // Starts from a fresh profile with the full timeout again, so a call can take twice that
        // long.
        run = runOnce(arguments, timeoutMilliseconds);
        run.attempts = 2;
    }
    return run;
}

} // namespace kl::test
