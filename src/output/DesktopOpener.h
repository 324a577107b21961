#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <sys/types.h>

namespace kl {

// A desktop opener such as xdg-open, started left to itself: it is never
// ended by the program, and it may end long before the program that it
// started has shown the file. Whether the file was shown is told once:
// false when the opener fails, or when it ends at once with success and no
// other program takes up the file within a few seconds.
class DesktopOpener : public QObject {
public:
    using ShownHandler = std::function<void(bool shown)>;

    // Null when the program cannot be started. The opener deletes itself
    // after it has told its result; a cancelled one tells nothing.
    static DesktopOpener* start(const QString& program, const QStringList& arguments,
                                const QString& file, ShownHandler onShown);
    ~DesktopOpener() override;
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;

    void cancel() { m_onShown = nullptr; }

private:
    DesktopOpener(pid_t pid, QString file, ShownHandler onShown);
    void poll();
    void finish(bool shown);

    pid_t m_pid;
    bool m_running = true;
    qint64 m_endedAt = 0;
    QString m_file;
    ShownHandler m_onShown;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Whether a program other than this one has the file open or named on its
// command line, or LibreOffice's lock file stands beside it. Processes of
// the group exceptGroup (when above 0) do not count.
bool fileTakenUp(const QString& path, pid_t exceptGroup);

} // namespace kl
