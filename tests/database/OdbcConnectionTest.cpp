#include "database/Database.h"
#include "database/DatabaseError.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace kl {
namespace {

// A loopback port that nothing listens on: bound once, then released.
quint16 closedPort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

void expectClearMaskedFailure(const QString& text, int timeoutSeconds, int appliedSeconds)
{
    // That the call returns at all shows that it gave up; the test's own
    // time limit catches a hang.
    try {
        Database::open(text, timeoutSeconds);
        ADD_FAILURE() << "the connection opened";
    } catch (const DatabaseError& e) {
        const QString message = e.message();
        EXPECT_TRUE(message.contains(QStringLiteral("Datenbankserver"))) << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("Zeitlimit %1 s").arg(appliedSeconds)))
            << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("127.0.0.1"))) << e.what();
        EXPECT_TRUE(message.contains(QStringLiteral("***"))) << e.what();
        EXPECT_FALSE(message.contains(QStringLiteral("Ge#heim9"))) << e.what();
        EXPECT_FALSE(e.description().isEmpty());
    }
}

TEST(OdbcConnection, ClosedPortFailsWithAClearMaskedMessage)
{
    const quint16 port = closedPort();
    ASSERT_NE(port, 0);
    // The text's own timeout takes precedence.
    expectClearMaskedFailure(QStringLiteral("Provider=SQLOLEDB;Data Source=127.0.0.1,%1;"
                                            "Initial Catalog=Forst;User ID=leser;Password=Ge#heim9;"
                                            "Connect Timeout=3")
                                 .arg(port),
                             15, 3);
}

TEST(OdbcConnection, SilentServerGivesUpAfterTheLoginTimeout)
{
    // Accepts connections (the kernel does, in the backlog) but never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    expectClearMaskedFailure(QStringLiteral("Provider=SQLOLEDB;Data Source=127.0.0.1,%1;"
                                            "Initial Catalog=Forst;User ID=leser;Password=Ge#heim9")
                                 .arg(silent.serverPort()),
                             2, 2);
}

} // namespace
} // namespace kl
