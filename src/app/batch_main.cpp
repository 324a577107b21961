// kontrollliste-batch: the report run without a window, for scripts and
// scheduled jobs.

#include "Version.h"
#include "app/MessageSink.h"
#include "app/PrintableText.h"
#include "app/ReportService.h"
#include "app/SignalCleanup.h"
#include "app/StartupSettings.h"
#include "outside/database/ConnectionText.h"
#include "outside/database/Database.h"
#include "outside/database/DatabaseError.h"
#include "outside/workbook/WorkbookError.h"
#include "reports/ReportRun.h"
#include "reports/TemplateLister.h"
#include "selection/BudgetYear.h"
#include "selection/ListQuery.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

using namespace kl;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A failure that ends the command: message for standard error, exit code.
struct BatchExit {
    int code;
    QString message;
};

void printError(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

class StderrMessages : public MessageSink {
public:
    void showMessage(const QString& text, Icon) override { printError(text); }
};

// "Erstelle <list>" per list: one line each, or a bar on a terminal.
class Progress {
public:
    explicit Progress(int lists) : m_lists(lists), m_terminal(::isatty(STDERR_FILENO) == 1) {}
    ~Progress()
    {
        if (m_terminal && m_done > 0)
            std::fputc('\n', stderr);
    }
    void status(const QString& text)
    {
        if (!text.startsWith(QStringLiteral("Erstelle ")))
            return;
        ++m_done;
        if (!m_terminal) {
            printError(text);
            return;
        }
        constexpr int kWidth = 30;
        const int filled = m_lists > 0 ? std::min(kWidth, m_done * kWidth / m_lists) : kWidth;
        const QString bar = QString(filled, QLatin1Char('#')) + QString(kWidth - filled, '.');
        std::fprintf(stderr, "\r[%s] %d/%d %s\x1b[K", bar.toLatin1().constData(), m_done, m_lists,
                     text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    void warning(const QString& text)
    {
        if (m_terminal && m_done > 0)
            std::fputs("\r\x1b[K", stderr);
        printError(text);
    }

private:
    int m_lists;
    bool m_terminal;
    int m_done = 0;
};

struct Options {
    QStringList fields;
    QString listType;
    bool listTypeGiven = false;
    QString year;
    bool yearGiven = false;
    QString fromDate;
    QString toDate;
    bool printLists = false;
    bool all = false;
    QStringList lists;
    ReportSelection reports;
    QString templatePath;
    QString output;
    std::optional<StatementSource> statements; // else the configuration's
    QString pdf;
};

bool isDate(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("dd.MM.yyyy")).isValid();
}

// The options in the order of the help text; "help" stands where Qt's own
// help option goes. No value name: a switch.
struct OptionSpec {
    const char* name;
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
    {"from", "HAB-Datum von.", "DD.MM.YYYY"},
    {"to", "HAB-Datum bis.", "DD.MM.YYYY"},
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
    {"help", nullptr, nullptr},
    {"version", "Name und Version ausgeben.", nullptr},
    {"pdf", "Zu schreibende PDF-Datei (mit LibreOffice).", "FILE"},
};

void addOptions(QCommandLineParser& parser)
{
    for (const OptionSpec& spec : kOptions) {
        const QString name = QString::fromLatin1(spec.name);
        if (name == QStringLiteral("help")) {
            parser.addHelpOption();
            continue;
        }
        parser.addOption(
            QCommandLineOption(name, QString::fromUtf8(spec.description),
                               spec.valueName ? QString::fromLatin1(spec.valueName) : QString()));
    }
}

Options parseOptions(QCommandLineParser& parser, const QStringList& arguments)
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

    const auto usage = [&parser](const QString& message) {
        return BatchExit{kExitUsage, message + QStringLiteral("\n\n") + parser.helpText()};
    };
    if (!parser.parse(arguments))
        throw usage(parser.errorText());
    if (isSet("help")) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        throw BatchExit{0, QString()};
    }
    if (isSet("version")) {
        std::printf("kontrollliste-batch (%s) %s\n", kProductName, kVersionText);
        throw BatchExit{0, QString()};
    }
    if (!parser.positionalArguments().isEmpty())
        // A stray connection text is shown masked, as everywhere else.
        throw usage(QStringLiteral("Unbekanntes Argument: ") +
                    maskConnectionText(parser.positionalArguments().first()));

    Options options;
    options.fields = {value("connection").trimmed(), value("ini").trimmed(),
                      value("access-level").trimmed()};
    // An empty relation column is a choice of its own: no relation join.
    if (isSet("rel-column"))
        options.fields << value("rel-column").trimmed();
    options.listTypeGiven = isSet("list-type");
    options.listType = value("list-type");
    options.yearGiven = isSet("year");
    options.year = value("year");
    options.fromDate = value("from");
    options.toDate = value("to");
    for (const QString& date : {options.fromDate, options.toDate}) {
        if (!date.isEmpty() && !isDate(date))
            throw usage(QStringLiteral("Ungültiges Datum: ") + date +
                        QStringLiteral(" (erwartet TT.MM.JJJJ)"));
    }
    if (isSet("from") != isSet("to"))
        throw usage(QStringLiteral("--from und --to nur zusammen angeben."));
    options.printLists = isSet("print-lists");
    options.all = isSet("all");
    options.lists = parser.values(QStringLiteral("list"));
    // An empty list number would make the run write nothing and still
    // succeed.
    for (const QString& number : options.lists) {
        if (number.isEmpty())
            throw usage(QStringLiteral("--list braucht eine Listennummer."));
    }
    options.templatePath = value("template");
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
    options.output = value("output");
    options.pdf = value("pdf");
    const auto samePath = [](const QString& a, const QString& b) {
        return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
               QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    };
    if (!options.pdf.isEmpty() && !options.output.isEmpty() &&
        samePath(options.pdf, options.output))
        throw usage(QStringLiteral("--output und --pdf nennen dieselbe Datei."));

    const QString names =
        isSet("reports") ? value("reports") : QStringLiteral("kontrollliste,wo,na");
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

    if (!options.printLists) {
        if (options.all == !options.lists.isEmpty())
            throw usage(QStringLiteral("Genau eines von --list oder --all angeben."));
        if (options.output.isEmpty() && options.pdf.isEmpty())
            throw usage(QStringLiteral("--output oder --pdf fehlt."));
    }
    return options;
}

