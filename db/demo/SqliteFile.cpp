/*
 * Wraps the SQLite C interface so that errors come out as exceptions. SqliteFile owns the
 * connection, and each Insert borrows it to keep one prepared statement for many rows. An Insert
 * must therefore be destroyed before its SqliteFile, since sqlite3_close refuses to close a
 * connection that still has statements.
 */
#include "SqliteFile.h"

#include <sqlite3.h>
#include <stdexcept>

namespace kl::demo {

SqliteFile::SqliteFile(const std::string& path, Mode mode)
{
    const int flags =
        mode == Mode::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        // SQLite usually hands back a connection even when opening fails, and the destructor does
        // not run after a throwing constructor, so it is closed here. The message is copied first
        // because its text belongs to the connection.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw std::runtime_error(path + ": " + message);
    }
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(m_db);
}

void SqliteFile::fail(const std::string& what) const
{
    throw std::runtime_error(what + ": " + sqlite3_errmsg(m_db));
}

void SqliteFile::exec(const std::string& sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("SQL failed: " + message);
    }
}

std::vector<std::vector<std::string>> SqliteFile::query(const std::string& sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        fail("query");
    std::vector<std::vector<std::string>> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row.emplace_back(text ? text : "");
        }
        rows.push_back(std::move(row));
    }
    // The statement is released before rc is checked, so that a failed step does not leak it when
    // fail throws.
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE)
        fail("query");
    return rows;
}

SqliteFile::Insert::Insert(SqliteFile& file, const std::string& table,
                           const std::vector<std::string>& columns)
    : m_file(file)
{
    std::string names;
    std::string marks;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        // One mark per column: for columns a and b the text becomes "(a, b) VALUES (?, ?)". Table
        // and column names go in unquoted.
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    if (sqlite3_prepare_v2(file.m_db, sql.c_str(), -1, &m_stmt, nullptr) != SQLITE_OK)
        file.fail("prepare " + table);
}

SqliteFile::Insert::~Insert()
{
    sqlite3_finalize(m_stmt);
}

void SqliteFile::Insert::row(const std::vector<Value>& values)
{
    for (std::size_t i = 0; i < values.size(); ++i) {
        // SQLite counts parameters from 1, so values[0] binds to the first mark. Values must stand
        // in the order of the constructor's columns.
        const int index = static_cast<int>(i) + 1;
        const Value& v = values[i];
        if (std::holds_alternative<std::int64_t>(v))
            sqlite3_bind_int64(m_stmt, index, std::get<std::int64_t>(v));
        else if (std::holds_alternative<double>(v))
            sqlite3_bind_double(m_stmt, index, std::get<double>(v));
        else if (std::holds_alternative<std::string>(v))
            sqlite3_bind_text(m_stmt, index, std::get<std::string>(v).c_str(), -1,
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(m_stmt, index);
    }
    if (sqlite3_step(m_stmt) != SQLITE_DONE)
        m_file.fail("insert");
    // A statement must be reset before it can be bound and stepped again. Reset keeps the
    // bindings, so they are cleared too, and a shorter next row gets nulls instead of values from
    // this one.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

} // namespace kl::demo
