/*
 * Runs SQL on one connection, to a read-only SQLite file or to a server through ODBC, and returns
 * complete RowSets. After open() succeeds, execute() first looks for a result already requested
 * through readAhead(), then runs the statement itself, with Qt's prepared queries for SQLite and
 * the raw ODBC handle otherwise. Reading ahead works only on SQLite inside a read transaction,
 * since the additional connections must see the same file state as this one. Impl holds what these
 * steps share: the deadline, the query cache, the outstanding tickets and the transaction flag.
 * close() takes it all down in a fixed order and may be called repeatedly.
 */
#include "outside/database/Database.h"

#include "outside/database/ConnectionText.h"
#include "outside/database/DatabaseError.h"
#include "outside/database/OdbcStatement.h"
#include "outside/database/ParallelReaders.h"
#include "outside/database/SqliteCollation.h"
#include "outside/database/SqliteDates.h"

#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <sqlite3.h>
#include <thread>
#include <unordered_map>

namespace kl {

namespace {

// Gives 0 when there is no code or the first part is no integer: "20009;0" yields 20009, "HY000"
// yields 0.
int errorNumber(const QSqlError& error)
{
    // ODBC may list several native codes ("20009;0"); the first one counts.
    bool ok = false;
    const int number = error.nativeErrorCode().section(u';', 0, 0).trimmed().toInt(&ok);
    return ok ? number : 0;
}

// Joins both texts only when they differ, so a database text "A" and a driver text "B" give "A
// (B)", while two equal texts appear once.
QString errorText(const QSqlError& error)
{
    QString database = error.databaseText().trimmed();
    QString driver = error.driverText().trimmed();
    if (database.isEmpty())
        return driver;
    if (driver.isEmpty() || database == driver)
        return database;
    return database + QStringLiteral(" (") + driver + u')';
}

// Qt keeps connections in a process-wide registry by name, and adding a name twice replaces the
// earlier connection. The atomic counter keeps the names apart even when several threads open
// databases; the first is "kl-database-1".
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kl-database-%1").arg(++counter);
}

// The variant holds the pointer itself, so constData() points to a pointer and is dereferenced
// once. The type name is compared first because the cast is unchecked; another driver's handle
// gives nullptr.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// Works like sqliteHandle(), but for the statement behind a query. fetch() needs it for the
// declared column types.
sqlite3_stmt* sqliteStatement(const QSqlQuery& query)
{
    const QVariant handle = query.result()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

// SQLite gets dates as the ISO texts it stores.
QVariant bindable(const QVariant& value, SqlDialect dialect)
{
    // Nulls go through untouched, so they are bound as NULL and not as an empty date text.
    if (dialect != SqlDialect::Sqlite || value.isNull())
        return value;
    // A date becomes "2024-03-05" and a date with time "2024-03-05 14:07:09"; fractions of a
    // second are dropped. Texts in this form also compare in the order of time.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value;
}

// SQLite's side of the time limit: the progress handler breaks off a
// statement once its deadline passed.
struct SqliteDeadline {
    std::chrono::steady_clock::time_point until;
    // True only while executeSqlite() runs, so the statements for opening, pinning and checking
    // the journal mode have no time limit.
    bool armed = false;
    // Set by the progress handler; queryError() reads it to tell a time limit from any other
    // failure.
    bool passed = false;
};

// SQLite calls this on the thread that runs the statement, so the deadline needs no lock. A
// nonzero result makes the running statement fail as interrupted; zero lets it go on.
int sqliteProgress(void* context)
{
    auto* deadline = static_cast<SqliteDeadline*>(context);
    if (!deadline->armed || std::chrono::steady_clock::now() < deadline->until)
        return 0;
    deadline->passed = true;
    return 1;
}

// Statements between two looks at the clock: about a millisecond's work.
constexpr int kProgressSteps = 10000;

} // namespace

// Connections that read ahead beside the run's own: the report statements of
// one chunk and the usage proofs, a few more than that would only hold
// memory.
constexpr unsigned kMaxParallelReaders = 10;

// Lives on the heap for its whole life and is never moved: SQLite keeps the address of its
// deadline member as the progress handler's context.
struct Database::Impl {
    QString connectionText;
    QString connectionName;
    SqlDialect dialect = SqlDialect::Sqlite;
    ConnectionText connection;
    // One prepared query per statement text; rows are fetched eagerly, so a
    // query is free again as soon as execute() returns.
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> statements;
    // Set only once opening has fully succeeded. close() uses it to do its work once, and
    // endReadTransaction() does nothing without it.
    bool isOpen = false;
    bool inReadTransaction = false;
    int statementTimeoutSeconds = kDefaultStatementTimeoutSeconds;
    SqliteDeadline deadline;
    void* odbcConnection = nullptr; // the ODBC connection handle, for executeOdbc()
    long long executedStatements = 0;
    std::chrono::steady_clock::duration statementTime{};

