#include "output/ViewerLauncher.h"

#include "office/OfficeProgram.h"
#include "output/DesktopOpener.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace kl {

namespace {

constexpr int kStartMilliseconds = 10000;
constexpr int kEndMilliseconds = 5000;

void signalGroup(const QProcess& process, int signal)
{
    const qint64 pid = process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), signal);
}

} // namespace

ViewerLauncher::ViewerLauncher() = default;

ViewerLauncher::~ViewerLauncher()
{
    ViewerLauncher::stopTracked();
}

QString ViewerLauncher::findProgram(const QString& name) const
{
    return QStandardPaths::findExecutable(name);
}

bool ViewerLauncher::canShowWindows(const QString& program) const
{
    return officeShowsWindows(program);
}

bool ViewerLauncher::startTracked(const QString& program, const QStringList& arguments,
                                  const QStringList& environment, EndHandler onEnd)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : environment)
        variables.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    process->setProcessEnvironment(variables);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A group of its own: the spreadsheet program runs as a child of a
    // starter, and ending the group ends both.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    // Watched for its whole run: a viewer may end with a failure long after
    // it started, and one that hands its document to a running instance of
    // itself ends at once with success.
    auto clock = std::make_shared<QElapsedTimer>();
    QObject::connect(process.get(), &QProcess::finished, process.get(),
                     [onEnd = std::move(onEnd), clock](int exitCode, QProcess::ExitStatus status) {
                         if (onEnd)
                             onEnd(status == QProcess::NormalExit && exitCode == 0,
                                   clock->elapsed());
                     });
    clock->start();
    process->start();
    if (!process->waitForStarted(kStartMilliseconds))
        return false;
    // Ended processes stay here until stopTracked(): one must not be
    // deleted while it reports its end.
    m_tracked.push_back(std::move(process));
    return true;
}

bool ViewerLauncher::startOpener(const QString& program, const QStringList& arguments,
                                 const QString& file, ShownHandler onShown)
{
    DesktopOpener* opener = DesktopOpener::start(program, arguments, file, std::move(onShown));
    if (!opener)
        return false;
    std::erase_if(m_openers, [](const QPointer<DesktopOpener>& done) { return done.isNull(); });
    m_openers.emplace_back(opener);
    return true;
}

void ViewerLauncher::stopTracked()
{
    for (const auto& process : m_tracked) {
        // Our own ending of it is no failure of the viewer.
        QObject::disconnect(process.get(), &QProcess::finished, nullptr, nullptr);
        if (process->state() == QProcess::NotRunning)
            continue;
        signalGroup(*process, SIGTERM);
        if (!process->waitForFinished(kEndMilliseconds)) {
            signalGroup(*process, SIGKILL);
            process->waitForFinished(kEndMilliseconds);
        }
    }
    m_tracked.clear();
    for (const QPointer<DesktopOpener>& opener : m_openers) {
        if (opener) {
            opener->cancel();
            delete opener.data();
        }
    }
    m_openers.clear();
}

} // namespace kl
