/*
 * Turns a statement text and its values into a RowSet: run() looks up or prepares the statement,
 * binds the values by position, steps through the rows and appends each column by the type SQLite
 * reports for it. Prepared statements stay in a map until the destructor finalizes them, so a
 * handle passed in from outside must outlive this object. The deadline is shared state: run() arms
 * it, SQLite's progress callback checks it while a statement works, and fail() reads from it
 * whether the limit was the cause.
 */
#include "database/SqliteConnection.h"

#include "database/DatabaseError.h"
#include "database/SqliteCollation.h"
#include "database/SqliteDates.h"

#include <QFile>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace kl {

namespace {

// Returns SQLite's result code and leaves the throwing to run(). index counts from 1, as SQLite
// numbers its parameters.
int bindValue(sqlite3_stmt* statement, int index, const QVariant& value)
{
    // Tested before the type: a null that carries an integer type would otherwise be bound as 0,
    // and an invalid variant as an empty text.
    if (value.isNull())
        return sqlite3_bind_null(statement, index);
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(statement, index, value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(statement, index, value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, since the local array is
        // gone when the statement runs. The text below is bound so for the same reason.
        return sqlite3_bind_blob64(statement, index, bytes.constData(),
                                   static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = value.toString();
        // The length is in bytes, two for each UTF-16 unit: a text of 5 units gives 10.
        return sqlite3_bind_text16(statement, index, text.utf16(),
                                   static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
    }
    }
}

// Goes by the type of the value in this row, not the declared one, because SQLite lets the rows of
// one column differ. Each path appends exactly one value, which run() needs to keep the columns of
// a row in step.
void appendColumn(RowSet& rows, sqlite3_stmt* statement, int column, bool dateColumn)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        rows.appendNull();
        return;
    case SQLITE_INTEGER:
        rows.appendInteger(sqlite3_column_int64(statement, column));
        return;
    case SQLITE_FLOAT:
        rows.appendDouble(sqlite3_column_double(statement, column));
        return;
    case SQLITE_BLOB: {
        // For an empty blob SQLite gives a null pointer, together with a size of 0.
        const char* data = static_cast<const char*>(sqlite3_column_blob(statement, column));
        rows.appendBytes(data, sqlite3_column_bytes(statement, column));
        return;
    }
    default:
        break;
    }
    // ASCII, most of what a database holds, is taken as it stands; any
    // other text is decoded by SQLite itself, as the collation and a bound
    // text are: a text that is not UTF-8 then reads back as the same text.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    // Asked only after sqlite3_column_text, so that it counts the bytes of the UTF-8 form.
    const int size = sqlite3_column_bytes(statement, column);
    if (!dateColumn && std::all_of(bytes, bytes + size,
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        rows.appendLatin1(bytes, size);
        return;
    }
    // This call may convert the value in place, so bytes must not be used from here on.
    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(statement, column));
    const QStringView view(text, sqlite3_column_bytes16(statement, column) / 2);
    if (dateColumn) {
        // A text in a date column that is no valid ISO date, such as "2024-02-30", is kept as text
        // instead of being lost.
        const QDateTime date = parseIsoDateTime(view.toString());
        if (date.isValid()) {
            rows.appendDateTime(date);
            return;
        }
    }
    rows.appendText(view);
}

// Steps between two looks at the clock: about a millisecond's work.
constexpr int kProgressSteps = 10000;

} // namespace

SqliteConnection::SqliteConnection(sqlite3* handle) : SqliteConnection(handle, false) {}

SqliteConnection::SqliteConnection(sqlite3* handle, bool owned) : m_db(handle), m_owned(owned)
{
    // SQLite keeps the address of m_deadline, so the object must stay where it is while the
    // handler is set. A connection has one such handler; this replaces any set before.
    if (m_db)
        sqlite3_progress_handler(m_db, kProgressSteps, &SqliteConnection::onProgress, &m_deadline);
}

int SqliteConnection::onProgress(void* context)
{
    auto* deadline = static_cast<Deadline*>(context);
    // Unarmed outside run(), so statements of exec() are not limited. Returning 1 makes SQLite end
    // the statement with SQLITE_INTERRUPT, the same code interrupt() causes; passed tells the two
    // apart.
    if (!deadline->armed || std::chrono::steady_clock::now() < deadline->until)
        return 0;
    deadline->passed = true;
    return 1;
}

void SqliteConnection::setTimeLimit(int seconds)
{
    // A negative limit counts as 0, none. A new limit takes effect with the next run(), which
    // computes its deadline at the start.
    m_timeLimitSeconds = std::max(seconds, 0);
}

