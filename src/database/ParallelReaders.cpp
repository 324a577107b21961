#include "database/ParallelReaders.h"

#include "database/DatabaseError.h"
#include "database/IndexedCopy.h"
#include "database/SqliteConnection.h"
#include "database/ThreadClock.h"

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <mutex>

namespace kl {

namespace {

// A reader that opened another file than the run's (one renamed onto the
// path) would read another state.
std::unique_ptr<SqliteConnection> openReader(const QString& file, const FileIdentity& identity)
{
    if (FileIdentity::of(file) != identity)
        return nullptr;
    std::unique_ptr<SqliteConnection> connection = SqliteConnection::openReadOnly(file);
    if (FileIdentity::of(file) != identity)
        return nullptr;
    // SQLite's own 2 MB of page cache, and its temporary files for what a
    // sort holds beyond: a large sort spills to disk, not into memory.
    connection->exec("pragma cache_size = -2000");
    connection->exec("pragma temp_store = default");
    // The snapshot is taken at the first read, while the run's connection
    // holds its lock: the state the run reads.
    connection->exec("begin");
    connection->exec("select count(*) from sqlite_master");
    return connection;
}

// Each reader's rows are freed into its own heap, which no other thread's
// allocations reuse: with the allocator's own rule a buffer freed once sets
// how large the next ones must be before they are mapped apart, so the heaps
// keep their largest rows for good. Buffers of 4 MB and more are mapped
// and unmapped on their own instead, and a heap gives back what it has free
// at its top beyond 8 MB. On the benchmark this held less than trimming
// every heap after each digest did, for far fewer calls into the kernel; a
// 1 MB bound held 25 MB less again, for 5 % more processor time.
void returnLargeBuffers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 8 * 1024 * 1024);
    });
}

} // namespace

ParallelReaders::ParallelReaders(const QString& file, const FileIdentity& identity, int count,
                                 int timeLimitSeconds)
{
    if (count > 0)
        returnLargeBuffers();
    try {
        // Reserved here: a reader that took a statement must not fail on
        // the way to running it, or the caller would wait for it for ever.
        m_running.reserve(static_cast<std::size_t>(std::max(0, count)));
        m_threads.reserve(static_cast<std::size_t>(std::max(0, count)));
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, file, identity, timeLimitSeconds] {
                serve(file, identity, timeLimitSeconds);
            });
    } catch (...) {
        // No more threads or no memory for one: the ones there are serve.
    }
}

ParallelReaders::~ParallelReaders()
{
    std::unique_lock lock(m_mutex);
    m_stopping = true;
    m_queue.clear();
    m_changed.notify_all();
    // A statement that begins just after an interrupt misses it: interrupted
    // again until none runs.
    while (!m_running.empty()) {
        for (ReaderJob* job : m_running)
            job->runningOn->interrupt();
        m_changed.wait_for(lock, std::chrono::milliseconds(10));
    }
    lock.unlock();
    for (std::thread& thread : m_threads)
        thread.join();
    // Rows not taken were read in a transaction that is over: a later take
    // runs the statement again.
    for (const std::weak_ptr<ReaderJob>& submitted : m_submitted) {
        if (const std::shared_ptr<ReaderJob> job = submitted.lock()) {
            job->state = ReaderJob::State::Withdrawn;
            job->rows = RowSet();
        }
    }
}

std::shared_ptr<ReaderJob> ParallelReaders::submit(QString text, QVariantList values,
                                                   RowDigest digest, WantedRows wanted,
                                                   std::vector<HelperIndex> helperIndexes)
{
    auto job = std::make_shared<ReaderJob>();
    job->text = std::move(text);
    job->values = std::move(values);
    job->digest = std::move(digest);
    job->wanted = wanted;
    job->helperIndexes = std::move(helperIndexes);
    {
        const std::lock_guard lock(m_mutex);
        m_submitted.push_back(job);
        const auto later = wanted == WantedRows::Soon
                               ? std::find_if(m_queue.begin(), m_queue.end(),
                                              [](const std::shared_ptr<ReaderJob>& queued) {
                                                  return queued->wanted == WantedRows::Later;
                                              })
                               : m_queue.end();
        m_queue.insert(later, job);
    }
    m_changed.notify_one();
    return job;
}

