#include "database/Database.h"

#include "common/ProcessCores.h"
#include "database/ConnectionText.h"
#include "database/DatabaseError.h"
#include "database/IndexedCopy.h"
#include "database/OdbcStatement.h"
#include "database/ParallelReaders.h"
#include "database/SqliteCollation.h"
#include "database/SqliteConnection.h"
#include "database/SqliteDates.h"
#include "database/ThreadClock.h"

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
#include <new>
#include <optional>
#include <sqlite3.h>
#include <unordered_map>

namespace kl {

namespace {

int errorNumber(const QSqlError& error)
{
    // ODBC may list several native codes ("20009;0"); the first one counts.
    bool ok = false;
    const int number = error.nativeErrorCode().section(u';', 0, 0).trimmed().toInt(&ok);
    return ok ? number : 0;
}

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

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kl-database-%1").arg(++counter);
}

sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// SQLite gets dates as the ISO texts it stores.
QVariant bindable(const QVariant& value, SqlDialect dialect)
{
    if (dialect != SqlDialect::Sqlite || value.isNull())
        return value;
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value;
}

} // namespace

// Connections that read ahead beside the run's own: the report statements of
// one chunk and the usage proofs, a few more than that would only hold
// memory.
constexpr int kMaxParallelReaders = 10;

using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

struct Database::Impl {
    QString connectionText;
    QString connectionName;
    SqlDialect dialect = SqlDialect::Sqlite;
    ConnectionText connection;
    // SQLite: the statements run through SQLite itself on Qt's connection.
    std::unique_ptr<SqliteConnection> sqliteStatements;
    bool isOpen = false;
    bool inReadTransaction = false;
    // The indexed copies made in this read transaction (see IndexedCopy.h),
    // by table and columns. Its rollback takes them away with it.
    QStringList helpedTables;
    int statementTimeoutSeconds = kDefaultStatementTimeoutSeconds;
    void* odbcConnection = nullptr; // the ODBC connection handle, for executeOdbc()
    long long executedStatements = 0;
    double workMilliseconds = 0;
    Clock::duration waitTime{};
    double readerWorkMilliseconds = 0; // of the readers that have ended

    std::unique_ptr<ParallelReaders> readers;
    bool readersTried = false;
    sqlite3* sqlite = nullptr; // SQLite's own connection, for interrupt()
    // The SQLite file opened, where sure; reading ahead needs it.
    std::optional<FileIdentity> fileIdentity;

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
    DatabaseError queryError(const QString& what, const QSqlError& error) const
    {
        return DatabaseError(errorNumber(error), connection.scrub(what + errorText(error)));
    }
    RowSet executeOdbc(const QString& text, const QVariantList& values) const;

    void openSqlite();
    void openOdbc(int loginTimeoutSeconds);
    void giveHelperIndexes(const SqlStatement& statement);
    ParallelReaders* parallelReaders();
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
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw openError(QStringLiteral("Die Datenbank kann nicht geöffnet werden"), db.lastError());
    sqlite3* handle = sqliteHandle(db);
    sqlite = handle;
    if (!handle || !registerSqliteFunctions(handle))
        throw openError(QStringLiteral("Die Datumsfunktion kann nicht angemeldet werden."));
    if (!registerSqliteCollation(handle))
        throw openError(QStringLiteral("Die Sortierfolge für Texte kann nicht angemeldet werden."));
    sqliteStatements = std::make_unique<SqliteConnection>(handle);
    sqliteStatements->setTimeLimit(statementTimeoutSeconds);
    // SQLite reads the file lazily; a file that is no database shows here.
    try {
        sqliteStatements->exec("select count(*) from sqlite_master");
    } catch (const DatabaseError& error) {
        throw openError(QStringLiteral("Die Datenbank kann nicht gelesen werden: ") +
                        error.description().section(QStringLiteral(": "), 1));
    }
    // A report's statements sort the logs of a thousand lists at once; with
    // SQLite's 2 MB default the sorts spill to temporary files.
    try {
        sqliteStatements->exec("pragma cache_size = -32768");
    } catch (const DatabaseError& error) {
        throw openError(QStringLiteral("Der Speicher für die Datenbank kann nicht eingestellt "
                                       "werden: ") +
                        error.description().section(QStringLiteral(": "), 1));
    }
    // The file this connection reads, unless another was renamed onto its
    // path while it opened.
    const std::optional<FileIdentity> after = FileIdentity::of(file);
    if (before && after && *before == *after)
        fileIdentity = after;
}

