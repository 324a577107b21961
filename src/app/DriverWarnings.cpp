/*
 * Puts a filter in front of Qt's message handler that drops warnings starting with "QODBC" and
 * passes the rest to the handler before it.
 */
#include "app/DriverWarnings.h"

#include <QString>
#include <QtGlobal>

namespace kl {

namespace {

QtMessageHandler previousHandler = nullptr;

void filteredHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QODBC")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void silenceDriverWarnings()
{
    // Runs once per process: a second installation would make filteredHandler its own
    // previousHandler, and it would call itself without end.
    static const bool installed [[maybe_unused]] = [] {
        previousHandler = qInstallMessageHandler(filteredHandler);
        return true;
    }();
}

} // namespace kl
