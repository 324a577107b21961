#include "reports/ViewerLauncher.h"

#include <QProcess>
#include <QStandardPaths>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace kl {

namespace {

constexpr int kStartMilliseconds = 10000;
constexpr int kEndMilliseconds = 5000;
// A spreadsheet program that shows a document keeps running; one that ends
// within this time could not show it (no display, a build without a user
// interface, a crash at start).
constexpr int kEarlyEndMilliseconds = 2500;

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

bool ViewerLauncher::startTracked(const QString& program, const QStringList& arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // A group of its own: the spreadsheet program runs as a child of a
    // starter, and ending the group ends both.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    process->start();
    if (!process->waitForStarted(kStartMilliseconds))
        return false;
    if (process->waitForFinished(kEarlyEndMilliseconds))
        return false;
    m_tracked.push_back(std::move(process));
    return true;
}

bool ViewerLauncher::startDetached(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

void ViewerLauncher::stopTracked()
{
    for (const auto& process : m_tracked) {
        signalGroup(*process, SIGTERM);
        if (!process->waitForFinished(kEndMilliseconds)) {
            signalGroup(*process, SIGKILL);
            process->waitForFinished(kEndMilliseconds);
        }
    }
    m_tracked.clear();
}

} // namespace kl