    // Statements read ahead, until execute() takes them.
    struct ReadAhead {
        QString text;
        QVariantList values;
        ParallelReaders::Ticket ticket;
    };
    // Holds entries only while readers exists, because endReadAhead() clears both together.
    // execute() relies on that when it uses readers for a ticket without a null check.
    std::vector<ReadAhead> readAhead;
    std::unique_ptr<ParallelReaders> readers;
    // Limits the attempt to create readers to one per read transaction, so that a refusal is not
    // worked out again for each statement.
    bool readersTried = false;
    sqlite3* sqlite = nullptr; // SQLite's own connection, for interrupt()
    // The SQLite file opened, where sure; reading ahead needs it.
    std::optional<FileIdentity> fileIdentity;

    // For failures found here and not by the driver; they carry the number 0.
    DatabaseError openError(const QString& description) const
    {
        return DatabaseError(0, connection.scrub(description), connection.masked());
    }
    DatabaseError openError(const QString& what, const QSqlError& error) const
    {
        return DatabaseError(errorNumber(error),
                             connection.scrub(what + QStringLiteral(": ") + errorText(error)),
                             connection.masked());
    }
    DatabaseError queryError(const QSqlError& error) const
    {
        return queryError(QStringLiteral("Datenbankabfrage fehlgeschlagen: "), error);
    }
    // A statement stopped by the progress handler reaches Qt as an ordinary error. The passed flag
    // turns it into the message about the time limit, with its own cause, so that callers can tell
    // the two apart.
    DatabaseError queryError(const QString& what, const QSqlError& error) const
    {
        if (deadline.passed)
            return DatabaseError(
                errorNumber(error),
                QStringLiteral("Die Abfrage hat das Zeitlimit von %1 s überschritten "
                               "(Abfragezeitlimit= in der Konfigurationsdatei) und wurde "
                               "abgebrochen.")
                    .arg(statementTimeoutSeconds),
                DatabaseError::Cause::TimeLimit);
        return DatabaseError(errorNumber(error), connection.scrub(what + errorText(error)));
    }
    RowSet executeSqlite(const QString& text, const QVariantList& values);
    RowSet executeOdbc(const QString& text, const QVariantList& values) const;