std::optional<RowSet> ParallelReaders::take(ReaderJob& job)
{
    std::unique_lock lock(m_mutex);
    if (job.state == ReaderJob::State::Queued) {
        std::erase_if(m_queue, [&](const std::shared_ptr<ReaderJob>& queued) {
            return queued.get() == &job;
        });
        job.state = ReaderJob::State::Withdrawn;
    }
    m_changed.wait(lock, [&] { return job.state != ReaderJob::State::Running; });
    if (job.state == ReaderJob::State::Done && job.timeLimit) {
        job.state = ReaderJob::State::Withdrawn;
        const DatabaseError error(job.timeLimit->number(), job.timeLimit->description(),
                                  job.timeLimit->cause());
        lock.unlock();
        throw error;
    }
    if (job.state != ReaderJob::State::Done || job.failed)
        return std::nullopt;
    job.state = ReaderJob::State::Withdrawn;
    return std::move(job.rows);
}

void ParallelReaders::withdraw(ReaderJob& job)
{
    const std::lock_guard lock(m_mutex);
    if (job.state == ReaderJob::State::Queued)
        std::erase_if(m_queue, [&](const std::shared_ptr<ReaderJob>& queued) {
            return queued.get() == &job;
        });
    // A running one ends on its own; its rows are dropped with the job.
    if (job.state != ReaderJob::State::Running)
        job.state = ReaderJob::State::Withdrawn;
}

bool ParallelReaders::running(const ReaderJob& job) const
{
    const std::lock_guard lock(m_mutex);
    return job.state == ReaderJob::State::Running;
}

double ParallelReaders::workMilliseconds() const
{
    const std::lock_guard lock(m_mutex);
    return m_workMilliseconds;
}

// A connection is used only on the thread that opened it.
void ParallelReaders::serve(const QString& file, const FileIdentity& identity, int timeLimitSeconds)
{
    std::unique_ptr<SqliteConnection> connection;
    try {
        connection = openReader(file, identity);
        if (connection)
            connection->setTimeLimit(timeLimitSeconds);
    } catch (...) {
        // Left out: its statements go to the others, or back to the caller.
    }
    if (connection)
        run(*connection);
}

void ParallelReaders::run(SqliteConnection& connection)
{
    // The helper indexes this connection has, or has tried to make.
    std::vector<QString> helped;
    for (;;) {
        std::shared_ptr<ReaderJob> job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_stopping)
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            job->state = ReaderJob::State::Running;
            job->runningOn = &connection;
            m_running.push_back(job.get());
        }
        const double started = threadCpuMilliseconds();
        RowSet rows;
        bool failed = false;
        std::optional<DatabaseError> timeLimit;
        try {
            // The reader's read transaction holds one state of the file for
            // its whole life: a copy made once serves every later statement.
            for (const HelperIndex& index : job->helperIndexes) {
                const QString key = index.table.toLower() + u'(' + index.columns.join(u',') + u')';
                if (std::find(helped.begin(), helped.end(), key) == helped.end()) {
                    helped.push_back(key);
                    makeIndexedCopy(connection, index);
                }
            }
            rows = connection.run(job->text, job->values);
            // A digest that fails is done again with the statement where
            // it is taken.
            if (job->digest) {
                job->digest(rows);
            }
        } catch (const DatabaseError& error) {
            // Run again, it would only take as long once more.
            if (error.cause() == DatabaseError::Cause::TimeLimit)
                timeLimit.emplace(error.number(), error.description(), error.cause());
            failed = true;
        } catch (...) {
            // Its error, or the reader's own fault, comes again from the
            // caller's connection, which runs it once more.
            failed = true;
        }
        const double took = threadCpuMilliseconds() - started;
        {
            const std::lock_guard lock(m_mutex);
            std::erase(m_running, job.get());
            job->runningOn = nullptr;
            m_workMilliseconds += took;
            if (job->state == ReaderJob::State::Running) {
                job->state = ReaderJob::State::Done;
                job->failed = failed;
                job->timeLimit = std::move(timeLimit);
                job->rows = std::move(rows);
            }
        }
        m_changed.notify_all();
        // A failure that ended the connection's transaction (no memory, an
        // I/O error) leaves it without the run's state: it serves no more.
        if (failed && !connection.inTransaction())
            return;
    }
}

} // namespace kl
