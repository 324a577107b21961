#include "outside/database/ParallelReaders.h"

#include "outside/database/Database.h"

#include <chrono>

namespace kl {

ParallelReaders::ParallelReaders(const QString& connectionText, int count)
{
    m_threads.reserve(static_cast<std::size_t>(count));
    try {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, connectionText] { serve(connectionText); });
    } catch (const std::system_error&) {
        // Fewer threads than asked for: the ones there are serve.
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_started == static_cast<int>(m_threads.size()); });
}

ParallelReaders::~ParallelReaders()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_tasks.clear();
    m_changed.notify_all();
    // A statement that begins just after an interrupt misses it: interrupted
    // again until none runs. A connection leaves m_connections before it
    // closes, so each one here is open.
    while (m_running > 0) {
        for (Database* connection : m_connections)
            connection->interrupt();
        m_changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    lock.unlock();
    for (std::thread& thread : m_threads)
        thread.join();
}

std::future<RowSet> ParallelReaders::submit(SqlStatement statement)
{
    std::future<RowSet> rows;
    {
        const std::lock_guard lock(m_mutex);
        m_tasks.push_back({std::move(statement), {}});
        rows = m_tasks.back().rows.get_future();
    }
    m_changed.notify_one();
    return rows;
}

// A connection is used only on the thread that opened it.
void ParallelReaders::serve(const QString& connectionText)
{
    std::unique_ptr<Database> database;
    try {
        database = Database::open(connectionText);
        // SQLite's own 2 MB: ten connections sorting side by side would
        // otherwise hold ten large caches, and a sort that goes to a
        // temporary file costs little next to them.
        SqlStatement cache;
        cache.line(QStringLiteral("pragma cache_size = -2000"));
        database->execute(cache);
        database->beginReadTransaction();
    } catch (const std::exception&) {
        // Left out: its statements go to the others, or to the caller's own
        // connection when none began.
        database.reset();
    }
    {
        const std::lock_guard lock(m_mutex);
        ++m_started;
        if (database) {
            ++m_ready;
            m_connections.push_back(database.get());
        }
    }
    m_changed.notify_all();
    if (!database)
        return;

    for (;;) {
        Task task;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_stopping) {
                std::erase(m_connections, database.get());
                break;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            ++m_running;
        }
        try {
            task.rows.set_value(database->execute(task.statement));
        } catch (...) {
            task.rows.set_exception(std::current_exception());
        }
        {
            const std::lock_guard lock(m_mutex);
            --m_running;
        }
        m_changed.notify_all();
    }
    database.reset();
}

} // namespace kl
