#pragma once

#include "outside/database/FileIdentity.h"
#include "outside/database/RowSet.h"
#include "outside/database/SqlStatement.h"

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kl {

class Database;

// Read-only connections to one SQLite file, each on a thread of its own and
// in a read transaction of its own, that run statements side by side.
// They read the state that another connection's read transaction holds as
// long as that one keeps its shared lock on the file and the file is not in
// WAL mode: no writer can commit before that lock goes. Only then may a
// caller use them.
class ParallelReaders {
public:
    using Ticket = std::uint64_t;

    // Opens up to count connections from the connection text and waits until
    // each has begun or failed; the ones that failed are left out, and so
    // are those that opened another file than file.
    ParallelReaders(const QString& connectionText, const FileIdentity& file, int count);
    // Breaks off the statements under way and drops the ones not begun.
    ~ParallelReaders();
    ParallelReaders(const ParallelReaders&) = delete;
    ParallelReaders& operator=(const ParallelReaders&) = delete;

    // The connections that began.
    int size() const { return m_ready; }

    // Runs the statement on the next free connection. Statements begin in
    // the order given.
    Ticket submit(SqlStatement statement);
    // Gives a submitted statement's rows, waiting while it runs, or throws
    // its error; once for each ticket. None when no connection has begun
    // it yet: it is withdrawn, and the caller, who would only wait, runs it
    // itself.
    std::optional<RowSet> take(Ticket ticket);

private:
    struct Task {
        Ticket ticket;
        SqlStatement statement;
    };
    struct Result {
        bool done = false;
        RowSet rows;
        std::exception_ptr error;
    };

    void serve(const QString& connectionText, const FileIdentity& file);

    // All below under m_mutex, all changes told through m_changed.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task> m_tasks;
    std::unordered_map<Ticket, Result> m_results; // submitted, not taken
    Ticket m_nextTicket = 0;
    std::vector<Database*> m_connections; // the ones that began
    int m_started = 0;                    // begun or failed
    int m_ready = 0;                      // begun
    int m_running = 0;                    // statements under way
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace kl
