#pragma once

#include "reports/StatementSource.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace kl {

class MessageSink;

// A start that must be refused (an access level that is no number, a
// relation column that is no plain identifier): message() says why, in
// German, naming the bad value.
class StartupError : public std::runtime_error {
public:
    explicit StartupError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The command line's fields: the arguments joined by single blanks, split at
// every "|", each trimmed of blanks. An empty command line has no fields.
QStringList commandLineFields(const QStringList& arguments);

// The settings the start-up takes from the command line and, when field 1 is
// empty, from the configuration file.
struct StartupSettings {
    QString connectionText;
    QString strIniPath;
    qint32 lngAccessLevel = 0;
    QString strRelTable = QStringLiteral("Reltable1");
    QString strDatabaseName;
    StatementSource statements = StatementSource::Batched;
};

// Start-up steps 2, 4 and 5 from the fields (only the first four count).
// std::nullopt when the configuration reader answered "Error" (it has shown
// its message; the start-up stops). Throws StartupError for a bad access
// level or relation column.
std::optional<StartupSettings> resolveStartupSettings(const QStringList& fields,
                                                      MessageSink& messages);

// The value of the configuration key "Abfragen": "einzeln" chooses the exact
// statements; "gebündelt" (or "gebuendelt"), an empty value or no key the
// batched ones, letter case aside. Any other value is taken as a typing
// slip: a warning naming it goes to messages and the batched statements,
// the default, are used.
StatementSource parseStatementSource(const QString& value, MessageSink& messages);

// An access level text as a 32-bit signed decimal; empty is 0. Throws
// StartupError naming the text for anything else.
qint32 parseAccessLevel(const QString& text);

} // namespace kl
