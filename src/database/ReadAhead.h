#pragma once

#include "database/RowSet.h"
#include "database/SqlStatement.h"

#include <memory>

namespace kl {

class Database;
struct ReaderJob;

// A statement that Database::start() began, perhaps on a connection of its
// own beside the run's. The caller keeps it until it needs the rows and
// takes them once; a handle dropped untaken withdraws its statement. It must
// not outlive its Database.
class ReadAhead {
public:
    ReadAhead() = default;
    ReadAhead(ReadAhead&& other) noexcept;
    ReadAhead& operator=(ReadAhead&& other) noexcept;
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;
    ~ReadAhead();

    // True until take(); a default handle holds nothing.
    bool pending() const { return m_database != nullptr; }
    const SqlStatement& statement() const { return m_statement; }

    // The statement's rows, or its DatabaseError: read ahead where a reader
    // ran it, else run now on the database's own connection (also where a
    // reader failed: no memory, no file, interrupted).
    RowSet take();

private:
    friend class Database;
    ReadAhead(Database& database, SqlStatement statement, std::shared_ptr<ReaderJob> job);
    void drop();

    Database* m_database = nullptr;
    SqlStatement m_statement;
    std::shared_ptr<ReaderJob> m_job; // none: runs on the own connection
};

} // namespace kl
