#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <stdexcept>

namespace kl::test {

// The TDS test server of tests/tds on an SQLite file: SQL Server as the
// ODBC stack (Qt, unixODBC, FreeTDS) sees it, on a loopback port of its own.
// It ends with this object, or by itself when idle.
class TdsServer {
public:
    struct Options {
        int delayMs = 0;
        QString fault; // close-mid-result, error, stall, refuse-login
        QString faultOn;
    };

    explicit TdsServer(const QString& sqliteFile) : TdsServer(sqliteFile, Options()) {}
    TdsServer(const QString& sqliteFile, const Options& options)
    {
        if (!m_dir.isValid())
            throw std::runtime_error("no temporary folder for the TDS server");
        QStringList arguments{QStringLiteral(KL_SOURCE_DIR "/tests/tds/tds_server.py"),
                              QStringLiteral("--database"),
                              sqliteFile,
                              QStringLiteral("--schema"),
                              QStringLiteral(KL_SOURCE_DIR "/db/schema.sql"),
                              QStringLiteral("--stats"),
                              statsPath(),
                              QStringLiteral("--idle-seconds"),
                              QStringLiteral("300"),
                              QStringLiteral("--work-dir"),
                              m_dir.path()};
        if (options.delayMs > 0)
            arguments << QStringLiteral("--delay-ms") << QString::number(options.delayMs);
        if (!options.fault.isEmpty())
            arguments << QStringLiteral("--fault") << options.fault;
        if (!options.faultOn.isEmpty())
            arguments << QStringLiteral("--fault-on") << options.faultOn;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Debian's python3, which has python3-sqlglot.
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        if (!m_process.waitForStarted(10000) || !m_process.waitForReadyRead(20000))
            throw std::runtime_error("the TDS server did not start");
        while (!m_process.canReadLine() && m_process.waitForReadyRead(5000)) {
        }
        bool ok = false;
        m_port = QString::fromLatin1(m_process.readLine()).trimmed().toInt(&ok);
        if (!ok || m_port <= 0)
            throw std::runtime_error("the TDS server gave no port");
    }
    ~TdsServer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    TdsServer(const TdsServer&) = delete;
    TdsServer& operator=(const TdsServer&) = delete;

    int port() const { return m_port; }

    // The connection text a user would write for this server.
    QString connectionText(const QString& password = QStringLiteral("Ge#heim9")) const
    {
        return QStringLiteral("Provider=SQLOLEDB;Data Source=127.0.0.1,%1;Initial Catalog=Forst;"
                              "User ID=leser;Password=%2")
            .arg(m_port)
            .arg(password);
    }

    // What the server counted so far: "requests" (batches, RPCs and
    // transaction requests after the login), "logins", "attentions",
    // "calls" per procedure name.
    QJsonObject stats() const
    {
        QFile file(statsPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    int requests() const { return stats().value(QStringLiteral("requests")).toInt(); }

private:
    QString statsPath() const { return m_dir.filePath(QStringLiteral("stats.json")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace kl::test
