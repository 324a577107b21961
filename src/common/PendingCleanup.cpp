#include "common/PendingCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <map>
#include <mutex>

namespace kl {

namespace {

struct Entry {
    QString path;
    qint64 processGroup = 0;
};

// Recursive, so that a hold may register.
std::recursive_mutex g_mutex;
std::map<int, Entry> g_entries;
int g_lastId = 0;

int add(Entry entry)
{
    const std::lock_guard lock(g_mutex);
    g_entries.emplace(++g_lastId, std::move(entry));
    return g_lastId;
}

} // namespace

CleanupHold::CleanupHold()
{
    g_mutex.lock();
}

CleanupHold::~CleanupHold()
{
    g_mutex.unlock();
}

PendingCleanup PendingCleanup::path(const QString& path)
{
    return PendingCleanup(add({QFileInfo(path).absoluteFilePath(), 0}));
}

PendingCleanup PendingCleanup::processGroup(qint64 leader)
{
    return PendingCleanup(leader > 0 ? add({QString(), leader}) : 0);
}

PendingCleanup::~PendingCleanup()
{
    release();
}

PendingCleanup::PendingCleanup(PendingCleanup&& other) noexcept : m_id(other.m_id)
{
    other.m_id = 0;
}

PendingCleanup& PendingCleanup::operator=(PendingCleanup&& other) noexcept
{
    if (this != &other) {
        release();
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void PendingCleanup::release()
{
    if (m_id == 0)
        return;
    const std::lock_guard lock(g_mutex);
    g_entries.erase(m_id);
    m_id = 0;
}

void runPendingCleanup(bool holdRegistry)
{
    std::unique_lock lock(g_mutex);
    // The processes first: a conversion still writes into its folder.
    for (const auto& [id, entry] : g_entries)
        if (entry.processGroup > 0)
            ::kill(static_cast<pid_t>(-entry.processGroup), SIGKILL);
    for (const auto& [id, entry] : g_entries) {
        if (entry.path.isEmpty())
            continue;
        const QFileInfo info(entry.path);
        if (info.isDir() && !info.isSymLink()) {
            // The save goes on on its own thread meanwhile and may put a file
            // into the folder between the emptying and its removal.
            for (int pass = 0; pass < 5 && QFileInfo::exists(entry.path); ++pass)
                QDir(entry.path).removeRecursively();
        } else
            QFile::remove(entry.path);
    }
    g_entries.clear();
    if (holdRegistry)
        lock.release();
}

} // namespace kl