void Database::Impl::openOdbc(int loginTimeoutSeconds)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
    if (!db.isValid())
        throw openError(QStringLiteral("Der ODBC-Treiber von Qt (QODBC) fehlt."));
    db.setDatabaseName(connection.odbcText());
    if (loginTimeoutSeconds > 0)
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1;SQL_ATTR_CONNECTION_TIMEOUT=%1")
                .arg(loginTimeoutSeconds));
    if (!db.open())
        throw openError(
            QStringLiteral("Die Verbindung zum Datenbankserver kam nicht zustande (Zeitlimit %1 s)")
                .arg(loginTimeoutSeconds),
            db.lastError());
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && handle.metaType().sizeOf() == sizeof(void*))
        odbcConnection = *static_cast<void* const*>(handle.constData());
    if (!odbcConnection)
        throw openError(QStringLiteral("Der ODBC-Treiber von Qt gibt seine Verbindung nicht her."));
}

RowSet Database::Impl::executeOdbc(const QString& text, const QVariantList& values) const
{
    try {
        return kl::executeOdbc(odbcConnection, text, values, statementTimeoutSeconds);
    } catch (const DatabaseError& error) {
        throw DatabaseError(error.number(), connection.scrub(error.description()), error.cause());
    }
}

ParallelReaders* Database::Impl::parallelReaders()
{
    if (dialect != SqlDialect::Sqlite || !inReadTransaction || readersTried)
        return readers.get();
    readersTried = true;
    // One core is the run's own; on one core alone a reader would only take
    // turns with it.
    const int count = helperThreads(kMaxParallelReaders);
    if (count < 1 || !fileIdentity)
        return nullptr;
    // In WAL mode a writer commits beside the run's shared lock, and a
    // connection opened now could read its state.
    try {
        RowSet mode = sqliteStatements->run(QStringLiteral("pragma journal_mode"), {});
        if (mode.eof() || mode.text(0).compare(QStringLiteral("wal"), Qt::CaseInsensitive) == 0)
            return nullptr;
        readers = std::make_unique<ParallelReaders>(connection.sqliteFile(), *fileIdentity, count,
                                                    statementTimeoutSeconds);
    } catch (const std::exception&) {
        // Without readers every statement runs here, as it would anyway.
        return nullptr;
    }
    if (readers->threads() == 0)
        readers.reset();
    return readers.get();
}

void Database::Impl::endReadAhead()
{
    if (readers)
        readerWorkMilliseconds += readers->workMilliseconds();
    readers.reset();
    readersTried = false;
}

// A statement that a reader would have run with an indexed copy gets one
// here too where it runs on this connection, so that it is not the slowest
// where no reader ran it: on one core, or where a reader had not begun it.
// Only in a read transaction, whose state the copy holds, and which takes it
// away when it ends.
void Database::Impl::giveHelperIndexes(const SqlStatement& statement)
{
    if (!inReadTransaction)
        return;
    for (const HelperIndex& index : statement.sqliteHelperIndexes()) {
        const QString key = index.table.toLower() + u'(' + index.columns.join(u',') + u')';
        if (helpedTables.contains(key))
            continue;
        helpedTables << key;
        makeIndexedCopy(*sqliteStatements, index);
    }
}

