#include "office/HeadlessOffice.h"

#include "common/PendingCleanup.h"
#include "office/OfficeProgram.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <unistd.h>

namespace kl {

namespace {

constexpr int kEndMilliseconds = 10000;

// What LibreOffice says when it could not start at all, as seen with
// several first starts at once on a fresh machine.
bool isStartUpError(const QString& output)
{
    return output.contains(QStringLiteral("Unspecified Application Error")) ||
           output.contains(QStringLiteral("User installation could not be completed"));
}

HeadlessRun runOnce(const QString& program, const QStringList& arguments, const QDir& root,
                    const QString& profileName, std::chrono::milliseconds timeLimit)
{
    HeadlessRun run;
    run.program = program;
    const QString temporary = root.filePath(QStringLiteral("tmp"));
    const QString profile = root.filePath(profileName);
    if (!root.mkpath(temporary)) {
        run.end = HeadlessRun::End::NotStarted;
        run.startError = QStringLiteral("kein temporärer Ordner");
        return run;
    }
    QProcess process;
    process.setProgram(program);
    // A private profile keeps this run apart from the user's own LibreOffice
    // and from parallel runs; TMPDIR keeps its scratch files in our folder.
    process.setArguments(
        QStringList{QStringLiteral("-env:UserInstallation=") + officeProfileUrl(profile),
                    QStringLiteral("--headless"), QStringLiteral("--norestore")} +
        arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    process.setProcessEnvironment(environment);
    // A group of its own, so that a run over the limit is ended with every
    // process LibreOffice started, not just its launcher script.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    PendingCleanup processCleanup;
    {
        const CleanupHold hold;
        process.start();
        if (!process.waitForStarted()) {
            run.end = HeadlessRun::End::NotStarted;
            run.startError = process.errorString();
            return run;
        }
        processCleanup = PendingCleanup::processGroup(process.processId());
    }
    const bool finished = process.waitForFinished(static_cast<int>(timeLimit.count())) ||
                          process.state() == QProcess::NotRunning;
    if (!finished) {
        ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(kEndMilliseconds);
    }
    processCleanup.release();
    removeOfficePipe(profile);
    run.end = finished ? HeadlessRun::End::Finished : HeadlessRun::End::TimedOut;
    run.output =
        QString::fromLocal8Bit(process.readAllStandardError() + process.readAllStandardOutput());
    return run;
}

} // namespace

HeadlessRun runHeadlessOffice(const QStringList& arguments, const QString& folder,
                              std::chrono::milliseconds timeLimit, const QString& expectedOutput)
{
    HeadlessRun run;
    run.program = findOffice();
    if (run.program.isEmpty())
        return run;
    const QDir root(folder);
    run = runOnce(run.program, arguments, root, QStringLiteral("profile"), timeLimit);
    if (run.end == HeadlessRun::End::Finished && !QFileInfo::exists(expectedOutput) &&
        isStartUpError(run.output))
        run = runOnce(run.program, arguments, root, QStringLiteral("profile-2"), timeLimit);
    return run;
}

} // namespace kl
