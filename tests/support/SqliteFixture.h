#pragma once

#include <QString>
#include <QTemporaryDir>

namespace kl::test {

// A small SQLite database made for one test: the project's schema plus the
// test's own readable SQL. The file lives in a temporary folder that goes
// with the fixture.
class SqliteFixture {
public:
    // Throws std::runtime_error with SQLite's message when the SQL fails.
    explicit SqliteFixture(const QString& sql = QString(), bool withSchema = true);

    QString path() const { return m_path; }
    // "Provider=SQLite;Data Source=<path>".
    QString connectionText() const;

    // Runs more SQL on the file (for a change between two steps of a test).
    void exec(const QString& sql) const;

private:
    QTemporaryDir m_dir;
    QString m_path;
};

// The text of db/schema.sql.
QString schemaSql();

} // namespace kl::test