Database::Database(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

Database::~Database()
{
    close();
}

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

double Database::statementWorkMilliseconds() const
{
    return m_impl->workMilliseconds + m_impl->readerWorkMilliseconds +
           (m_impl->readers ? m_impl->readers->workMilliseconds() : 0.0);
}

double Database::readAheadWaitMilliseconds() const
{
    return milliseconds(m_impl->waitTime);
}

RowSet Database::run(const SqlStatement& statement)
{
    if (!m_impl->isOpen)
        throw DatabaseError(QStringLiteral("Die Datenbankverbindung ist geschlossen."));
    struct Timed {
        Impl& impl;
        double started = threadCpuMilliseconds();
        ~Timed() { impl.workMilliseconds += threadCpuMilliseconds() - started; }
    } timed{*m_impl};
    const QString text = statement.text(m_impl->dialect);
    const QVariantList& values = statement.values(m_impl->dialect);
    if (m_impl->dialect != SqlDialect::Sqlite)
        return m_impl->executeOdbc(text, values);
    QVariantList bound;
    bound.reserve(values.size());
    for (const QVariant& value : values)
        bound << bindable(value, m_impl->dialect);
    m_impl->giveHelperIndexes(statement);
    try {
        return m_impl->sqliteStatements->run(text, bound);
    } catch (const DatabaseError& error) {
        throw DatabaseError(error.number(), m_impl->connection.scrub(error.description()),
                            error.cause());
    }
}

RowSet Database::execute(const SqlStatement& statement)
{
    if (m_impl->isOpen)
        ++m_impl->executedStatements;
    return run(statement);
}

void Database::setStatementTimeout(int seconds)
{
    m_impl->statementTimeoutSeconds = std::max(seconds, 0);
    if (m_impl->sqliteStatements)
        m_impl->sqliteStatements->setTimeLimit(m_impl->statementTimeoutSeconds);
}

int Database::statementTimeout() const
{
    return m_impl->statementTimeoutSeconds;
}

ReadAhead Database::start(const SqlStatement& statement, RowDigest digest, WantedRows wanted)
{
    std::shared_ptr<ReaderJob> job;
    if (ParallelReaders* readers = m_impl->isOpen ? m_impl->parallelReaders() : nullptr) {
        try {
            QVariantList bound;
            for (const QVariant& value : statement.values(m_impl->dialect))
                bound << bindable(value, m_impl->dialect);
            job = readers->submit(statement.text(m_impl->dialect), std::move(bound), digest, wanted,
                                  statement.sqliteHelperIndexes());
            // Counted here; a reader's failure runs it again, not counted.
            ++m_impl->executedStatements;
        } catch (const std::bad_alloc&) {
            // Runs here when taken.
        }
    }
    return ReadAhead(*this, statement, std::move(digest), std::move(job));
}

RowSet Database::take(ReadAhead& handle)
{
    const auto digested = [&handle](RowSet rows) {
        if (handle.m_digest)
            handle.m_digest(rows);
        return rows;
    };
    if (!handle.m_job)
        return digested(execute(handle.m_statement));
    if (m_impl->readers) {
        const auto started = Clock::now();
        std::optional<RowSet> rows = m_impl->readers->take(*handle.m_job);
        m_impl->waitTime += Clock::now() - started;
        if (rows)
            return std::move(*rows); // digested by the reader
    }
    return digested(run(handle.m_statement));
}

bool Database::underWay(const ReadAhead& handle) const
{
    return handle.m_job && m_impl->readers && m_impl->readers->running(*handle.m_job);
}

void Database::withdraw(ReadAhead& handle)
{
    if (handle.m_job && m_impl->readers)
        m_impl->readers->withdraw(*handle.m_job);
}

std::optional<FileIdentity> Database::sqliteFileIdentity() const
{
    return m_impl->fileIdentity;
}

std::optional<QString> Database::sqliteColumnCollation(const QString& table,
                                                       const QString& column) const
{
    const char* collation = nullptr;
    if (!m_impl->sqlite ||
        sqlite3_table_column_metadata(m_impl->sqlite, "main", table.toUtf8().constData(),
                                      column.toUtf8().constData(), nullptr, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
        return std::nullopt;
    return QString::fromUtf8(collation ? collation : "BINARY");
}

void Database::interrupt()
{
    if (m_impl->sqlite)
        sqlite3_interrupt(m_impl->sqlite);
}

void Database::beginReadTransaction()
{
    if (!m_impl->isOpen)
        throw DatabaseError(QStringLiteral("Die Datenbankverbindung ist geschlossen."));
    if (m_impl->inReadTransaction)
        throw DatabaseError(QStringLiteral("Es läuft schon eine Lesetransaktion."));
    QSqlDatabase db = QSqlDatabase::database(m_impl->connectionName, false);
    if (!db.transaction())
        throw m_impl->queryError(QStringLiteral("Die Lesetransaktion kann nicht beginnen: "),
                                 db.lastError());
    m_impl->inReadTransaction = true;
    if (m_impl->dialect != SqlDialect::Sqlite)
        return;
    // SQLite takes its snapshot at the first read, not at "begin": read now,
    // so that the run sees the file as it was when the run began.
    QSqlQuery pin(db);
    if (!pin.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        const QSqlError error = pin.lastError();
        pin.finish();
        endReadTransaction();
        throw m_impl->queryError(QStringLiteral("Die Lesetransaktion kann nicht beginnen: "),
                                 error);
    }
    pin.finish();
}

void Database::endReadTransaction()
{
    if (!m_impl->isOpen || !m_impl->inReadTransaction)
        return;
    m_impl->inReadTransaction = false;
    m_impl->helpedTables.clear();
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

void Database::close()
{
    if (!m_impl || !m_impl->isOpen)
        return;
    if (m_impl->inReadTransaction) {
        // Closing ends the transaction anyway; its failure changes nothing.
        try {
            endReadTransaction();
        } catch (const DatabaseError&) {
        }
    }
    m_impl->isOpen = false;
    m_impl->sqlite = nullptr;
    m_impl->odbcConnection = nullptr;
    // Every query must be gone before the connection is removed.
    m_impl->sqliteStatements.reset();
    {
        QSqlDatabase db = QSqlDatabase::database(m_impl->connectionName, false);
        if (db.isValid())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_impl->connectionName);
}

} // namespace kl
