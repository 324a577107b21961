#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace kl {

// Starts the desktop programs that show a report. Kept apart so that what
// would be started can be checked without a desktop.
class ViewerLauncher {
public:
    // How a tracked program ended by itself: true for exit code 0, false for
    // a failure exit or a crash.
    using EndHandler = std::function<void(bool normalEnd)>;

    ViewerLauncher();
    virtual ~ViewerLauncher(); // stopTracked()
    ViewerLauncher(const ViewerLauncher&) = delete;
    ViewerLauncher& operator=(const ViewerLauncher&) = delete;

    // The program's full path on PATH, or the empty text.
    virtual QString findProgram(const QString& name) const;
    // A program that the launcher ends again in stopTracked(), with all the
    // processes it started itself. `environment` holds NAME=VALUE entries
    // added to the program's environment. False only when it cannot be
    // started at all; its end is reported later to onEnd, from the event
    // loop, and never for an end that stopTracked() caused.
    virtual bool startTracked(const QString& program, const QStringList& arguments,
                              const QStringList& environment, EndHandler onEnd);
    // A program left to itself.
    virtual bool startDetached(const QString& program, const QStringList& arguments);
    // Ends what startTracked() started. Never throws.
    virtual void stopTracked();

private:
    std::vector<std::unique_ptr<QProcess>> m_tracked;
};

} // namespace kl
