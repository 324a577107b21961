/*
 * Checks that silenceDriverWarnings drops the QODBC warnings but lets another warning and an info
 * line that mentions QODBC through.
 */
#include "app/DriverWarnings.h"

#include <QStringList>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

QStringList g_seen;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_seen << message;
}

TEST(DriverWarnings, OnlyTheOdbcDriversOwnLinesAreDropped)
{
    const QtMessageHandler before = qInstallMessageHandler(capture);
    // Has to follow the installation of capture, which is where the lines let through are expected
    // to arrive.
    kl::silenceDriverWarnings();
    qWarning("QODBCResult::exec: Unable to execute statement: \"[FreeTDS]Unexpected EOF\"");
    qWarning("QODBCDriver::rollbackTransaction: Unable to rollback transaction");
    qWarning("Die Vorlage fehlt.");
    qInfo("QODBC im Text einer Info");
    qInstallMessageHandler(before);
    EXPECT_EQ(g_seen, (QStringList{"Die Vorlage fehlt.", "QODBC im Text einer Info"}));
}

} // namespace
