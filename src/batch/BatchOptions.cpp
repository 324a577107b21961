/*
 * Turns the batch command line into checked BatchOptions or ends it with a BatchExit. parseOptions
 * registers the option table, parses the arguments and passes a ParsedOptions view to one reader
 * per group of options, each filling its part of the result. Wrong input leaves through refuse,
 * which throws, so code after a check can rely on it having passed. Help and version return early
 * with infoText set and skip the checks that follow. Rules that span several groups come last,
 * once lists and targets are known.
 */
#include "batch/BatchOptions.h"

#include "Version.h"
#include "database/ConnectionText.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace kl {

namespace {

bool isDate(const QString& text)
{
    // The text must fit the pattern and name a real day: 28.02.2023 passes, 30.02.2023 does not.
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid();
}

// The options in the order of the help text; "help" stands where Qt's own
// help option goes. No value name: a switch.
struct OptionSpec {
    const char* name;
    const char* description;
    const char* valueName;
};

// The readers below look options up by these names as plain strings, so a renamed entry must be
// renamed there too; Qt reports an undeclared option as not set.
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

void addOptions(QCommandLineParser& parser)
{
    for (const OptionSpec& spec : kOptions) {
        const QString name = QString::fromLatin1(spec.name);
        // This entry has no description of its own, so it must not reach the general case below.
        if (name == QStringLiteral("help")) {
            parser.addHelpOption();
            continue;
        }
        // The descriptions hold umlauts and are read as UTF-8; names and value names are plain
        // ASCII.
        parser.addOption(
            QCommandLineOption(name, QString::fromUtf8(spec.description),
                               spec.valueName ? QString::fromLatin1(spec.valueName) : QString()));
    }
}

// The parsed command line, and the refusal of a wrong one: its message and
// the help text, exit code 2.
class ParsedOptions {
public:
    // Only a reference is kept: the parser must outlive this object, and a parse done after
    // construction is still seen.
    explicit ParsedOptions(const QCommandLineParser& parser) : m_parser(parser) {}
    bool isSet(const char* name) const { return m_parser.isSet(QString::fromLatin1(name)); }
    QString value(const char* name) const { return m_parser.value(QString::fromLatin1(name)); }
    QStringList values(const char* name) const
    {
        return m_parser.values(QString::fromLatin1(name));
    }
    [[noreturn]] void refuse(const QString& message) const
    {
        throw BatchExit{kExitUsage, message + QStringLiteral("\n\n") + m_parser.helpText()};
    }

private:
    const QCommandLineParser& m_parser;
};

// List type, year, dates and lists: which lists the run takes.
void readListChoice(const ParsedOptions& parsed, BatchOptions& options)
{
    // The given flags tell an option left out from one given with an empty value, as both leave
    // the same empty text.
    options.listTypeGiven = parsed.isSet("list-type");
    options.listType = parsed.value("list-type");
    options.yearGiven = parsed.isSet("year");
    options.year = parsed.value("year");
    options.fromDate = parsed.value("from");
    options.toDate = parsed.value("to");
    // An empty date counts as not given and passes.
    for (const QString& date : {options.fromDate, options.toDate}) {
        if (!date.isEmpty() && !isDate(date))
            parsed.refuse(QStringLiteral("Ungültiges Datum: ") + date +
                          QStringLiteral(" (erwartet TT.MM.JJJJ)"));
    }
    // A from-date alone reaches to the end of 2050, as in the window; a
    // to-date alone would be ignored there without a word.
    if (parsed.isSet("to") && !parsed.isSet("from"))
        parsed.refuse(QStringLiteral("--to nur zusammen mit --from angeben."));
    options.printLists = parsed.isSet("print-lists");
    options.all = parsed.isSet("all");
    options.lists = parsed.values("list");
    // An empty list number would make the run write nothing and still
    // succeed.
    for (const QString& number : options.lists) {
        if (number.isEmpty())
            parsed.refuse(QStringLiteral("--list braucht eine Listennummer."));
    }
}

// How the reports read the database.
void readStatementChoice(const ParsedOptions& parsed, BatchOptions& options)
{
    // Left out, the optional stays empty, which hands the choice to the configuration.
    if (!parsed.isSet("statements"))
        return;
    // Case and outer blanks do not matter, so "Exact " is accepted; the refusal quotes the text as
    // typed.
    const QString source = parsed.value("statements").trimmed().toLower();
    if (source == QStringLiteral("exact"))
        options.statements = StatementSource::Exact;
    else if (source == QStringLiteral("batched"))
        options.statements = StatementSource::Batched;
    else
        parsed.refuse(QStringLiteral("--statements erwartet exact oder batched: ") +
                      parsed.value("statements"));
}

// The time limit of every statement; none given: the configuration's.
void readStatementTimeout(const ParsedOptions& parsed, BatchOptions& options)
{
    if (!parsed.isSet("statement-timeout"))
        return;
    bool ok = false;
    // toInt clears ok for an empty text, "1.5" or a number beyond int, and -1 fails the second
    // test. 0 passes and means no limit, which differs from an empty optional.
    const int seconds = parsed.value("statement-timeout").trimmed().toInt(&ok);
    if (!ok || seconds < 0)
        parsed.refuse(QStringLiteral("--statement-timeout erwartet eine Zahl von Sekunden "
                                     "(0: kein Zeitlimit): ") +
                      parsed.value("statement-timeout"));
    options.statementTimeout = seconds;
}

// The .xlsx and the PDF file, which must be two files.
void readTargets(const ParsedOptions& parsed, BatchOptions& options)
{
    options.output = parsed.value("output");
    options.pdf = parsed.value("pdf");
    // Neither file may exist yet, so their folders are resolved, links and all.
    const auto resolved = [](const QString& path) {
        const QFileInfo info(path);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath())
                                : QDir(folder).filePath(info.fileName());
    };
    // Compared only when both are given, since either target may be left out.
    if (!options.pdf.isEmpty() && !options.output.isEmpty() &&
        resolved(options.pdf) == resolved(options.output))
        parsed.refuse(QStringLiteral("--output und --pdf nennen dieselbe Datei."));
}

