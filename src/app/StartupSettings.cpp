/*
 * Turns the command line and the configuration file into the settings for a start. The arguments
 * give up to four fields: connection text, configuration file, access level and relation column.
 * Without a connection text, one is built from the server and database keys of the file; without a
 * file field, a list of places is searched and the first hit is used. The statement choice and the
 * time limit are read last, in either case, because they need the file to be settled. Messages
 * about the file pass through a wrapper that adds its path or the places searched.
 */
#include "app/StartupSettings.h"

#include "app/IniFile.h"
#include "app/MessageSink.h"
#include "common/SpaceTrim.h"
#include "database/SqlDialect.h"
#include "templates/TemplateLister.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kl {

namespace {

const QString kNotOpened = QStringLiteral("Brisvane.ini konnte nicht geöffnet werden!");
const QString kConfigFolder = QStringLiteral("tremsil-kontrollliste");

// The reader's messages with what they are about, so that a user of an
// installed program sees which of the possible files was meant.
class ExplainedMessages : public MessageSink {
public:
    // The inner sink is held by reference and must outlive this object; the users here create one
    // for a single reading or parsing.
    ExplainedMessages(MessageSink& inner, const QString& detail) : m_inner(inner), m_detail(detail)
    {
    }
    void showMessage(const QString& text, Icon icon) override
    {
        m_inner.showMessage(text + m_detail, icon);
    }

private:
    MessageSink& m_inner;
    QString m_detail;
};

// The file, or for an empty path every place that was searched.
QString fileDetail(const QString& iniPath)
{
    // The places are worked out again from the environment, in the same order as the search.
    if (iniPath.isEmpty())
        return QStringLiteral("\nGesucht in:\n") + configurationPlaces().join(QLatin1Char('\n'));
    return QStringLiteral("\nDatei: ") + iniPath;
}

QString configPlace(const QString& folder)
{
    // For example, "/etc/xdg" gives "/etc/xdg/tremsil-kontrollliste/brisvane.ini".
    return QDir(folder).filePath(kConfigFolder + QStringLiteral("/brisvane.ini"));
}

// The server and the database have no default: a first start on a fresh
// install says which file lacks which key, and where the site's own file
// goes, rather than leave the driver to fail on an empty server name.
QString emptyKeyMessage(const QString& key, const QString& iniPath, bool searched)
{
    const QString defaults = installedDataPath(QStringLiteral("brisvane.ini"));
    QString text =
        QStringLiteral("In der Konfigurationsdatei %1 ist %2 leer: ohne den Namen des SQL "
                       "Servers und der Datenbank kann das Programm keine Verbindung aufbauen.\n")
            .arg(iniPath, key);
    // The paths are compared as absolute text, without resolving links. A match means that only
    // the package's defaults were found, and the advice is then to create a file of one's own
    // rather than to edit this one.
    if (QFileInfo(iniPath).absoluteFilePath() == QFileInfo(defaults).absoluteFilePath())
        text += QStringLiteral("Diese Datei enthält nur die Voreinstellungen des Pakets. Bitte "
                               "DATABASENAME und SQLSERVER in eine eigene Datei eintragen, für "
                               "alle Benutzer in %1 (ein Beispiel liegt in "
                               "/usr/share/doc/tremsil-kontrollliste/examples/).")
                    .arg(configPlace(QStringLiteral("/etc/xdg")));
    else
        text += QStringLiteral("Bitte %1 in dieser Datei eintragen.").arg(key);
    // Left out when the command line named the file, since no other place was looked at then.
    if (searched)
        text += QStringLiteral("\nGesucht in:\n") + configurationPlaces().join(QLatin1Char('\n'));
    return text;
}

QString connectionTextFor(const QString& databaseName, const QString& server)
{
    // Integrated security means that the text carries no user name or password. Database "kl" on
    // server "db1" ends it with "Initial Catalog=kl;Data Source=db1".
    return QStringLiteral("Provider=SQLOLEDB.1;Integrated Security=SSPI;"
                          "Persist Security Info=False;Initial Catalog=") +
           databaseName + QStringLiteral(";Data Source=") + server;
}

// The relation column is pasted into the list query as a column name, so
// only a plain identifier is let through; empty switches the join off.
QString checkedRelationColumn(const QString& name)
{
    if (name.isEmpty() || isPlainIdentifier(name))
        return name;
    throw StartupError(
        QStringLiteral("Der Spaltenname \"%1\" für die Beziehungstabelle ist ungültig: erlaubt "
                       "sind nur Buchstaben, Ziffern und Unterstriche. Das Programm wird beendet.")
            .arg(name));
}

} // namespace

