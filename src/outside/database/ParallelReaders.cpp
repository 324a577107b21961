#include "outside/database/ParallelReaders.h"

#include "outside/database/Database.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace kl {

ParallelReaders::ParallelReaders(const QString& connectionText, const FileIdentity& file, int count)
{
    m_threads.reserve(static_cast<std::size_t>(count));
    try {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, connectionText, file] { serve(connectionText, file); });
    } catch (...) {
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
    m_results.clear();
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

ParallelReaders::Ticket ParallelReaders::submit(SqlStatement statement)
{
    Ticket ticket = 0;
    {
        const std::lock_guard lock(m_mutex);
        ticket = m_nextTicket++;
        m_results.emplace(ticket, Result{});
        m_tasks.push_back({ticket, std::move(statement)});
    }
    m_changed.notify_all();
    return ticket;
}

std::optional<RowSet> ParallelReaders::take(Ticket ticket)
{
    std::unique_lock lock(m_mutex);
    const auto queued = std::find_if(m_tasks.begin(), m_tasks.end(),
                                     [ticket](const Task& task) { return task.ticket == ticket; });
    if (queued != m_tasks.end()) {
        m_tasks.erase(queued);
        m_results.erase(ticket);
        return std::nullopt;
    }
    m_changed.wait(lock, [&] { return m_results.at(ticket).done; });
    Result result = std::move(m_results.at(ticket));
    m_results.erase(ticket);
    lock.unlock();
    if (result.error)
        std::rethrow_exception(result.error);
    return std::move(result.rows);
}

// A connection is used only on the thread that opened it.
void ParallelReaders::serve(const QString& connectionText, const FileIdentity& file)
{
    std::unique_ptr<Database> database;
    try {
        database = Database::open(connectionText);
        // Opened after another file was renamed onto the path: not the
        // run's state.
        if (database->sqliteFileIdentity() != file)
            throw std::runtime_error("another file");
        // SQLite's own 2 MB of page cache: ten connections side by side
        // would otherwise hold ten large caches. What a sort holds beyond
        // that stays in memory, not in files of the temporary folder.
        for (const char* setting : {"pragma cache_size = -2000", "pragma temp_store = memory"}) {
            SqlStatement pragma;
            pragma.line(QString::fromLatin1(setting));
            database->execute(pragma);
        }
        database->beginReadTransaction();
    } catch (...) {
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
        Result result;
        try {
            result.rows = database->execute(task.statement);
        } catch (...) {
            result.error = std::current_exception();
        }
        result.done = true;
        {
            const std::lock_guard lock(m_mutex);
            --m_running;
            // Gone when the readers are being dropped.
            if (const auto found = m_results.find(task.ticket); found != m_results.end())
                found->second = std::move(result);
        }
        m_changed.notify_all();
    }
    database.reset();
}

} // namespace kl
