/*
 * Turns the batch program's arguments into checked BatchOptions without printing or ending the
 * program itself. A table of options feeds the Qt parser, and parseOptions then reads the values
 * back by name. Help and version come back as infoText in otherwise default options; a wrong
 * command line leaves as a thrown BatchExit that carries the message and the help text. Checks
 * that need a database or the configuration are not made here.
 */
#include "app/batch/BatchOptions.h"

#include "Version.h"
#include "outside/database/ConnectionText.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace kl {

namespace {

// The calendar is checked along with the format: 30.02.2024 is refused.
bool isDate(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid();
}

// The options in the order of the help text; "help" stands where Qt's own
// help option goes. No value name: a switch.
struct OptionSpec {
    const char* name;
    // Null for "help" alone, whose text Qt supplies; addOptions leaves that row before reading it.
    const char* description;
    const char* valueName;
};

constexpr OptionSpec kOptions[] = {
    {"connection", "Verbindungstext der Datenbank.", "TEXT"},
    {"ini", "Konfigurationsdatei (sonst brisvane.ini).", "FILE"},
    {"access-level", "Zugriffsstufe (Zahl).", "N"},
    {"rel-column", "Spalte der Beziehungstabelle.", "NAME"},
    {"list-type", "Listenart (sonst die erste).", "TEXT"},
    {"year", "Haushaltsjahr (sonst das laufende).", "TEXT"},
    {"from", "HAB-Datum von (ohne --to: bis 31.12.2050).", "DD.MM.YYYY"},
    {"to", "HAB-Datum bis (nur mit --from).", "DD.MM.YYYY"},
    {"print-lists", "Gefundene Listen ausgeben.", nullptr},
    {"list", "Liste (HAB), mehrfach möglich.", "NUMBER"},
    {"all", "Alle gefundenen Listen.", nullptr},
    {"reports", "kontrollliste,wo,na (Standard: alle).", "NAMES"},
    {"template", "Vorlage (.xlt/.xltx/.xlsx).", "FILE"},
    {"output", "Zu schreibende .xlsx-Datei.", "FILE"},
    {"statements",
     "exact: die einzelnen Abfragen; batched: gebündelt (Standard, sonst Abfragen= der "
     "Konfigurationsdatei).",
     "exact|batched"},
    {"statement-timeout",
     "Zeitlimit jeder Abfrage in Sekunden, 0: keines (sonst Abfragezeitlimit= der "
     "Konfigurationsdatei).",
     "SECONDS"},
    {"help", nullptr, nullptr},
    {"version", "Name und Version ausgeben.", nullptr},
    {"pdf", "Zu schreibende PDF-Datei (mit LibreOffice).", "FILE"},
};

// Fills the parser in table order, which is also the order of the help text. It must run before
// parse() and before helpText() is asked for.
void addOptions(QCommandLineParser& parser)
{
    for (const OptionSpec& spec : kOptions) {
        const QString name = QString::fromLatin1(spec.name);
        if (name == QStringLiteral("help")) {
            parser.addHelpOption();
            continue;
        }
        // An option with an empty value name takes no value, which is how a null valueName becomes
        // a switch.
        parser.addOption(
            QCommandLineOption(name, QString::fromUtf8(spec.description),
                               spec.valueName ? QString::fromLatin1(spec.valueName) : QString()));
    }
}

} // namespace