// The shell may have split the text at its spaces, so the arguments are joined again before the
// bars are looked for: "a" and "b|c" become the fields "a b" and "c".
QStringList commandLineFields(const QStringList& arguments)
{
    const QString text = arguments.join(QLatin1Char(' '));
    // Without this, splitting the empty text would give one empty field instead of none.
    if (text.isEmpty())
        return {};
    // Empty parts are kept because the position gives a field its meaning: "||3" sets only the
    // access level, the third field.
    QStringList fields = text.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    for (QString& field : fields)
        field = trimSpaces(field);
    return fields;
}

// The order is the priority: the program's folder, the user's folder, the system folders, the
// package's defaults.
QStringList configurationPlaces()
{
    QStringList places{defaultIniPath()};
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable reads as empty, which is not absolute either, so unset and relative values
    // both fall back to HOME. If that is not absolute, the user's place drops out.
    if (!QDir::isAbsolutePath(home)) {
        const QString userHome = qEnvironmentVariable("HOME");
        home = QDir::isAbsolutePath(userHome) ? userHome + QStringLiteral("/.config") : QString();
    }
    if (!home.isEmpty())
        places << configPlace(home);
    QStringList dirs;
    for (const QString& dir :
         qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(dir))
            dirs << dir;
    }
    // Also reached when the variable is set but holds only relative entries.
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs)
        places << configPlace(dir);
    // Last, so that a file of the user or the site wins over the defaults.
    places << installedDataPath(QStringLiteral("brisvane.ini"));
    // Keeps the first occurrence of each place, so the priority does not change.
    places.removeDuplicates();
    return places;
}

// The first hit is used alone; files from several places are not merged. The empty text means that
// none was found.
QString findConfigurationFile(const QStringList& places)
{
    for (const QString& place : places) {
        const QFileInfo info(place);
        // Only folders and missing entries are passed over. A special file is still chosen, so
        // that reading it reports an error instead of a later place quietly taking over.
        if (info.exists() && !info.isDir())
            return place;
    }
    return QString();
}

std::optional<QString> readConfigurationValue(const QString& key, const QString& iniPath,
                                              MessageSink& messages)
{
    ExplainedMessages explained(messages, fileDetail(iniPath));
    return GetIniValue(key, iniPath, explained);
}

qint32 parseAccessLevel(const QString& text)
{
    // An empty level, from the command line or the file, counts as 0.
    if (text.isEmpty())
        return 0;
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    // The pattern lets through one optional sign and digits, and toInt() then checks the range.
    // "+5" gives 5; "1.5" fails the pattern and 2147483648 the range, and both leave ok false.
    const qint32 value = decimal.match(text).hasMatch() ? text.toInt(&ok, 10) : 0;
    if (!ok)
        throw StartupError(QStringLiteral("Die Zugriffsstufe \"%1\" ist keine ganze Zahl von "
                                          "-2147483648 bis 2147483647. Das Programm wird beendet.")
                               .arg(text));
    return value;
}

// Fields that are missing keep the defaults of StartupSettings, and those after the fourth are
// ignored. A bad access level or column name throws before any file is looked for.
static std::optional<StartupSettings> settingsFromFields(const QStringList& fields,
                                                         MessageSink& messages)
{
    StartupSettings settings;
    // Noted now, because the search below fills iniPath and would hide that the user named no
    // file.
    const bool searched = fields.size() < 2 || fields.at(1).isEmpty();
    if (fields.size() > 0)
        settings.connectionText = fields.at(0);
    if (fields.size() > 1)
        settings.iniPath = fields.at(1);
    if (fields.size() > 2)
        settings.accessLevel = parseAccessLevel(fields.at(2));
    if (fields.size() > 3)
        settings.relationColumn = checkedRelationColumn(fields.at(3));

    if (settings.iniPath.isEmpty()) {
        const QStringList places = configurationPlaces();
        settings.iniPath = findConfigurationFile(places);
        // With a connection text the file is only wanted for the template
        // folder, and its readers decide what its absence means.
        if (settings.iniPath.isEmpty() && settings.connectionText.isEmpty()) {
            messages.showMessage(kNotOpened + fileDetail(QString()));
            return std::nullopt;
        }
    }
    // A given connection text is used as it is: the keys for database, server and level are not
    // read, and databaseName is not filled in.
    if (!settings.connectionText.isEmpty())
        return settings;

    const std::optional<QString> databaseName =
        readConfigurationValue(QStringLiteral("DATABASENAME"), settings.iniPath, messages);
    if (!databaseName)
        return std::nullopt;
    settings.databaseName = *databaseName;
    const std::optional<QString> server =
        readConfigurationValue(QStringLiteral("SQLSERVER"), settings.iniPath, messages);
    if (!server)
        return std::nullopt;
    // The server is checked first, so when both values are empty the message names only SQLSERVER.
    for (const auto& [key, value] : {std::pair{QStringLiteral("SQLSERVER"), *server},
                                     std::pair{QStringLiteral("DATABASENAME"), *databaseName}}) {
        if (value.isEmpty()) {
            messages.showMessage(emptyKeyMessage(key, settings.iniPath, searched));
            return std::nullopt;
        }
    }
    settings.connectionText = connectionTextFor(settings.databaseName, *server);
    // On this path the level of the file replaces the one from the third field.
    const std::optional<QString> level =
        readConfigurationValue(QStringLiteral("ACCESSLEVEL"), settings.iniPath, messages);
    if (!level)
        return std::nullopt;
    try {
        settings.accessLevel = parseAccessLevel(*level);
    } catch (const StartupError& error) {
        // The file is added so that the user looks for the bad value there and not on the command
        // line.
        throw StartupError(error.message() + fileDetail(settings.iniPath));
    }
    return settings;
}

