#pragma once

#include <QString>

namespace kl {

// What a run that is ended from outside (SIGTERM, SIGINT, SIGHUP) must not
// leave behind: temporary files and folders, and child process groups such
// as a LibreOffice conversion. Each is registered for as long as it exists;
// runPendingCleanup() removes what is registered when the program is ended.
class PendingCleanup {
public:
    // A file or a folder (removed with everything in it).
    static PendingCleanup path(const QString& path);
    // A child that leads its own process group: the whole group is killed.
    static PendingCleanup processGroup(qint64 leader);

    PendingCleanup() = default;
    ~PendingCleanup();
    PendingCleanup(PendingCleanup&& other) noexcept;
    PendingCleanup& operator=(PendingCleanup&& other) noexcept;
    PendingCleanup(const PendingCleanup&) = delete;
    PendingCleanup& operator=(const PendingCleanup&) = delete;

    // Forgets the entry without cleaning it (the file has its final name).
    void release();

private:
    explicit PendingCleanup(int id) : m_id(id) {}
    int m_id = 0;
};

// Holds off the cleanup of a program being ended for as long as it lives:
// a temporary file or a child made meanwhile is registered before the
// cleanup runs, and nothing can come between the making and the
// registration.
class CleanupHold {
public:
    CleanupHold();
    ~CleanupHold();
    CleanupHold(const CleanupHold&) = delete;
    CleanupHold& operator=(const CleanupHold&) = delete;
};

// Kills the registered process groups, then removes the registered paths.
// Safe to call from another thread while the program goes on. With
// `holdRegistry` the registry stays locked afterwards, for a program about
// to end: a thread that would go on with its work (one that saw its child
// killed, say) waits at its next registration or release, so that it can
// neither finish with its own exit status nor make a new temporary file.
void runPendingCleanup(bool holdRegistry = false);

} // namespace kl
