/*
 * Ties a statement to the reader job that may run it and settles the pair at most once, by take or
 * by drop. A null m_database marks a handle that is spent or moved from; until then the Database
 * must outlive it.
 */
#include "database/ReadAhead.h"

#include "database/Database.h"
#include "database/DatabaseError.h"

#include <utility>

namespace kl {

ReadAhead::ReadAhead(Database& database, SqlStatement statement, RowDigest digest,
                     std::shared_ptr<ReaderJob> job)
    : m_database(&database), m_statement(std::move(statement)), m_digest(std::move(digest)),
      m_job(std::move(job))
{
}

ReadAhead::ReadAhead(ReadAhead&& other) noexcept
    : m_database(std::exchange(other.m_database, nullptr)),
      m_statement(std::move(other.m_statement)), m_digest(std::move(other.m_digest)),
      m_job(std::move(other.m_job))
{
}

ReadAhead& ReadAhead::operator=(ReadAhead&& other) noexcept
{
    if (this != &other) {
        // The job held so far is withdrawn before its members are overwritten.
        drop();
        m_database = std::exchange(other.m_database, nullptr);
        m_statement = std::move(other.m_statement);
        m_digest = std::move(other.m_digest);
        m_job = std::move(other.m_job);
    }
    return *this;
}

ReadAhead::~ReadAhead()
{
    drop();
}

void ReadAhead::drop()
{
    if (m_database)
        m_database->withdraw(*this);
    m_database = nullptr;
    m_job.reset();
}

bool ReadAhead::underWay() const
{
    return m_database && m_job && m_database->underWay(*this);
}

RowSet ReadAhead::take()
{
    if (!m_database)
        throw DatabaseError(QStringLiteral("Die Zeilen dieser Abfrage wurden schon genommen."));
    // Cleared before the call, so that even when the Database throws, a second take is refused and
    // the destructor withdraws nothing. m_job stays set until the call is over.
    Database* database = std::exchange(m_database, nullptr);
    // The job goes when the rows are taken, whatever happens there.
    struct Release {
        std::shared_ptr<ReaderJob>& job;
        ~Release() { job.reset(); }
    } release{m_job};
    return database->take(*this);
}

} // namespace kl
