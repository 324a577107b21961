#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kl::demo {

// A value of a generated row: null, whole number, number or text.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

inline Value text(const std::string& s)
{
    return s;
}
inline Value orNull(const std::optional<std::string>& s)
{
    return s ? Value(*s) : Value(nullptr);
}

// One SQLite file written by the generator. Failures throw
// std::runtime_error with SQLite's message.
class SqliteFile {
public:
    enum class Mode { Create, ReadOnly };
    SqliteFile(const std::string& path, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    void exec(const std::string& sql);
    // Rows of a query, every value as text ("" for null).
    std::vector<std::vector<std::string>> query(const std::string& sql);

    // A prepared INSERT into the named columns of a table.
    class Insert {
    public:
        Insert(SqliteFile& file, const std::string& table, const std::vector<std::string>& columns);
        ~Insert();
        Insert(const Insert&) = delete;
        Insert& operator=(const Insert&) = delete;
        void row(const std::vector<Value>& values);

    private:
        SqliteFile& m_file;
        sqlite3_stmt* m_stmt = nullptr;
    };

private:
    [[noreturn]] void fail(const std::string& what) const;
    sqlite3* m_db = nullptr;
};

} // namespace kl::demo
