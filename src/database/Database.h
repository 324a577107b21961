#pragma once

#include "database/FileIdentity.h"
#include "database/ReadAhead.h"
#include "database/RowSet.h"
#include "database/SqlDialect.h"
#include "database/SqlStatement.h"

#include <QString>
#include <memory>

namespace kl {

// The one open connection. Opened from a connection text (see
// ConnectionText); every failure is a DatabaseError with a masked message.
class Database {
public:
    static constexpr int kDefaultLoginTimeoutSeconds = 15;
    // Ten minutes: a budget year's statements take seconds; a statement
    // still running then waits on a stalled server or a lock.
    static constexpr int kDefaultStatementTimeoutSeconds = 600;

    // "Provider=SQLite;Data Source=FILE" opens FILE read-only (it must exist);
    // OLE DB texts for SQL Server are mapped to ODBC with the FreeTDS driver;
    // ODBC texts (Driver= or DSN=) go to ODBC unchanged. A server that does
    // not answer gives up after the login timeout; an OLE DB text's own
    // "Connect Timeout" takes precedence over loginTimeoutSeconds.
    static std::unique_ptr<Database> open(const QString& connectionText,
                                          int loginTimeoutSeconds = kDefaultLoginTimeoutSeconds);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    SqlDialect dialect() const;

    // The time limit of every statement that execute() or a handle of
    // start() runs, on the connections that read ahead too (set before the
    // read transaction begins), in seconds; 0 means none. A statement that
    // runs longer fails with a DatabaseError of cause TimeLimit. On SQL
    // Server it bounds each wait for the server.
    void setStatementTimeout(int seconds);
    int statementTimeout() const;

    // Runs the statement in this connection's dialect with its bound values.
    // On SQLite the statement text is prepared once per connection and
    // reused; on SQL Server each run is one request, texts bound as NVARCHAR
    // (see OdbcStatement).
    RowSet execute(const SqlStatement& statement);

    // Starts the statement now, on a connection of its own that reads the
    // same state, where that is sure: on SQLite inside a read transaction,
    // unless the file is in WAL mode, and when the process has a core to
    // spare. The handle gives its rows or its error. Elsewhere, or when no
    // such connection can be had, the handle runs the statement on this
    // connection when taken; so start() never fails. What is not taken when
    // the transaction ends is run here then.
    // A digest, if given, works on the rows before they are taken (see
    // RowDigest).
    ReadAhead start(const SqlStatement& statement, RowDigest digest = {},
                    WantedRows wanted = WantedRows::Later);

    // Breaks off the statement that runs on this connection on another
    // thread; it then fails with the database's message. Safe from any
    // thread while the connection is open; SQLite only, elsewhere it does
    // nothing.
    void interrupt();

    // The SQLite file this connection reads, when it is sure that no other
    // file was renamed onto its path while it opened; none for SQL Server.
    std::optional<FileIdentity> sqliteFileIdentity() const;

    // The collation that a column of a table in the SQLite file declares,
    // "BINARY" where it names none; none where the table or column is not
    // there, and for SQL Server.
    std::optional<QString> sqliteColumnCollation(const QString& table, const QString& column) const;

    // How many statements execute() and start() have run, failed ones
    // included, each once; for tests and the benchmark.
    long long executedStatements() const;
    // The processor time the statements took, on this connection and on the
    // ones that read ahead, in milliseconds; for the benchmark.
    double statementWorkMilliseconds() const;
    // The time the caller waited for rows read ahead, in milliseconds.
    double readAheadWaitMilliseconds() const;

    // One read transaction around several statements, so that they all read
    // one state of the database. On SQLite the state is taken at the begin
    // and kept until the end, even while another program writes to the file
    // (that program then waits, or in WAL mode writes beside it). On SQL
    // Server the statements share one transaction at the connection's
    // isolation level; at the default, read committed, each statement still
    // sees what was committed when it began. The end rolls back: the
    // transaction changes nothing.
    // Beginning twice is an error; ending without a begin does nothing.
    void beginReadTransaction();
    void endReadTransaction();
    bool inReadTransaction() const;

    // Closes the connection; a failure here is ignored.
    void close();

private:
    friend class ReadAhead;
    RowSet take(ReadAhead& handle);
    bool underWay(const ReadAhead& handle) const;
    void withdraw(ReadAhead& handle);
    RowSet run(const SqlStatement& statement);

    struct Impl;
    explicit Database(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace kl