    void openSqlite();
    void openOdbc(int loginTimeoutSeconds);
    QSqlQuery& prepared(const QString& text);
    RowSet fetch(QSqlQuery& query) const;
    ParallelReaders* parallelReaders();
    // Text and values must both match: the same SQL with another parameter is a different read.
    std::vector<ReadAhead>::iterator findReadAhead(const QString& text, const QVariantList& values)
    {
        return std::find_if(readAhead.begin(), readAhead.end(), [&](const ReadAhead& read) {
            return read.text == text && read.values == values;
        });
    }
    // Its ticket, or none when the statement was not read ahead.
    std::optional<ParallelReaders::Ticket> takeReadAhead(const QString& text,
                                                         const QVariantList& values)
    {
        const auto found = findReadAhead(text, values);
        if (found == readAhead.end())
            return std::nullopt;
        const ParallelReaders::Ticket ticket = found->ticket;
        // A ticket is handed out once. A second execute() of the same statement finds nothing
        // here, runs as usual and is counted.
        readAhead.erase(found);
        return ticket;
    }
    void endReadAhead();
};

void Database::Impl::openSqlite()
{
    // SQLite's memory statistics take one lock for the whole process on
    // every allocation: connections that read side by side would queue on
    // it. It can only be turned off before SQLite's first connection; later
    // the call is refused and changes nothing.
    static const bool noMemoryStatistics [[maybe_unused]] =
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    const QString file = connection.sqliteFile();
    const QFileInfo info(file);
    // The driver would create a missing file as a new, empty database.
    if (!info.exists())
        throw openError(QStringLiteral("Die Datenbankdatei \"%1\" gibt es nicht.").arg(file));
    if (!info.isFile())
        throw openError(QStringLiteral("\"%1\" ist keine Datenbankdatei.").arg(file));

    const std::optional<FileIdentity> before = FileIdentity::of(file);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    if (!db.isValid())
        throw openError(QStringLiteral("Der SQLite-Treiber von Qt (QSQLITE) fehlt."));
    db.setDatabaseName(file);
    // Read-only, so no statement can change the file. When another process holds a lock, SQLite
    // waits up to 5000 ms before it reports the database as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw openError(QStringLiteral("Die Datenbank kann nicht geöffnet werden"), db.lastError());
    sqlite3* handle = sqliteHandle(db);
    sqlite = handle;
    // Functions and collation belong to a single connection and must be registered before a
    // statement that uses them is prepared.
    if (!handle || !registerSqliteFunctions(handle))
        throw openError(QStringLiteral("Die Datumsfunktion kann nicht angemeldet werden."));
    if (!registerSqliteCollation(handle))
        throw openError(QStringLiteral("Die Sortierfolge für Texte kann nicht angemeldet werden."));
    // The handler stays installed for the life of the connection; arming the deadline is what
    // switches it on for a statement.
    sqlite3_progress_handler(handle, kProgressSteps, &sqliteProgress, &deadline);
    // SQLite reads the file lazily; a file that is no database shows here.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master")))
        throw openError(QStringLiteral("Die Datenbank kann nicht gelesen werden"),
                        probe.lastError());
    probe.finish();
    // A report's statements sort the logs of a thousand lists at once; with
    // SQLite's 2 MB default the sorts spill to temporary files.
    QSqlQuery cache(db);
    // A negative cache size counts in KiB, so -32768 asks for 32 MiB. The setting holds for this
    // connection and is not written to the file.
    if (!cache.exec(QStringLiteral("pragma cache_size = -32768")))
        throw openError(QStringLiteral("Der Speicher für die Datenbank kann nicht eingestellt "
                                       "werden"),
                        cache.lastError());
    // The file this connection reads, unless another was renamed onto its
    // path while it opened.
    const std::optional<FileIdentity> after = FileIdentity::of(file);
    // When either look fails or the two differ, fileIdentity stays empty. The connection still
    // works, but parallelReaders() then declines to open others.
    if (before && after && *before == *after)
        fileIdentity = after;
}

void Database::Impl::openOdbc(int loginTimeoutSeconds)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
    if (!db.isValid())
        throw openError(QStringLiteral("Der ODBC-Treiber von Qt (QODBC) fehlt."));
    db.setDatabaseName(connection.odbcText());
    // One arg() call fills both places: 15 gives
    // "SQL_ATTR_LOGIN_TIMEOUT=15;SQL_ATTR_CONNECTION_TIMEOUT=15". With zero or less no option is
    // set and the driver's own defaults apply.
    if (loginTimeoutSeconds > 0)
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                .arg(loginTimeoutSeconds));
    if (!db.open())
        throw openError(
            QStringLiteral("Die Verbindung zum Datenbankserver kam nicht zustande (Zeitlimit %1 s)")
                .arg(loginTimeoutSeconds),
            db.lastError());
    // executeOdbc() runs on this same connection handle, so its statements fall inside a
    // transaction begun through Qt. The size is compared before the cast because the variant must
    // hold exactly one pointer.
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && handle.metaType().sizeOf() == sizeof(void*))
        odbcConnection = *static_cast<void* const*>(handle.constData());
    if (!odbcConnection)
        throw openError(QStringLiteral("Der ODBC-Treiber von Qt gibt seine Verbindung nicht her."));
}

RowSet Database::Impl::executeSqlite(const QString& text, const QVariantList& values)
{
    // Disarms the deadline on every way out, exceptions included, so that it cannot break off a
    // later statement that has no limit of its own.
    struct Armed {
        SqliteDeadline& deadline;
        ~Armed() { deadline.armed = false; }
    } armed{deadline};
    // Cleared first, or an earlier timeout would make an ordinary error of this statement look
    // like one.
    deadline.passed = false;
    // A timeout of 0 leaves the deadline unarmed, which means no limit.
    deadline.armed = statementTimeoutSeconds > 0;
    deadline.until =
        std::chrono::steady_clock::now() + std::chrono::seconds(statementTimeoutSeconds);
    // Preparing, executing and fetching all happen under the one deadline. SQLite computes rows
    // while they are fetched, so a slow statement may well run out of time only in fetch().
    QSqlQuery& query = prepared(text);
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), bindable(values.at(i), dialect));
    if (!query.exec()) {
        // The error is copied before finish(), which resets it. finish() also releases the cached
        // query, so that it does not keep a read open and can be used again.
        const QSqlError error = query.lastError();
        query.finish();
        throw queryError(error);
    }
    return fetch(query);
}

