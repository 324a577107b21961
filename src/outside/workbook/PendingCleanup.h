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

// Kills the registered process groups, then removes the registered paths.
// Safe to call from another thread while the program goes on.
void runPendingCleanup();

} // namespace kl
