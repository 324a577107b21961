#pragma once

#include "database/RowSet.h"

#include <QString>
#include <QVariantList>
#include <chrono>
#include <memory>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace kl {

// Runs statements on an SQLite connection through SQLite's own interface:
// each text prepared once and kept, the values bound, the rows taken
// straight into a RowSet. Used on one thread at a time.
class SqliteConnection {
public:
    // Runs on a connection that another owns (Qt's driver); it stays open.
    explicit SqliteConnection(sqlite3* handle);
    // Opens file read-only for this thread alone, with the collation and the
    // date function of the run's connection. Throws DatabaseError.
    static std::unique_ptr<SqliteConnection> openReadOnly(const QString& file);
    // Finalizes its statements; closes the connection it opened.
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // The time limit of each run(), in seconds; 0: none. A statement that
    // runs longer is broken off with a DatabaseError of cause TimeLimit.
    void setTimeLimit(int seconds);

    // Throws DatabaseError with SQLite's code and message.
    RowSet run(const QString& text, const QVariantList& values);
    // A statement without values or rows, such as a pragma.
    void exec(const char* text);
    // Breaks off what runs now; safe from any thread while open.
    void interrupt();
    bool inTransaction() const;
    sqlite3* handle() const { return m_db; }

private:
    struct Deadline {
        std::chrono::steady_clock::time_point until;
        bool armed = false;
        bool passed = false;
    };
    static int onProgress(void* deadline);

    SqliteConnection(sqlite3* handle, bool owned);
    sqlite3_stmt* prepared(const QString& text);
    [[noreturn]] void fail(const QString& what) const;

    sqlite3* m_db = nullptr;
    bool m_owned = false;
    std::unordered_map<QString, sqlite3_stmt*> m_statements;
    int m_timeLimitSeconds = 0;
    Deadline m_deadline;
};

} // namespace kl
