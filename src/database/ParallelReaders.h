#pragma once

#include "database/DatabaseError.h"
#include "database/FileIdentity.h"
#include "database/ReadAhead.h"
#include "database/RowSet.h"

#include <QString>
#include <QVariantList>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kl {

class SqliteConnection;

// A statement given to the readers; shared by the readers and its handle,
// changed only under the readers' lock.
struct ReaderJob {
    enum class State { Queued, Running, Done, Withdrawn };
    QString text;
    QVariantList values;
    RowDigest digest; // set before the job is queued
    WantedRows wanted = WantedRows::Later;
    std::vector<HelperIndex> helperIndexes;
    State state = State::Queued;
    bool failed = false; // the reader could not give the rows
    // It ran past the time limit: not run again. Kept as a value, since an
    // exception object is shared with the thread that throws it.
    std::optional<DatabaseError> timeLimit;
    RowSet rows;
    SqliteConnection* runningOn = nullptr;
};

// Read-only connections to one SQLite file, each on a thread of its own and
// in a read transaction of its own, that run statements side by side.
// They read the state that another connection's read transaction holds as
// long as that one keeps its shared lock on the file and the file is not in
// WAL mode: no writer can commit before that lock goes. Only then may a
// caller use them.
//
// The connections are SQLite's own, outside Qt's list of connections, and
// each opens on its thread: one that fails, to open or to run, is left out
// and holds up nobody. Nothing here waits for a connection to open.
class ParallelReaders {
public:
    // Starts up to count threads (fewer when no more can be made), each
    // opening a connection to file that reads the file identified so, with
    // the time limit for each statement (see Database::setStatementTimeout).
    ParallelReaders(const QString& file, const FileIdentity& identity, int count,
                    int timeLimitSeconds);
    // Breaks off the statements under way; the ones not taken are withdrawn.
    ~ParallelReaders();
    ParallelReaders(const ParallelReaders&) = delete;
    ParallelReaders& operator=(const ParallelReaders&) = delete;

    // The threads that run; 0 when none could be made.
    int threads() const { return static_cast<int>(m_threads.size()); }

    // Queues the statement; statements begin in the order given, those
    // wanted soon before those wanted later.
    // A reader makes the statement's helper indexes first, once each.
    std::shared_ptr<ReaderJob> submit(QString text, QVariantList values, RowDigest digest = {},
                                      WantedRows wanted = WantedRows::Later,
                                      std::vector<HelperIndex> helperIndexes = {});
    // The rows of a statement, waiting while a reader runs it. None when no
    // reader has begun it (it is withdrawn: the caller would only wait) or
    // when its reader failed: the caller runs it itself. One that ran past
    // the time limit throws that error.
    std::optional<RowSet> take(ReaderJob& job);
    // A handle dropped untaken: its statement will not be run, or its rows
    // not kept.
    void withdraw(ReaderJob& job);

    // True while a reader runs it: taking it now would wait.
    bool running(const ReaderJob& job) const;

    // The processor time the readers' statements took, in milliseconds.
    double workMilliseconds() const;

private:
    void serve(const QString& file, const FileIdentity& identity, int timeLimitSeconds);
    void run(SqliteConnection& connection);

    // All below under m_mutex, all changes told through m_changed.
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::shared_ptr<ReaderJob>> m_queue;
    std::vector<std::weak_ptr<ReaderJob>> m_submitted; // each is withdrawn at the end
    std::vector<ReaderJob*> m_running;
    double m_workMilliseconds = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace kl