// A --list number that the list query does not find would make a report of
// nothing, or of a list the filters leave out.
void checkListsFound(const QStringList& numbers, const std::vector<ListRow>& rows)
{
    for (const QString& number : numbers) {
        const bool found = std::any_of(rows.begin(), rows.end(), [&number](const ListRow& row) {
            return row.liste == number;
        });
        if (!found)
            throw BatchExit{kExitFailure,
                            QStringLiteral("Die Liste „%1“ wurde nicht gefunden (Listenart, "
                                           "Haushaltsjahr und HAB-Datum bedacht).")
                                .arg(escapedControls(number))};
    }
}

int run(const QStringList& arguments)
{
    QCommandLineParser parser;
    StderrMessages messages;
    const Options options = parseOptions(parser, arguments);

    std::optional<StartupSettings> settings;
    try {
        settings = resolveStartupSettings(options.fields, messages);
    } catch (const StartupError& error) {
        throw BatchExit{kExitUsage, error.message()};
    }
    if (!settings)
        throw BatchExit{kExitFailure, QString()};

    const std::unique_ptr<Database> database = Database::open(settings->connectionText);

    ListQueryInput input;
    input.relationColumn = settings->relationColumn;
    input.accessLevel = settings->accessLevel;
    input.fromDate = options.fromDate;
    input.toDate = options.toDate;
    input.year = options.yearGiven ? options.year : QString::number(budgetYear(Clock::today()));
    if (options.listTypeGiven) {
        input.listType = options.listType;
    } else {
        const QStringList types = queryListTypes(*database);
        if (types.isEmpty())
            throw BatchExit{kExitFailure,
                            QStringLiteral("Die Datenbank enthält keine freigegebene Listenart.")};
        input.listType = types.first();
    }

    ReportSelection selection = options.reports;
    selection.statements = options.statements.value_or(settings->statements);
    selection.listType = input.listType;
    selection.listNumbers = options.lists;
    if (options.printLists || options.all) {
        const std::vector<ListRow> rows = queryLists(*database, input);
        if (options.printLists) {
            // Database texts escaped: each list stays one line of three fields.
            for (const ListRow& row : rows)
                std::printf("%s\t%s\t%s\n", escapedControls(row.liste).toUtf8().constData(),
                            escapedControls(row.datum).toUtf8().constData(),
                            escapedControls(row.mandant).toUtf8().constData());
            return 0;
        }
        for (const ListRow& row : rows)
            selection.listNumbers << row.liste;
    }
    if (selection.listNumbers.isEmpty())
        throw BatchExit{kExitFailure, QStringLiteral("Keine Liste gefunden.")};
    if (!options.lists.isEmpty())
        checkListsFound(options.lists, queryLists(*database, input));

    TemplateRequest templates;
    templates.path = options.templatePath;
    templates.configurationOptional = true;
    templates.choose = [](const QStringList& names, const QString& folder) -> QString {
        throw BatchExit{kExitFailure,
                        QStringLiteral("Mehrere Vorlagen in %1 (%2): bitte mit --template wählen.")
                            .arg(folder, names.join(QStringLiteral(", ")))};
    };
    templates.noneFound = [](const QString&) { return shippedTemplatePath(); };
    Progress progress(static_cast<int>(selection.listNumbers.size()));
    RunCallbacks callbacks;
    callbacks.status = [&progress](const QString& text) { progress.status(text); };
    callbacks.warning = [&progress](const QString& text) { progress.warning(text); };
    const ReportService service(*settings, database.get(), messages, std::move(callbacks));
    if (!service.run(selection, templates, {options.output, options.pdf}))
        throw BatchExit{kExitFailure, QString()};
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    kl::installSignalCleanup();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kontrollliste-batch"));
    try {
        return run(QCoreApplication::arguments());
    } catch (const BatchExit& exit) {
        if (!exit.message.isEmpty())
            printError(exit.message);
        return exit.code;
    } catch (const ReportError& error) {
        printError(error.message());
        return kExitFailure;
    } catch (const DatabaseError& error) {
        printError(QStringLiteral("Datenbankfehler: ") + error.message());
        return kExitFailure;
    } catch (const WorkbookError& error) {
        printError(error.message());
        return kExitFailure;
    } catch (const std::exception& error) {
        printError(QString::fromUtf8(error.what()));
        return kExitFailure;
    }
}
