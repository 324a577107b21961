/*
 * Creates a test's SQLite file and runs SQL on it through the SQLite C API, opening and closing a
 * connection for each call and turning failures into exceptions.
 */
#include "support/SqliteFixture.h"

#include <QFile>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace kl::test {

QString schemaSql()
{
    QFile file(QStringLiteral(KL_SOURCE_DIR "/db/schema.sql"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("db/schema.sql cannot be read");
    return QString::fromUtf8(file.readAll());
}

SqliteFixture::SqliteFixture(const QString& sql, bool withSchema)
    : m_path(m_dir.filePath(QStringLiteral("fixture.sqlite")))
{
    if (!m_dir.isValid())
        throw std::runtime_error("no temporary folder for the fixture");
    // The line break keeps a comment at the schema's end from swallowing the test's SQL.
    exec((withSchema ? schemaSql() : QString()) + QLatin1Char('\n') + sql);
}

QString SqliteFixture::connectionText() const
{
    return QStringLiteral("Provider=SQLite;Data Source=") + m_path;
}

void SqliteFixture::exec(const QString& sql) const
{
    sqlite3* db = nullptr;
    if (sqlite3_open(m_path.toUtf8().constData(), &db) != SQLITE_OK) {
        // Copied before closing, as the text belongs to the handle, which needs closing even after
        // a failed open.
        std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("fixture: " + message);
    }
    char* error = nullptr;
    // Stops at the first failing statement; earlier ones stay in effect unless the SQL opened a
    // transaction.
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        sqlite3_close(db);
        throw std::runtime_error("fixture SQL failed: " + message);
    }
    sqlite3_close(db);
}

} // namespace kl::test