void readReports(const ParsedOptions& parsed, BatchOptions& options)
{
    const QString names =
        parsed.isSet("reports") ? parsed.value("reports") : QStringLiteral("kontrollliste,wo,na");
    // The flags are only ever switched on, so order and repeats do not matter: "WO, na,wo" sets
    // two of them. An empty part, as after the comma in "wo,", is refused as unknown.
    for (const QString& raw : names.split(QLatin1Char(','))) {
        const QString name = raw.trimmed().toLower();
        if (name == QStringLiteral("kontrollliste"))
            options.reports.kontrollliste = true;
        else if (name == QStringLiteral("wo"))
            options.reports.nutzungsnachweisWO = true;
        else if (name == QStringLiteral("na"))
            options.reports.nutzungsnachweisNA = true;
        else
            parsed.refuse(QStringLiteral("Unbekannter Bericht: ") + raw);
    }
}

} // namespace

BatchOptions parseOptions(QCommandLineParser& parser, const QStringList& arguments)
{
    parser.setApplicationDescription(
        QStringLiteral("Erstellt die Berichte der Kontrollliste ohne Fenster."));
    // The options must be declared before parse, which rejects names it does not know.
    addOptions(parser);
    const ParsedOptions parsed(parser);
    // parse returns false where process would end the program itself, so the caller gets a
    // BatchExit with the exit code for wrong usage.
    if (!parser.parse(arguments))
        parsed.refuse(parser.errorText());
    if (parsed.isSet("help")) {
        BatchOptions answer;
        answer.infoText = parser.helpText().toLocal8Bit();
        return answer;
    }
    if (parsed.isSet("version")) {
        BatchOptions answer;
        answer.infoText =
            QByteArray("kontrollliste-batch (") + kProductName + ") " + kVersionText + '\n';
        return answer;
    }
    if (!parser.positionalArguments().isEmpty())
        // A stray connection text is shown masked, as everywhere else.
        parsed.refuse(QStringLiteral("Unbekanntes Argument: ") +
                      maskConnectionText(parser.positionalArguments().first()));

    BatchOptions options;
    // The position in fields carries the meaning: connection, ini file, access level, then the
    // relation column. Three entries mean that --rel-column was left out; a fourth, empty one
    // means it was given as empty.
    options.fields = {parsed.value("connection").trimmed(), parsed.value("ini").trimmed(),
                      parsed.value("access-level").trimmed()};
    // An empty relation column is a choice of its own: no relation join.
    if (parsed.isSet("rel-column"))
        options.fields << parsed.value("rel-column").trimmed();
    readListChoice(parsed, options);
    options.templatePath = parsed.value("template");
    readStatementChoice(parsed, options);
    readStatementTimeout(parsed, options);
    readTargets(parsed, options);
    readReports(parsed, options);
    // Printing the lists needs neither a choice of lists nor a target, so both checks are skipped.
    if (!options.printLists) {
        // The two sides are equal when both or neither are given: --all with --list compares true
        // with true, neither compares false with false, and both cases are refused. Only one of
        // them gives unequal sides and passes.
        if (options.all == !options.lists.isEmpty())
            parsed.refuse(QStringLiteral("Genau eines von --list oder --all angeben."));
        if (options.output.isEmpty() && options.pdf.isEmpty())
            parsed.refuse(QStringLiteral("--output oder --pdf fehlt."));
    }
    return options;
}

} // namespace kl
