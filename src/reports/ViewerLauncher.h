#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QProcess;

namespace kl {

// Starts the desktop programs that show a report. Kept apart so that what
// would be started can be checked without a desktop.
class ViewerLauncher {
public:
    ViewerLauncher();
    virtual ~ViewerLauncher(); // stopTracked()
    ViewerLauncher(const ViewerLauncher&) = delete;
    ViewerLauncher& operator=(const ViewerLauncher&) = delete;

    // The program's full path on PATH, or the empty text.
    virtual QString findProgram(const QString& name) const;
    // A program that the launcher ends again in stopTracked(), with all the
    // processes it started itself. False also when it ends at once, so that
    // the caller can try another way of showing the report.
    virtual bool startTracked(const QString& program, const QStringList& arguments);
    // A program left to itself.
    virtual bool startDetached(const QString& program, const QStringList& arguments);
    // Ends what startTracked() started. Never throws.
    virtual void stopTracked();

private:
    std::vector<std::unique_ptr<QProcess>> m_tracked;
};

} // namespace kl
