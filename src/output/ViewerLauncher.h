#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QProcess;

namespace kl {

class DesktopOpener;

// Starts the desktop programs that show a report. Kept apart so that what
// would be started can be checked without a desktop.
class ViewerLauncher {
public:
    // How a tracked program ended by itself: true for exit code 0, false for
    // a failure exit or a crash; and how long it ran.
    using EndHandler = std::function<void(bool normalEnd, qint64 ranMilliseconds)>;

    ViewerLauncher();
    virtual ~ViewerLauncher(); // stopTracked()
    ViewerLauncher(const ViewerLauncher&) = delete;
    ViewerLauncher& operator=(const ViewerLauncher&) = delete;

    // How a desktop opener turned out: whether a program took up the file.
    using ShownHandler = std::function<void(bool shown)>;

    // The program's full path on PATH, or the empty text.
    virtual QString findProgram(const QString& name) const;
    // Whether the LibreOffice that program starts can show a window at all:
    // the build without one has no GUI plugin in its program folder.
    virtual bool canShowWindows(const QString& program) const;
    // A program that the launcher ends again in stopTracked(), with all the
    // processes it started itself. `environment` holds NAME=VALUE entries
    // added to the program's environment. False only when it cannot be
    // started at all; its end is reported later to onEnd, from the event
    // loop, and never for an end that stopTracked() caused.
    virtual bool startTracked(const QString& program, const QStringList& arguments,
                              const QStringList& environment, EndHandler onEnd);
    // A desktop opener for file, left to itself (see DesktopOpener): its
    // result goes to onShown, from the event loop, unless stopTracked()
    // came first. False when it cannot be started.
    virtual bool startOpener(const QString& program, const QStringList& arguments,
                             const QString& file, ShownHandler onShown);
    // Ends what startTracked() started and stops watching the openers,
    // which run on. Never throws.
    virtual void stopTracked();

private:
    std::vector<std::unique_ptr<QProcess>> m_tracked;
    std::vector<QPointer<DesktopOpener>> m_openers;
};

} // namespace kl
