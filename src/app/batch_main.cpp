// kontrollliste-batch: the report run without a window, for scripts and
// scheduled jobs.

#include "Version.h"
#include "app/IniFile.h"
#include "app/MessageSink.h"
#include "app/PrintableText.h"
#include "app/SignalCleanup.h"
#include "app/StartupSettings.h"
#include "outside/database/ConnectionText.h"
#include "outside/database/Database.h"
#include "outside/database/DatabaseError.h"
#include "outside/workbook/OutputFile.h"
#include "outside/workbook/Workbook.h"
#include "outside/workbook/WorkbookError.h"
#include "reports/PdfExport.h"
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

// For failures while the command runs, such as a database or workbook error. A wrong command line
// ends with kExitUsage instead, so that a script can tell the two apart.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// A failure that ends the command: message for standard error, exit code.
struct BatchExit {
    // May be 0: --help and --version leave parseOptions this way too, after printing their answer.
    int code;
    // Empty when there is nothing left to say, because the answer or the reason has been printed
    // already; main then prints nothing.
    QString message;
};

// Converts to the locale's encoding and adds the line end. Stderr takes all such text, so that
// stdout stays free for the output of --print-lists.
void printError(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// Lets the code that reads the settings report through the same interface as in a window. The icon
// has no counterpart on stderr and is dropped.
class StderrMessages : public MessageSink {
public:
    void showMessage(const QString& text, Icon) override { printError(text); }
};

// "Erstelle <list>" per list: one line each, or a bar on a terminal.
class Progress {
public:
    // The terminal test is made on stderr, where the bar is drawn, so redirecting stdout does not
    // turn the bar off.
    explicit Progress(int lists) : m_lists(lists), m_terminal(::isatty(STDERR_FILENO) == 1) {}
    // The bar leaves the cursor on its own line. This line end also comes when runReports throws,
    // so that the error main prints starts on a fresh line.
    ~Progress()
    {
        if (m_terminal && m_done > 0)
            std::fputc('\n', stderr);
    }
    void status(const QString& status)
    {
        // Other status texts are ignored. They must not reach the counter, which stands for lists.
        if (!status.startsWith(QStringLiteral("Erstelle ")))
            return;
        // The list number is a database text: it must not reach the terminal
        // as control characters.
        const QString text = escapedControls(status);
        // Counted when a list is begun, so the bar is already full while the last list is still
        // being made.
        ++m_done;
        if (!m_terminal) {
            printError(text);
            return;
        }
        constexpr int kWidth = 30;
        // Integer division rounds down: list 1 of 4 fills 30 / 4 = 7 places. The minimum keeps the
        // fill within the bar if more texts arrive than lists were announced, as a negative rest
        // would follow otherwise, and a total of 0 gives a full bar without dividing by it.
        const int filled = m_lists > 0 ? std::min(kWidth, m_done * kWidth / m_lists) : kWidth;
        const QString bar = QString(filled, QLatin1Char('#')) + QString(kWidth - filled, '.');
        // The carriage return draws over the previous bar, and the escape sequence at the end
        // erases what remains of a longer earlier text.
        std::fprintf(stderr, "\r[%s] %d/%d %s\x1b[K", bar.toLatin1().constData(), m_done, m_lists,
                     text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
    void warning(const QString& text)
    {
        // Wipes the bar first, so that the warning does not run into it; the next status draws it
        // again on the line below.
        if (m_terminal && m_done > 0)
            std::fputs("\r\x1b[K", stderr);
        printError(text);
    }

private:
    int m_lists;
    bool m_terminal;
    // Lists begun so far. Above 0 on a terminal it also means that a bar is standing on the
    // current line.
    int m_done = 0;
};

// The command line after its checks. The two Given flags keep an option left out, which takes a
// default in run(), apart from one given with an empty text, which is used as it is.
struct Options {
    // Connection text, configuration file and access level, then the relation column if that
    // option was given; resolveStartupSettings reads them by position.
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
    // parseOptions sets just the three report flags; run() adds the list type, the list numbers
    // and the kind of statements.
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

// Registers the options, parses, then checks the values, so that a mistake is found before the
// database is opened. Options are returned only for a run that should go on: help, version and
// mistakes all leave as a BatchExit.
Options parseOptions(QCommandLineParser& parser, const QStringList& arguments)
{
    // These option objects serve twice, to register the option and later to look up its value, so
    // a name is spelled in one place.
    const QCommandLineOption connection(QStringLiteral("connection"),
                                        QStringLiteral("Verbindungstext der Datenbank."),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption ini(QStringLiteral("ini"),
                                 QStringLiteral("Konfigurationsdatei (sonst brisvane.ini)."),
                                 QStringLiteral("FILE"));
    const QCommandLineOption accessLevel(QStringLiteral("access-level"),
                                         QStringLiteral("Zugriffsstufe (Zahl)."),
                                         QStringLiteral("N"));
    const QCommandLineOption relColumn(QStringLiteral("rel-column"),
                                       QStringLiteral("Spalte der Beziehungstabelle."),
                                       QStringLiteral("NAME"));
    const QCommandLineOption listType(QStringLiteral("list-type"),
                                      QStringLiteral("Listenart (sonst die erste)."),
                                      QStringLiteral("TEXT"));
    const QCommandLineOption year(QStringLiteral("year"),
                                  QStringLiteral("Haushaltsjahr (sonst das laufende)."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption from(QStringLiteral("from"), QStringLiteral("HAB-Datum von."),
                                  QStringLiteral("DD.MM.YYYY"));
    const QCommandLineOption to(QStringLiteral("to"), QStringLiteral("HAB-Datum bis."),
                                QStringLiteral("DD.MM.YYYY"));
    const QCommandLineOption printLists(QStringLiteral("print-lists"),
                                        QStringLiteral("Gefundene Listen ausgeben."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  QStringLiteral("Liste (HAB), mehrfach möglich."),
                                  QStringLiteral("NUMBER"));
    const QCommandLineOption all(QStringLiteral("all"), QStringLiteral("Alle gefundenen Listen."));
    const QCommandLineOption reports(QStringLiteral("reports"),
                                     QStringLiteral("kontrollliste,wo,na (Standard: alle)."),
                                     QStringLiteral("NAMES"));
    const QCommandLineOption templateFile(QStringLiteral("template"),
                                          QStringLiteral("Vorlage (.xlt/.xltx/.xlsx)."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption output(QStringLiteral("output"),
                                    QStringLiteral("Zu schreibende .xlsx-Datei."),
                                    QStringLiteral("FILE"));
    parser.setApplicationDescription(
        QStringLiteral("Erstellt die Berichte der Kontrollliste ohne Fenster."));
    // The order of registration is the order in the help text, and the options added singly below
    // follow in their turn.
    parser.addOptions({connection, ini, accessLevel, relColumn, listType, year, from, to,
                       printLists, list, all, reports, templateFile, output});
    const QCommandLineOption statements(
        QStringLiteral("statements"),
        QStringLiteral("exact: die einzelnen Abfragen; batched: gebündelt (Standard, sonst "
                       "Abfragen= der Konfigurationsdatei)."),
        QStringLiteral("exact|batched"));
    parser.addOption(statements);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Name und Version ausgeben."));
    parser.addOption(version);
    const QCommandLineOption pdf(QStringLiteral("pdf"),
                                 QStringLiteral("Zu schreibende PDF-Datei (mit LibreOffice)."),
                                 QStringLiteral("FILE"));
    parser.addOption(pdf);

    // The help text is built when this is called, so options must be registered before its first
    // use.
    const auto usage = [&parser](const QString& message) {
        return BatchExit{kExitUsage, message + QStringLiteral("\n\n") + parser.helpText()};
    };
    // parse() leaves the reaction to this function, where process() would end the program itself
    // and pass by the exit codes used here.
    if (!parser.parse(arguments))
        throw usage(parser.errorText());
    // Asked before the values are checked, so --help is answered even beside a wrong date. An
    // unknown option has been refused by then.
    if (parser.isSet(help)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        throw BatchExit{0, QString()};
    }
    if (parser.isSet(version)) {
        std::printf("kontrollliste-batch (%s) %s\n", kProductName, kVersionText);
        throw BatchExit{0, QString()};
    }
    if (!parser.positionalArguments().isEmpty())
        // A stray connection text is shown masked, as everywhere else.
        throw usage(QStringLiteral("Unbekanntes Argument: ") +
                    maskConnectionText(parser.positionalArguments().first()));

    Options options;
    // Three entries here; a fourth follows only with --rel-column, so that leaving it out differs
    // from giving it as empty.
    options.fields = {parser.value(connection).trimmed(), parser.value(ini).trimmed(),
                      parser.value(accessLevel).trimmed()};
    // An empty relation column is a choice of its own: no relation join.
    if (parser.isSet(relColumn))
        options.fields << parser.value(relColumn).trimmed();
    options.listTypeGiven = parser.isSet(listType);
    options.listType = parser.value(listType);
    options.yearGiven = parser.isSet(year);
    options.year = parser.value(year);
    options.fromDate = parser.value(from);
    options.toDate = parser.value(to);
    for (const QString& date : {options.fromDate, options.toDate}) {
        // An empty text means no date and is let through.
        if (!date.isEmpty() && !isDate(date))
            throw usage(QStringLiteral("Ungültiges Datum: ") + date +
                        QStringLiteral(" (erwartet TT.MM.JJJJ)"));
    }
    // The flags differ exactly when one of the two is given without the other.
    if (parser.isSet(from) != parser.isSet(to))
        throw usage(QStringLiteral("--from und --to nur zusammen angeben."));
    options.printLists = parser.isSet(printLists);
    options.all = parser.isSet(all);
    // Every --list adds one number, in the order given.
    options.lists = parser.values(list);
    // An empty list number would make the run write nothing and still
    // succeed.
    for (const QString& number : options.lists) {
        if (number.isEmpty())
            throw usage(QStringLiteral("--list braucht eine Listennummer."));
    }
    options.templatePath = parser.value(templateFile);
    if (parser.isSet(statements)) {
        // Blanks and letter case are ignored for the comparison, while the error message shows the
        // value as typed.
        const QString source = parser.value(statements).trimmed().toLower();
        if (source == QStringLiteral("exact"))
            options.statements = StatementSource::Exact;
        else if (source == QStringLiteral("batched"))
            options.statements = StatementSource::Batched;
        else
            throw usage(QStringLiteral("--statements erwartet exact oder batched: ") +
                        parser.value(statements));
    }
    options.output = parser.value(output);
    options.pdf = parser.value(pdf);
    // Compares cleaned absolute paths: in the folder /w, "x/../a.pdf" and "/w/a.pdf" are the same.
    // Links are not followed here; run() has PdfExport::checkTarget look at the PDF target again.
    const auto samePath = [](const QString& a, const QString& b) {
        return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
               QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    };
    if (!options.pdf.isEmpty() && !options.output.isEmpty() &&
        samePath(options.pdf, options.output))
        throw usage(QStringLiteral("--output und --pdf nennen dieselbe Datei."));

    const QString names =
        parser.isSet(reports) ? parser.value(reports) : QStringLiteral("kontrollliste,wo,na");
    // Flags are only switched on, so a repeated name changes nothing. An empty entry, as in
    // "wo,,na", matches no name and is refused.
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

    // With --print-lists run() returns before template, lists or targets are used, so none of them
    // is asked for.
    if (!options.printLists) {
        // True on both sides means --all together with --list, false on both means neither; each
        // is refused, which leaves exactly one.
        if (options.all == !options.lists.isEmpty())
            throw usage(QStringLiteral("Genau eines von --list oder --all angeben."));
        if (options.output.isEmpty() && options.pdf.isEmpty())
            throw usage(QStringLiteral("--output oder --pdf fehlt."));
    }
    return options;
}

// Picks the template in a fixed order: the --template option, then a single choice from the
// configured directory, then the shipped one. Several candidates end the run, as there is no
// window in which to choose.
QString templateFor(const Options& options, const StartupSettings& settings, MessageSink& messages)
{
    if (!options.templatePath.isEmpty())
        return options.templatePath;
    // The configured template directory, when there is a configuration file.
    QString directory;
    const QString iniPath = settings.strIniPath.isEmpty() ? defaultIniPath() : settings.strIniPath;
    // A file that was named is read even if it does not exist, so that the failure comes to light.
    // Without a name a missing file is no error and leaves the directory empty.
    if (!settings.strIniPath.isEmpty() || QFileInfo::exists(iniPath)) {
        directory =
            readConfigurationValue(QStringLiteral("PathTemplates"), settings.strIniPath, messages);
        // "Error" stands for a file that could not be read. The reader was handed messages for the
        // reason, so the exit carries no text of its own.
        if (directory == QStringLiteral("Error"))
            throw BatchExit{kExitFailure, QString()};
    }
    TemplateLister lister;
    const TemplateChoice choice = chooseTemplate(directory, lister);
    if (choice.candidates.size() > 1)
        throw BatchExit{kExitFailure,
                        QStringLiteral("Mehrere Vorlagen in %1 (%2): bitte mit --template wählen.")
                            .arg(lister.path(), choice.candidates.join(QStringLiteral(", ")))};
    return choice.path.isEmpty() ? shippedTemplatePath() : choice.path;
}

// A --list number that the list query does not find would make a report of
// nothing, or of a list the filters leave out.
void checkListsFound(const QStringList& numbers, const std::vector<ListRow>& rows)
{
    for (const QString& number : numbers) {
        // The texts must match exactly: "007" does not find a list "7". The first number without a
        // match ends the run.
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

// The files the output must never replace: the template and the database.
QStringList protectedInputs(const QString& templatePath, const QString& connectionText)
{
    QStringList files{templatePath};
    const ConnectionText connection = ConnectionText::parse(connectionText);
    // Only an SQLite database is a file that an output path could name; for other kinds the
    // template alone is listed.
    if (connection.kind() == ConnectionText::Kind::Sqlite)
        files << connection.sqliteFile();
    return files;
}

// Does the whole job in order: options, settings, database, choice of lists, template and targets,
// reports, files. What can be refused cheaply is refused before the reports are made. It returns 0
// on success; failures leave as exceptions, which main turns into messages and exit codes.
int run(const QStringList& arguments)
{
    QCommandLineParser parser;
    StderrMessages messages;
    const Options options = parseOptions(parser, arguments);

    std::optional<StartupSettings> settings;
    try {
        settings = resolveStartupSettings(options.fields, messages);
    } catch (const StartupError& error) {
        // A bad access level or relation column is a mistake in the call, hence the usage code and
        // not the failure code.
        throw BatchExit{kExitUsage, error.message()};
    }
    // The reason has gone to messages by now, so no text is added.
    if (!settings)
        throw BatchExit{kExitFailure, QString()};

    const std::unique_ptr<Database> database = Database::open(settings->connectionText);

    ListQueryInput input;
    input.strRelTable = settings->strRelTable;
    input.accessLevel = settings->lngAccessLevel;
    input.fromDate = options.fromDate;
    input.toDate = options.toDate;
    // An empty --year is passed on as given; the current budget year stands in only when the
    // option is left out.
    input.year = options.yearGiven ? options.year : QString::number(budgetYear(Clock::today()));
    if (options.listTypeGiven) {
        input.listType = options.listType;
    } else {
        // The database is asked for its list types only when none was given, and the first in its
        // order is taken.
        const QStringList types = queryListTypes(*database);
        if (types.isEmpty())
            throw BatchExit{kExitFailure,
                            QStringLiteral("Die Datenbank enthält keine freigegebene Listenart.")};
        input.listType = types.first();
    }

    ReportSelection selection = options.reports;
    // The command line wins over the configuration, whose value applies when --statements is left
    // out.
    selection.statements = options.statements.value_or(settings->statements);
    selection.listType = input.listType;
    selection.listNumbers = options.lists;
    // --print-lists shows what the filters find, regardless of any --list numbers given with it.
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
        // listNumbers is still empty here, since parseOptions refuses --all together with --list,
        // so no list is entered twice.
        for (const ListRow& row : rows)
            selection.listNumbers << row.liste;
    }
    // Reached with an empty selection only under --all when the query found no rows.
    if (selection.listNumbers.isEmpty())
        throw BatchExit{kExitFailure, QStringLiteral("Keine Liste gefunden.")};
    // Both earlier uses of the query are ruled out when this one runs: --print-lists has returned
    // and --all excludes --list. The query is therefore made once at most.
    if (!options.lists.isEmpty())
        checkListsFound(options.lists, queryLists(*database, input));

    const QString templatePath = templateFor(options, *settings, messages);
    // Gathered once for three uses: the check of the workbook target, the check of the PDF target
    // and the protection set on the workbook.
    const QStringList inputs = protectedInputs(templatePath, settings->connectionText);
    // Refused before the run, not after it.
    if (!options.output.isEmpty())
        checkedOutputFile(options.output, inputs);
    // Nor may the PDF replace the workbook just written, through a link.
    if (!options.pdf.isEmpty())
        PdfExport::checkTarget(options.pdf, inputs + QStringList{options.output});
    const std::unique_ptr<Workbook> workbook = Workbook::fromTemplate(templatePath);
    // Inside this loop input is a path and hides the ListQueryInput of the same name.
    for (const QString& input : inputs)
        workbook->protectFile(input);
    {
        // The inner block ends the progress display, and with it the line of the bar, before the
        // conversion and saving below can report anything.
        Progress progress(static_cast<int>(selection.listNumbers.size()));
        // Both callbacks hold progress by reference, which is sound as long as they are called
        // during runReports and not kept after it.
        runReports(
            *database, *workbook, selection, Clock::today(),
            [&progress](const QString& text) { progress.status(text); },
            [&progress](const QString& text) { progress.warning(text); });
    }
    // The PDF is made first and put in place last, so that a failed
    // conversion leaves neither file behind.
    std::optional<PdfExport> pdf;
    if (!options.pdf.isEmpty())
        pdf = PdfExport::convert(*workbook);
    // Either target may be empty, but parseOptions has made sure that at least one is given.
    if (!options.output.isEmpty())
        workbook->save(options.output);
    if (pdf)
        pdf->save(options.pdf);
    return 0;
}

} // namespace

// Turns every way run() can end into an exit code. The std::exception handler stands last because
// handlers are tried in order, and it would otherwise take the errors derived from it before their
// own handlers.
int main(int argc, char** argv)
{
    kl::installSignalCleanup();
    // Must exist before run() is called, because QCoreApplication::arguments() needs the
    // application object.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kontrollliste-batch"));
    try {
        return run(QCoreApplication::arguments());
    } catch (const BatchExit& exit) {
        // An empty message means that everything has been said, so no blank line is printed.
        if (!exit.message.isEmpty())
            printError(exit.message);
        return exit.code;
    } catch (const ReportError& error) {
        printError(error.message());
        return kExitFailure;
    } catch (const DatabaseError& error) {
        // The prefix tells a failure of the database from the report and workbook errors, whose
        // messages are printed as they are.
        printError(QStringLiteral("Datenbankfehler: ") + error.message());
        return kExitFailure;
    } catch (const WorkbookError& error) {
        printError(error.message());
        return kExitFailure;
    } catch (const std::exception& error) {
        // what() gives plain bytes, read here in the locale's encoding, the same one printError
        // writes.
        printError(QString::fromLocal8Bit(error.what()));
        return kExitFailure;
    }
}