RowSet Database::Impl::executeOdbc(const QString& text, const QVariantList& values) const
{
    // The error is rethrown with its description scrubbed by the connection text; number and cause
    // stay as they were.
    try {
        return kl::executeOdbc(odbcConnection, text, values, statementTimeoutSeconds);
    } catch (const DatabaseError& error) {
        throw DatabaseError(error.number(), connection.scrub(error.description()), error.cause());
    }
}

// Looks the query up by its exact text and prepares it on first use. The reference stays valid
// when the map grows, since the map holds pointers; it ends with close(), which empties the map.
QSqlQuery& Database::Impl::prepared(const QString& text)
{
    auto found = statements.find(text);
    if (found != statements.end())
        return *found->second;
    auto query = std::make_unique<QSqlQuery>(QSqlDatabase::database(connectionName, false));
    // fetch() goes through the rows once and copies them, so Qt need not keep rows for going back.
    // It must be set before the query is executed.
    query->setForwardOnly(true);
    // ODBC gives decimals as texts otherwise.
    if (dialect == SqlDialect::SqlServer)
        query->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // A query that fails to prepare is not stored, so the next call with this text tries again.
    if (!query->prepare(text))
        throw queryError(query->lastError());
    return *statements.emplace(text, std::move(query)).first->second;
}

// Creates the readers on the first request within a read transaction and returns nullptr when
// reading ahead is not possible. Outside a transaction there are none, because endReadAhead() has
// dropped them.
ParallelReaders* Database::Impl::parallelReaders()
{
    if (dialect != SqlDialect::Sqlite || !inReadTransaction || readersTried)
        return readers.get();
    readersTried = true;
    const unsigned cores = std::thread::hardware_concurrency();
    // With one core, or an unknown count, which is reported as 0, parallel reading promises no
    // gain. Without a file identity nothing shows that another connection would open the same
    // file.
    if (cores < 2 || !fileIdentity)
        return nullptr;
    // In WAL mode a writer commits beside the run's shared lock, and a
    // connection opened now could read its state.
    QSqlQuery mode(QSqlDatabase::database(connectionName, false));
    // A mode that cannot be read is treated like WAL: no readers. In the other journal modes the
    // shared lock of the run's transaction keeps writers from committing, so connections opened
    // later see the same data.
    if (!mode.exec(QStringLiteral("pragma journal_mode")) || !mode.next() ||
        mode.value(0).toString().compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0)
        return nullptr;
    mode.finish();
    // One reader per core up to the maximum: 4 cores ask for 4 readers, 16 cores for 10.
    readers = std::make_unique<ParallelReaders>(
        connectionText, *fileIdentity, static_cast<int>(std::min(cores, kMaxParallelReaders)));
    // An empty set of readers is dropped, so that callers need to check only for nullptr.
    if (readers->size() == 0)
        readers.reset();
    return readers.get();
}

// Drops unclaimed results along with the connections, as they belong to the transaction that is
// ending. Clearing readersTried lets the next transaction check the journal mode afresh and open
// new readers.
void Database::Impl::endReadAhead()
{
    readAhead.clear();
    readers.reset();
    readersTried = false;
}