StatementSource parseStatementSource(const QString& value, MessageSink& messages)
{
    // Upper and lower case do not matter: "Einzeln" also selects the exact statements. An empty
    // value means batched without a warning, and an unknown word means batched with one.
    const QString word = value.toLower();
    if (word == QStringLiteral("einzeln"))
        return StatementSource::Exact;
    if (!word.isEmpty() && word != QStringLiteral("gebündelt") &&
        word != QStringLiteral("gebuendelt"))
        messages.showMessage(QStringLiteral("Der Wert \"%1\" für Abfragen in der "
                                            "Konfigurationsdatei ist unbekannt (erlaubt: einzeln, "
                                            "gebündelt); es gelten die gebündelten Abfragen.")
                                 .arg(value),
                             MessageSink::Icon::Warning);
    return StatementSource::Batched;
}

int parseStatementTimeout(const QString& value, MessageSink& messages)
{
    if (value.isEmpty())
        return Database::kDefaultStatementTimeoutSeconds;
    bool ok = false;
    const int seconds = value.toInt(&ok);
    // Zero is accepted. Text such as "abc" or "10 s" and negative numbers get the warning and the
    // default instead of ending the start.
    if (ok && seconds >= 0)
        return seconds;
    messages.showMessage(QStringLiteral("Der Wert \"%1\" für Abfragezeitlimit in der "
                                        "Konfigurationsdatei ist keine Zahl von Sekunden; es "
                                        "gilt das Zeitlimit von %2 s.")
                             .arg(value)
                             .arg(Database::kDefaultStatementTimeoutSeconds),
                         MessageSink::Icon::Warning);
    return Database::kDefaultStatementTimeoutSeconds;
}

namespace {

// Where other readers report a file that cannot be opened; the choice of the
// statements then keeps its default.
class QuietMessages : public MessageSink {
public:
    void showMessage(const QString&, Icon) override {}
};

// Read also when the connection text came from the command line, but only
// from a file that is there: the program runs without one then.
StatementSource configuredStatementSource(const QString& iniPath, MessageSink& messages)
{
    // isFile() is false for a folder or a missing file, so these give the default without a
    // message.
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isFile())
        return StatementSource::Batched;
    QuietMessages quiet;
    const std::optional<QString> value = GetIniValue(QStringLiteral("Abfragen"), iniPath, quiet);
    if (!value)
        return StatementSource::Batched;
    // Only the reading is quiet; an unknown value is still reported, together with the file it
    // stands in.
    ExplainedMessages aboutTheFile(messages, fileDetail(iniPath));
    return parseStatementSource(*value, aboutTheFile);
}

// Read like "Abfragen", also with a connection from the command line.
int configuredStatementTimeout(const QString& iniPath, MessageSink& messages)
{
    if (iniPath.isEmpty() || !QFileInfo(iniPath).isFile())
        return Database::kDefaultStatementTimeoutSeconds;
    QuietMessages quiet;
    const std::optional<QString> value =
        GetIniValue(QStringLiteral("Abfragezeitlimit"), iniPath, quiet);
    if (!value)
        return Database::kDefaultStatementTimeoutSeconds;
    // As with the statements, a warning about the value names the file.
    ExplainedMessages aboutTheFile(messages, fileDetail(iniPath));
    return parseStatementTimeout(*value, aboutTheFile);
}

} // namespace

std::optional<StartupSettings> resolveStartupSettings(const QStringList& fields,
                                                      MessageSink& messages)
{
    std::optional<StartupSettings> settings = settingsFromFields(fields, messages);
    if (settings) {
        // Both readings come after the file is settled. An empty iniPath, possible with a
        // connection text, gives both defaults.
        settings->statements = configuredStatementSource(settings->iniPath, messages);
        settings->statementTimeoutSeconds = configuredStatementTimeout(settings->iniPath, messages);
    }
    return settings;
}

} // namespace kl
