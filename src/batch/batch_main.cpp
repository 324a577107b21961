// kontrollliste-batch: the report run without a window, for scripts and
// scheduled jobs.

#include "app/DriverWarnings.h"
#include "app/PrintableText.h"
#include "app/ReportService.h"
#include "app/SignalCleanup.h"
#include "app/StartupSettings.h"
#include "batch/BatchOptions.h"
#include "batch/BatchProgress.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "output/PdfExport.h"
#include "reports/ReportRun.h"
#include "selection/BudgetYear.h"
#include "selection/ListQuery.h"
#include "templates/TemplateLister.h"
#include "workbook/WorkbookError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <new>

namespace {

using namespace kl;

// A --list number that the list query does not find would make a report of
// nothing, or of a list the filters leave out.
void checkListsFound(const QStringList& numbers, const std::vector<ListRow>& rows)
{
    // The first number without a match throws, so the run reports one missing list at a time and
    // never starts a partial report.
    for (const QString& number : numbers) {
        // The comparison is exact, so a number that differs from the row's in case or in a blank
        // counts as not found.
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

// Turns both ways in which the settings can fail into a BatchExit, so that run() only ever
// continues with complete settings. A StartupError becomes the usage code with its own text, an
// empty result the general failure code.
StartupSettings startupSettings(const BatchOptions& options, MessageSink& messages)
{
    std::optional<StartupSettings> settings;
    try {
        settings = resolveStartupSettings(options.fields, messages);
    } catch (const StartupError& error) {
        throw BatchExit{kExitUsage, error.message()};
    }
    // The empty message makes main() print nothing of its own and only return the code.
    if (!settings)
        throw BatchExit{kExitFailure, QString()};
    return *settings;
}

// The list query as the window would run it; without --list-type on the
// first list type, as the window starts.
ListQueryInput listQueryInput(const BatchOptions& options, const StartupSettings& settings,
                              Database& database)
{
    ListQueryInput input;
    input.relationColumn = settings.relationColumn;
    input.accessLevel = settings.accessLevel;
    input.fromDate = options.fromDate;
    input.toDate = options.toDate;
    // Without a year on the command line the budget year of today's date applies, so the same
    // command can select other lists once that year has changed.
    input.year = options.yearGiven ? options.year : QString::number(budgetYear(Clock::today()));
    // With a list type given, the query for the list types is skipped altogether, and the type is
    // taken over unchecked here.
    if (options.listTypeGiven) {
        input.listType = options.listType;
        return input;
    }
    const QStringList types = queryListTypes(database);
    if (types.isEmpty())
        throw BatchExit{kExitFailure,
                        QStringLiteral("Die Datenbank enthält keine freigegebene Listenart.")};
    input.listType = types.first();
    return input;
}

// Writes UTF-8 with tabs between the fields. The byte arrays behind constData() are temporaries
// that live until the end of the whole printf call, so the pointers stay valid while it reads
// them.
void printLists(const std::vector<ListRow>& rows)
{
    // Database texts escaped: each list stays one line of three fields.
    for (const ListRow& row : rows)
        std::printf("%s\t%s\t%s\n", escapedControls(row.liste).toUtf8().constData(),
                    escapedControls(row.datum).toUtf8().constData(),
                    escapedControls(row.mandant).toUtf8().constData());
}

// Fills the request for a program without dialogs: both callbacks promise a template name but
// leave only by throwing, so neither can hand back an empty choice. The ReportError texts tell the
// user what to change before the next run.
TemplateRequest templateRequest(const QString& templatePath)
{
    TemplateRequest templates;
    templates.path = templatePath;
    templates.configurationOptional = true;
    // Without anyone to ask, several templates or none end the run.
    templates.choose = [](const QStringList& names, const QString& folder) -> QString {
        throw ReportError(
            QStringLiteral("Mehrere Vorlagen in %1 (%2): bitte mit --template wählen.")
                .arg(folder, names.join(QStringLiteral(", "))),
            QString());
    };
    templates.folderMustExist = true;
    templates.noneFound = [](const QString& folder) -> QString {
        throw ReportError(QStringLiteral("Keine Exelvorlage (Kontrollliste.xlt) vorhanden! (%1)")
                              .arg(QDir::toNativeSeparators(folder)),
                          QString());
    };
    return templates;
}

// Returns 0 on success and throws for every failure, which main() turns into a message and an exit
// code. The steps go from cheap to costly: options, PDF converter, settings, database, lists, and
// the report last.
int run(const QStringList& arguments)
{
    QCommandLineParser parser;
    StderrMessages messages;
    const BatchOptions options = parseOptions(parser, arguments);
    // Answered before settings are read or a database is opened, so this output works on a machine
    // where neither is set up.
    if (!options.infoText.isEmpty()) {
        std::fputs(options.infoText.constData(), stdout);
        return 0;
    }
    // Before the first statement: a long run would otherwise end without its PDF.
    if (!options.pdf.isEmpty())
        PdfExport::requireLibreOffice();

    const StartupSettings settings = startupSettings(options, messages);
    const std::unique_ptr<Database> database = Database::open(settings.connectionText);
    // A timeout from the command line wins over the configured one. It is set before
    // listQueryInput(), which may already send a statement.
    database->setStatementTimeout(
        options.statementTimeout.value_or(settings.statementTimeoutSeconds));
    const ListQueryInput input = listQueryInput(options, settings, *database);

    ReportSelection selection = options.reports;
    selection.statements = options.statements.value_or(settings.statements);
    // Taken from input and not from the options: without --list-type only input holds the type
    // that was looked up, and the report must use the same one as the list query.
    selection.listType = input.listType;
    selection.listNumbers = options.lists;
    // Stands before the check for an empty selection, so printing lists that turn out to be none
    // writes nothing and still returns 0.
    if (options.printLists) {
        printLists(queryLists(*database, input));
        return 0;
    }
    // The rows found are appended in query order to whatever numbers the selection already holds.
    if (options.all)
        for (const ListRow& row : queryLists(*database, input))
            selection.listNumbers << row.liste;
    // Reached with an empty selection when the query for all lists found no row or when no list
    // was named.
    if (selection.listNumbers.isEmpty())
        throw BatchExit{kExitFailure, QStringLiteral("Keine Liste gefunden.")};
    // The query is run with the same input as for printing, so a list that exists under another
    // year or list type is refused too.
    if (!options.lists.isEmpty())
        checkListsFound(options.lists, queryLists(*database, input));

    // Created only now because it needs the final number of lists. The callbacks hold a reference
    // to it, so it has to be declared before the service and thereby outlive it.
    BatchProgress progress(static_cast<int>(selection.listNumbers.size()));
    RunCallbacks callbacks;
    callbacks.status = [&progress](const QString& text) { progress.status(text); };
    callbacks.warning = [&progress](const QString& text) { progress.warning(text); };
    // The service gets a plain pointer; the unique_ptr above stays the owner and, being declared
    // earlier, closes the database only after the service is gone.
    const ReportService service(settings, database.get(), messages, std::move(callbacks));
    service.run(selection, templateRequest(options.templatePath), {options.output, options.pdf});
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A failure here does not end the run: its text is kept, printed once the application object
    // exists, and the report goes on without the cleanup.
    const std::optional<QString> noCleanup = kl::installSignalCleanup();
    QCoreApplication app(argc, argv);
    if (noCleanup)
        printError(*noCleanup);
    QCoreApplication::setApplicationName(QStringLiteral("kontrollliste-batch"));
    kl::silenceDriverWarnings();
    // The first handler that fits is taken, so std::exception has to stay last; before
    // std::bad_alloc, for instance, it would swallow that case and its German text.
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
    } catch (const std::bad_alloc&) {
        printError(QStringLiteral("Abgebrochen: nicht genug Arbeitsspeicher."));
        return kExitFailure;
    } catch (const std::exception& error) {
        // Read as UTF-8 because MessageError stores its text in what() in that encoding, so
        // umlauts survive.
        printError(QString::fromUtf8(error.what()));
        return kExitFailure;
    }
}