std::unique_ptr<SqliteConnection> SqliteConnection::openReadOnly(const QString& file)
{
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(
        QFile::encodeName(file).constData(), &db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
    // Owned from here on, even when the open failed: SQLite hands out a
    // handle that carries the message and must be closed.
    std::unique_ptr<SqliteConnection> connection(new SqliteConnection(db, true));
    // Must come before any call of fail(), which reads code and message from the handle.
    if (!db)
        throw DatabaseError(SQLITE_NOMEM, QStringLiteral("Die Datenbank kann nicht geöffnet "
                                                         "werden: kein Speicher"));
    if (opened != SQLITE_OK)
        connection->fail(QStringLiteral("Die Datenbank kann nicht geöffnet werden: "));
    if (!registerSqliteFunctions(db))
        connection->fail(QStringLiteral("Die Datumsfunktion kann nicht angemeldet werden: "));
    if (!registerSqliteCollation(db))
        connection->fail(
            QStringLiteral("Die Sortierfolge für Texte kann nicht angemeldet werden: "));
    // A locked database is tried again for up to 5 seconds before the statement fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    return connection;
}

SqliteConnection::~SqliteConnection()
{
    // The foreign connection lives on and would otherwise call back into a destroyed deadline.
    if (m_db && !m_owned)
        sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    // Before the close: sqlite3_close refuses a connection that still has statements, and it would
    // stay open.
    for (auto& [text, statement] : m_statements)
        sqlite3_finalize(statement);
    if (m_owned)
        sqlite3_close(m_db);
}

void SqliteConnection::fail(const QString& what) const
{
    // Belongs to the latest call on the connection, so fail() has to follow the failed call
    // directly. In run() the exception is built before the Reset guard touches the statement.
    const int code = sqlite3_errcode(m_db);
    if (m_deadline.passed)
        throw DatabaseError(code,
                            QStringLiteral("Die Abfrage hat das Zeitlimit von %1 s überschritten "
                                           "(Abfragezeitlimit= in der Konfigurationsdatei) und "
                                           "wurde abgebrochen.")
                                .arg(m_timeLimitSeconds),
                            DatabaseError::Cause::TimeLimit);
    if (code == SQLITE_NOMEM)
        throw DatabaseError(code, what + QStringLiteral("nicht genug Arbeitsspeicher"));
    throw DatabaseError(code, what + QString::fromUtf8(sqlite3_errmsg(m_db)));
}

// The exact text is the key and entries stay until the destructor, so values that vary belong in
// the bindings: written into the text, each would add a statement to the map.
sqlite3_stmt* SqliteConnection::prepared(const QString& text)
{
    if (const auto found = m_statements.find(text); found != m_statements.end())
        return found->second;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare16_v3(m_db, text.utf16(), static_cast<int>(text.size() * 2),
                             SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
        fail(QStringLiteral("Datenbankabfrage fehlgeschlagen: "));
    // SQLite reports success without a statement for a text that is empty or only a comment.
    if (!statement)
        throw DatabaseError(QStringLiteral("Datenbankabfrage fehlgeschlagen: keine Abfrage"));
    m_statements.emplace(text, statement);
    return statement;
}

RowSet SqliteConnection::run(const QString& text, const QVariantList& values)
{
    // Cleared before preparing, or a syntax error after a run that hit the limit would be reported
    // as a time limit too.
    m_deadline.passed = false;
    sqlite3_stmt* statement = prepared(text);
    // Reset and unbound however it ends, so that it holds no lock and no
    // value of this run; the clock stops with it.
    struct Reset {
        sqlite3_stmt* statement;
        Deadline& deadline;
        ~Reset()
        {
            deadline.armed = false;
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement, m_deadline};
    // Taken after preparing, so the limit covers binding and stepping only. With a limit of 0 the
    // deadline stays unarmed.
    m_deadline.until = std::chrono::steady_clock::now() + std::chrono::seconds(m_timeLimitSeconds);
    m_deadline.armed = m_timeLimitSeconds > 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        // Value 0 goes to parameter 1. Parameters without a value stay null; a value too many
        // gives SQLITE_RANGE and throws.
        if (bindValue(statement, static_cast<int>(i + 1), values.at(i)) != SQLITE_OK)
            fail(QStringLiteral("Datenbankabfrage fehlgeschlagen: "));
    }
    const int count = sqlite3_column_count(statement);
    QStringList columns;
    std::vector<bool> dateColumns;
    for (int i = 0; i < count; ++i) {
        columns << QString::fromUtf8(sqlite3_column_name(statement, i));
        // The declared type is null for an expression, so a computed date comes back as text.
        dateColumns.push_back(isDateDeclaredType(sqlite3_column_decltype(statement, i)));
    }
    RowSet rows(std::move(columns));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < count; ++i)
            appendColumn(rows, statement, i, dateColumns[static_cast<std::size_t>(i)]);
        rows.endRow();
    }
    // An error or a break-off midway throws, and the rows read so far are dropped.
    if (step != SQLITE_DONE)
        fail(QStringLiteral("Datenbankabfrage fehlgeschlagen: "));
    return rows;
}

void SqliteConnection::exec(const char* text)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, text, nullptr, nullptr, &message) != SQLITE_OK) {
        const QString description =
            sqlite3_errcode(m_db) == SQLITE_NOMEM
                ? QStringLiteral("nicht genug Arbeitsspeicher")
                : QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        // SQLite allocated the message; it is freed once description holds a copy and before the
        // throw.
        sqlite3_free(message);
        throw DatabaseError(sqlite3_errcode(m_db),
                            QStringLiteral("Datenbankabfrage fehlgeschlagen: ") + description);
    }
}

bool SqliteConnection::inTransaction() const
{
    // SQLite leaves autocommit mode from BEGIN to COMMIT or ROLLBACK, so a transaction begun
    // elsewhere on the same handle counts too.
    return sqlite3_get_autocommit(m_db) == 0;
}

void SqliteConnection::interrupt()
{
    sqlite3_interrupt(m_db);
}

} // namespace kl
