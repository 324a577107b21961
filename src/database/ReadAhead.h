#pragma once

#include "database/RowSet.h"
#include "database/SqlStatement.h"

#include <functional>
#include <memory>

namespace kl {

class Database;
struct ReaderJob;

// Work on a statement's rows done where they were read, before they are
// taken: on the reader's thread, or on the caller's where the statement runs
// there. It may leave the rows changed or empty; it keeps its results in what
// it holds, which the caller reads once the rows are taken.
using RowDigest = std::function<void(RowSet&)>;

// When the caller will take a statement's rows: statements wanted soon begin
// before those queued for later, each kind in the order given.
enum class WantedRows { Later, Soon };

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
    // True while a reader runs the statement: take() would wait for it,
    // where one not begun would run at once on the database's connection.
    bool underWay() const;

    // The statement's rows, or its DatabaseError: read ahead where a reader
    // ran it, else run now on the database's own connection (also where a
    // reader failed: no memory, no file, interrupted).
    RowSet take();

private:
    friend class Database;
    ReadAhead(Database& database, SqlStatement statement, RowDigest digest,
              std::shared_ptr<ReaderJob> job);
    void drop();

    Database* m_database = nullptr;
    SqlStatement m_statement;
    RowDigest m_digest;
    std::shared_ptr<ReaderJob> m_job; // none: runs on the own connection
};

} // namespace kl