// Reads all rows into memory and leaves the query finished. Values are made uniform on the way:
// nulls become an empty QVariant, and dates become QDateTime.
RowSet Database::Impl::fetch(QSqlQuery& query) const
{
    const QSqlRecord record = query.record();
    QStringList columns;
    std::vector<bool> dateColumn(static_cast<std::size_t>(record.count()), false);
    sqlite3_stmt* stmt = dialect == SqlDialect::Sqlite ? sqliteStatement(query) : nullptr;
    for (int i = 0; i < record.count(); ++i) {
        columns << record.fieldName(i);
        // SQLite has no date type of its own and delivers dates as texts, so the declared type of
        // the column decides which texts are to be parsed.
        if (stmt && i < sqlite3_column_count(stmt))
            dateColumn[static_cast<std::size_t>(i)] =
                isDateDeclaredType(sqlite3_column_decltype(stmt, i));
    }

    std::vector<std::vector<QVariant>> rows;
    while (query.next()) {
        std::vector<QVariant> row;
        row.reserve(dateColumn.size());
        for (int i = 0; i < record.count(); ++i) {
            QVariant value = query.value(i);
            // Qt returns typed nulls, such as a null text; the plain QVariant makes a null look
            // the same in every column.
            if (value.isNull()) {
                value = QVariant();
            } else if (value.typeId() == QMetaType::QDate) {
                // A plain date gets the time 00:00, so that callers meet one date type.
                value = QDateTime(value.toDate(), QTime(0, 0));
            } else if (dateColumn[static_cast<std::size_t>(i)] &&
                       value.typeId() == QMetaType::QString) {
                // A text that is no ISO date stays a text, even in a column declared as a date;
                // the value is not lost.
                const QDateTime date = parseIsoDateTime(value.toString());
                if (date.isValid())
                    value = date;
            }
            row.push_back(std::move(value));
        }
        rows.push_back(std::move(row));
    }
    // A row that fails on the way (say, a date that does not convert) ends
    // next() like the end of the rows does.
    const QSqlError error = query.lastError();
    // Called after the error is saved, because it resets lastError(). It also ends the read, so
    // the cached query can be executed again.
    query.finish();
    if (error.isValid())
        throw queryError(error);
    return RowSet(std::move(columns), std::move(rows));
}

