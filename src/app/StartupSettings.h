#pragma once

#include "common/MessageError.h"
#include "database/Database.h"
#include "reports/StatementSource.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kl {

class MessageSink;

// A start that must be refused (an access level that is no number, a
// relation column that is no plain identifier): message() says why, in
// German, naming the bad value.
class StartupError : public MessageError {
public:
    using MessageError::MessageError;
};

// The command line's fields: the arguments joined by single blanks, split at
// every "|", each trimmed of blanks. An empty command line has no fields.
QStringList commandLineFields(const QStringList& arguments);

// The settings the start-up takes from the command line and, when field 1 is
// empty, from the configuration file.
struct StartupSettings {
    QString connectionText;
    QString iniPath;                                      // strIniPath
    qint32 accessLevel = 0;                               // lngAccessLevel
    QString relationColumn = QStringLiteral("Reltable1"); // strRelTable
    QString databaseName;                                 // strDatabaseName
    StatementSource statements = StatementSource::Batched;
    int statementTimeoutSeconds = Database::kDefaultStatementTimeoutSeconds; // Abfragezeitlimit
};

// Start-up steps 2, 4 and 5 from the fields (only the first four count).
// Without field 2 the configuration file is looked for (configurationPlaces)
// and iniPath names the one found, so that later reads take the same
// file. std::nullopt when the file is needed and none is found, or the
// reader could not open it ("Error"), or the file leaves SQLSERVER or
// DATABASENAME empty: a message naming the file (and the key, and every
// place searched) went to messages, and the start-up stops. Throws StartupError for a bad
// access level or relation column.
std::optional<StartupSettings> resolveStartupSettings(const QStringList& fields,
                                                      MessageSink& messages);

// Where "brisvane.ini" is looked for when the command line names no file, in
// this order: beside the program; $XDG_CONFIG_HOME/tremsil-kontrollliste
// (~/.config/... when unset); each folder of $XDG_CONFIG_DIRS (/etc/xdg when
// unset); last the package's defaults, ../share/tremsil-kontrollliste from
// the program's folder. Relative folders in the variables are passed over, as the XDG base
// directory rules ask; a variable left without a folder counts as unset.
QStringList configurationPlaces();

// The first place that holds a file; empty when none does.
QString findConfigurationFile(const QStringList& places);

// GetIniValue on the file that resolveStartupSettings chose, its message
// naming that file, or for an empty path every place searched.
std::optional<QString> readConfigurationValue(const QString& key, const QString& iniPath,
                                              MessageSink& messages);

// The value of the configuration key "Abfragen": "einzeln" chooses the exact
// statements; "gebündelt" (or "gebuendelt"), an empty value or no key the
// batched ones, letter case aside. Any other value is taken as a typing
// slip: a warning naming it goes to messages and the batched statements,
// the default, are used.
StatementSource parseStatementSource(const QString& value, MessageSink& messages);

// The value of the configuration key "Abfragezeitlimit": the time limit of
// every statement in whole seconds, 0 for none; empty or no key: the
// default. Anything else is taken as a typing slip: a warning naming it goes
// to messages and the default is used.
int parseStatementTimeout(const QString& value, MessageSink& messages);

// An access level text as a 32-bit signed decimal; empty is 0. Throws
// StartupError naming the text for anything else.
qint32 parseAccessLevel(const QString& text);

} // namespace kl