// The order of the checks decides which answer wins: an unknown option is refused even beside
// --help, while --help is answered before any date, number or report name is looked at.
BatchOptions parseOptions(QCommandLineParser& parser, const QStringList& arguments)
{
    parser.setApplicationDescription(
        QStringLiteral("Erstellt die Berichte der Kontrollliste ohne Fenster."));
    addOptions(parser);
    const auto isSet = [&parser](const char* name) {
        return parser.isSet(QString::fromLatin1(name));
    };
    const auto value = [&parser](const char* name) {
        return parser.value(QString::fromLatin1(name));
    };

    // Builds the exception without throwing it, so that the throw stays visible at each place of
    // use.
    const auto usage = [&parser](const QString& message) {
        return BatchExit{kExitUsage, message + QStringLiteral("\n\n") + parser.helpText()};
    };
    // parse() reports failure to the caller, where process() would print and end the program on
    // its own.
    if (!parser.parse(arguments))
        throw usage(parser.errorText());
    if (isSet("help")) {
        BatchOptions answer;
        answer.infoText = parser.helpText().toLocal8Bit();
        return answer;
    }
    if (isSet("version")) {
        BatchOptions answer;
        answer.infoText =
            QByteArray("kontrollliste-batch (") + kProductName + ") " + kVersionText + '\n';
        return answer;
    }
    if (!parser.positionalArguments().isEmpty())
        // A stray connection text is shown masked, as everywhere else.
        throw usage(QStringLiteral("Unbekanntes Argument: ") +
                    maskConnectionText(parser.positionalArguments().first()));

    BatchOptions options;
    // The order is that of the window program's command line: connection, configuration file,
    // access level. The list has three entries without --rel-column and four with it, which keeps
    // an option left out apart from an empty one.
    options.fields = {value("connection").trimmed(), value("ini").trimmed(),
                      value("access-level").trimmed()};
    // An empty relation column is a choice of its own: no relation join.
    if (isSet("rel-column"))
        options.fields << value("rel-column").trimmed();
    // value() gives an empty text both for an option left out and for one given as empty; the flag
    // tells them apart.
    options.listTypeGiven = isSet("list-type");
    options.listType = value("list-type");
    options.yearGiven = isSet("year");
    options.year = value("year");
    options.fromDate = value("from");
    options.toDate = value("to");
    // An empty date passes and stands for no date.
    for (const QString& date : {options.fromDate, options.toDate}) {
        if (!date.isEmpty() && !isDate(date))
            throw usage(QStringLiteral("Ungültiges Datum: ") + date +
                        QStringLiteral(" (erwartet TT.MM.JJJJ)"));
    }
    // A from-date alone reaches to the end of 2050, as in the window; a
    // to-date alone would be ignored there without a word.
    if (isSet("to") && !isSet("from"))
        throw usage(QStringLiteral("--to nur zusammen mit --from angeben."));
    options.printLists = isSet("print-lists");
    options.all = isSet("all");
    // Repeated options are kept in the order given: --list 12 --list 15 yields 12, 15.
    options.lists = parser.values(QStringLiteral("list"));
    // An empty list number would make the run write nothing and still
    // succeed.
    for (const QString& number : options.lists) {
        if (number.isEmpty())
            throw usage(QStringLiteral("--list braucht eine Listennummer."));
    }
    options.templatePath = value("template");
    // Without the option the field stays unset, so that the configuration's choice can apply.
    if (isSet("statements")) {
        const QString source = value("statements").trimmed().toLower();
        if (source == QStringLiteral("exact"))
            options.statements = StatementSource::Exact;
        else if (source == QStringLiteral("batched"))
            options.statements = StatementSource::Batched;
        else
            throw usage(QStringLiteral("--statements erwartet exact oder batched: ") +
                        value("statements"));
    }
    if (isSet("statement-timeout")) {
        bool ok = false;
        // toInt also fails for an empty text, for "1.5" and for a number too large for int. "-1"
        // converts but is refused by the sign; 0 passes and means no limit.
        const int seconds = value("statement-timeout").trimmed().toInt(&ok);
        if (!ok || seconds < 0)
            throw usage(QStringLiteral("--statement-timeout erwartet eine Zahl von Sekunden "
                                       "(0: kein Zeitlimit): ") +
                        value("statement-timeout"));
        options.statementTimeout = seconds;
    }
    options.output = value("output");
    options.pdf = value("pdf");
    // Neither file may exist yet, so their folders are resolved, links and all.
    const auto resolved = [](const QString& path) {
        // With /out a link to /data, /out/a.xlsx and /data/a.xlsx both become /data/a.xlsx. A
        // folder that does not exist has no canonical path, so the cleaned absolute path is
        // compared instead.
        const QFileInfo info(path);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                : QDir(folder).filePath(info.fileName());
    };
    const auto samePath = [&resolved](const QString& a, const QString& b) {
        return resolved(a) == resolved(b);
    };
    if (!options.pdf.isEmpty() && !options.output.isEmpty() &&
        samePath(options.pdf, options.output))
        throw usage(QStringLiteral("--output und --pdf nennen dieselbe Datei."));

    const QString names =
        isSet("reports") ? value("reports") : QStringLiteral("kontrollliste,wo,na");
    // Blanks and letter case do not matter, and naming a report twice sets the same flag again. An
    // empty entry, as in "wo,,na" or from an empty --reports, is refused as unknown.
    for (const QString& raw : names.split(QLatin1Char(','))) {
        const QString name = raw.trimmed().toLower();
        if (name == QStringLiteral("kontrollliste"))
            options.reports.kontrollliste = true;
        else if (name == QStringLiteral("wo"))
            options.reports.nutzungsnachweisWO = true;
        else if (name == QStringLiteral("na"))
            options.reports.nutzungsnachweisNA = true;
        else
            throw usage(QStringLiteral("Unbekannter Bericht: ") + raw);
    }

    // Printing the lists writes no file, so it needs neither a choice of lists nor a target.
    if (!options.printLists) {
        // The two sides are equal in both wrong cases: --all with a --list gives true == true, and
        // neither of them gives false == false.
        if (options.all == !options.lists.isEmpty())
            throw usage(QStringLiteral("Genau eines von --list oder --all angeben."));
        if (options.output.isEmpty() && options.pdf.isEmpty())
            throw usage(QStringLiteral("--output oder --pdf fehlt."));
    }
    return options;
}

} // namespace kl