Database::Database(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Database::~Database()
{
    close();
}

// Throws DatabaseError when the connection cannot be made, and returns a fully usable object
// otherwise. A timeout in the connection text wins over the argument: 30 there and 15 here give
// 30.
std::unique_ptr<Database> Database::open(const QString& connectionText, int loginTimeoutSeconds)
{
    auto impl = std::make_unique<Impl>();
    impl->connectionText = connectionText;
    impl->connection = ConnectionText::parse(connectionText);
    impl->connectionName = nextConnectionName();
    impl->dialect = impl->connection.kind() == ConnectionText::Kind::Sqlite ? SqlDialect::Sqlite
                                                                            : SqlDialect::SqlServer;
    try {
        if (impl->dialect == SqlDialect::Sqlite)
            impl->openSqlite();
        else
            impl->openOdbc(impl->connection.loginTimeoutSeconds() > 0
                               ? impl->connection.loginTimeoutSeconds()
                               : loginTimeoutSeconds);
    } catch (...) {
        // The name was registered with Qt before the failure and would stay there. The
        // QSqlDatabase and QSqlQuery objects of the opening methods are already gone here, as
        // removeDatabase() requires.
        QSqlDatabase::removeDatabase(impl->connectionName);
        throw;
    }
    impl->isOpen = true;
    return std::unique_ptr<Database>(new Database(std::move(impl)));
}

SqlDialect Database::dialect() const
{
    return m_impl->dialect;
}

long long Database::executedStatements() const
{
    return m_impl->executedStatements;
}

double Database::statementMilliseconds() const
{
    return std::chrono::duration<double, std::milli>(m_impl->statementTime).count();
}

RowSet Database::execute(const SqlStatement& statement)
{
    if (!m_impl->isOpen)
        throw DatabaseError(QStringLiteral("Die Datenbankverbindung ist geschlossen."));
    const auto started = std::chrono::steady_clock::now();
    // Adds the elapsed time on every way out, also when the statement throws. Waiting for a result
    // read ahead counts too, but not the time the other connection spent before that.
    struct Timed {
        Impl& impl;
        std::chrono::steady_clock::time_point started;
        ~Timed() { impl.statementTime += std::chrono::steady_clock::now() - started; }
    } timed{*m_impl, started};
    const QString text = statement.text(m_impl->dialect);
    const QVariantList& values = statement.values(m_impl->dialect);
    // A statement read ahead was counted then; one that no other
    // connection has begun yet runs here.
    if (const auto ticket = m_impl->takeReadAhead(text, values)) {
        if (std::optional<RowSet> rows = m_impl->readers->take(*ticket))
            return std::move(*rows);
    } else {
        ++m_impl->executedStatements;
    }
    if (m_impl->dialect == SqlDialect::SqlServer)
        return m_impl->executeOdbc(text, values);
    return m_impl->executeSqlite(text, values);
}

void Database::setStatementTimeout(int seconds)
{
    // Negative values become 0, which for SQLite means no limit. A new value takes effect with the
    // next statement, since the deadline is computed when a statement starts.
    m_impl->statementTimeoutSeconds = std::max(seconds, 0);
}

int Database::statementTimeout() const
{
    return m_impl->statementTimeoutSeconds;
}

// A hint that may go unheeded: when the connection is closed or no readers are available it
// returns quietly, and execute() later runs the statement itself. Text and values must be the same
// there for the result to be found.
void Database::readAhead(const SqlStatement& statement)
{
    if (!m_impl->isOpen)
        return;
    const QString text = statement.text(m_impl->dialect);
    const QVariantList& values = statement.values(m_impl->dialect);
    // The same request made twice before execute() is submitted and counted once.
    if (m_impl->findReadAhead(text, values) != m_impl->readAhead.end())
        return;
    ParallelReaders* readers = m_impl->parallelReaders();
    if (!readers)
        return;
    ++m_impl->executedStatements;
    m_impl->readAhead.push_back({text, values, readers->submit(statement)});
}

std::optional<FileIdentity> Database::sqliteFileIdentity() const
{
    return m_impl->fileIdentity;
}

// Makes the statement running on this connection fail with an error; connections of the readers
// are not touched, and over ODBC it does nothing. It must not overlap close(), because SQLite
// needs the connection to stay open during the call.
void Database::interrupt()
{
    if (m_impl->sqlite)
        sqlite3_interrupt(m_impl->sqlite);
}

void Database::beginReadTransaction()
{
    if (!m_impl->isOpen)
        throw DatabaseError(QStringLiteral("Die Datenbankverbindung ist geschlossen."));
    // Transactions do not nest: a second begin throws and leaves the running one as it is.
    if (m_impl->inReadTransaction)
        throw DatabaseError(QStringLiteral("Es läuft schon eine Lesetransaktion."));
    QSqlDatabase db = QSqlDatabase::database(m_impl->connectionName, false);
    if (!db.transaction())
        throw m_impl->queryError(QStringLiteral("Die Lesetransaktion kann nicht beginnen: "),
                                 db.lastError());
    // Set before the pinning read, because endReadTransaction() does nothing without it and the
    // failure path below depends on that call.
    m_impl->inReadTransaction = true;
    if (m_impl->dialect != SqlDialect::Sqlite)
        return;
    // SQLite takes its snapshot at the first read, not at "begin": read now,
    // so that the run sees the file as it was when the run began.
    QSqlQuery pin(db);
    if (!pin.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        // Saved before the query is finished and the transaction rolled back, so that the caller
        // learns why the read failed.
        const QSqlError error = pin.lastError();
        pin.finish();
        endReadTransaction();
        throw m_impl->queryError(QStringLiteral("Die Lesetransaktion kann nicht beginnen: "),
                                 error);
    }
    pin.finish();
}

// Does nothing when no transaction runs, so it can be called without checking first. A rollback is
// enough, as nothing was written that would need a commit.
void Database::endReadTransaction()
{
    if (!m_impl->isOpen || !m_impl->inReadTransaction)
        return;
    // Cleared before the rollback, so that a failure there is reported once and close() does not
    // try again.
    m_impl->inReadTransaction = false;
    // The readers go while the shared lock is still held. After the rollback a writer could
    // commit, and they would read a newer state than the run did.
    m_impl->endReadAhead();
    QSqlDatabase db = QSqlDatabase::database(m_impl->connectionName, false);
    if (!db.rollback())
        throw m_impl->queryError(QStringLiteral("Die Lesetransaktion kann nicht enden: "),
                                 db.lastError());
}

bool Database::inReadTransaction() const
{
    return m_impl->inReadTransaction;
}

// Also called by the destructor, so a database error from ending the transaction is swallowed
// here. A second call returns at once.
void Database::close()
{
    if (!m_impl || !m_impl->isOpen)
        return;
    // Must come before isOpen is cleared, since endReadTransaction() returns early on a closed
    // connection and would leave the readers in place.
    if (m_impl->inReadTransaction) {
        // Closing ends the transaction anyway; its failure changes nothing.
        try {
            endReadTransaction();
        } catch (const DatabaseError&) {
        }
    }
    m_impl->isOpen = false;
    // With both handles cleared before the connection closes, a later interrupt() does nothing
    // instead of using a dead pointer.
    m_impl->sqlite = nullptr;
    m_impl->odbcConnection = nullptr;
    // Every query must be gone before the connection is removed.
    m_impl->statements.clear();
    {
        // The inner scope ends the life of this QSqlDatabase object before removeDatabase(), which
        // Qt requires to find no copies of the connection in use.
        QSqlDatabase db = QSqlDatabase::database(m_impl->connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_impl->connectionName);
}

} // namespace kl
