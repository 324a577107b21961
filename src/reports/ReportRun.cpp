#include "reports/ReportRun.h"

#include "database/DatabaseError.h"
#include "database/ReadTransaction.h"
#include "reports/KontrolllisteSteps.h"
#include "reports/NutzungsnachweisBatchedRows.h"
#include "reports/ReportContext.h"
#include "reports/UsageProofsAhead.h"
#include "reports/Writers.h"
#include "workbook/ExcelConstants.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"
#include "workbook/Worksheet.h"

#include <new>
#include <optional>
#include <utility>

namespace kl {

namespace {

struct WriterStep {
    bool ReportSelection::*ticked;
    const char* sheetName;
    void (*writer)(ReportContext&, const QStringList&);
};

const WriterStep kWriters[] = {
    {&ReportSelection::kontrollliste, "Kontrollliste", &Kontrollliste_Erstellen},
    {&ReportSelection::nutzungsnachweisWO, "NutzungsnachweisWO", &NutzungsnachweisWO_Erstellen},
    {&ReportSelection::nutzungsnachweisNA, "NutzungsnachweisNA", &NutzungsnachweisNA_Erstellen},
};

ReportError brokenOff(const QString& report, const QString& cause)
{
    return ReportError(QStringLiteral("Der Bericht „%1“ wurde abgebrochen: %2").arg(report, cause),
                       QStringLiteral("Abgebrochen: ") + report);
}

ReportError snapshotFailed(const DatabaseError& error)
{
    return ReportError(QStringLiteral("Die Berichte wurden abgebrochen: Datenbankfehler: ") +
                           error.description(),
                       QStringLiteral("Abgebrochen"));
}

// The failure of a writer, the one under way, as the break-off of its
// report.
[[noreturn]] void breakOff(const QString& report, StatementSource statements)
{
    try {
        throw;
    } catch (const DatabaseError& error) {
        // The batched statements name themselves in their message.
        const bool exactTimeLimit = error.cause() == DatabaseError::Cause::TimeLimit &&
                                    statements == StatementSource::Exact;
        throw brokenOff(report,
                        QStringLiteral("Datenbankfehler: ") + error.description() +
                            (exactTimeLimit ? QStringLiteral(" (einzelne Abfrage)") : QString()));
    } catch (const WorkbookError& error) {
        throw brokenOff(report, error.message());
    } catch (const std::bad_alloc&) {
        throw brokenOff(report, QStringLiteral("nicht genug Arbeitsspeicher."));
    } catch (const std::exception& error) {
        throw brokenOff(report, QString::fromUtf8(error.what()));
    }
}

class TextCutHook {
public:
    TextCutHook(Worksheet& sheet, const std::function<void(const QString&)>& warning)
        : m_sheet(sheet)
    {
        m_sheet.setTextCutHandler(warning);
    }
    TextCutHook(const TextCutHook&) = delete;
    TextCutHook& operator=(const TextCutHook&) = delete;
    ~TextCutHook() { m_sheet.setTextCutHandler(nullptr); }

private:
    Worksheet& m_sheet;
};

} // namespace

void runReports(Database& database, Workbook& workbook, const ReportSelection& selection,
                const QDate& today, const std::function<void(const QString&)>& status,
                const std::function<void(const QString&)>& warning)
{
    if (selection.listNumbers.isEmpty() || selection.listNumbers.last().isEmpty())
        return;
    status(selection.listNumbers.last() + QStringLiteral(" wird erstellt..."));

    // All sheets read one state of the database, however long the run takes.
    std::optional<ReadTransaction> snapshot;
    if (selection.kontrollliste || selection.nutzungsnachweisWO || selection.nutzungsnachweisNA) {
        try {
            snapshot.emplace(database);
        } catch (const DatabaseError& error) {
            throw snapshotFailed(error);
        }
    }
    // A Kontrollliste that cannot fit stops the run before anything is read
    // of the lots, or ahead of them.
    if (selection.kontrollliste) {
        try {
            checkKontrolllisteFits(database, selection.listType, selection.listNumbers);
        } catch (const DatabaseError& error) {
            throw brokenOff(QStringLiteral("Kontrollliste"),
                            QStringLiteral("Datenbankfehler: ") + error.description());
        } catch (const WorkbookError& error) {
            throw brokenOff(QStringLiteral("Kontrollliste"), error.message());
        }
    }
    // The usage proofs read the longest; they read while the Kontrollliste
    // is written, where the database can.
    std::optional<UsageProofsAhead> usageProofs;
    if (selection.statements == StatementSource::Batched)
        usageProofs.emplace(database, selection.listType, selection.listNumbers,
                            selection.nutzungsnachweisWO, selection.nutzungsnachweisNA);
    for (const WriterStep& step : kWriters) {
        if (!(selection.*(step.ticked)))
            continue;
        const QString report = QString::fromLatin1(step.sheetName);
        try {
            ReportContext context{database, workbook.activate(report), selection.listType, today,
                                  status,   selection.statements};
            if (warning)
                context.warning = warning;
            if (usageProofs)
                context.usageProofs = &*usageProofs;
            // The sheet outlives the run's callbacks: its hook goes with the
            // writer, whether it ends or throws.
            const TextCutHook hook(context.sheet, context.warning);
            step.writer(context, selection.listNumbers);
        } catch (...) {
            breakOff(report, selection.statements);
        }
    }

    if (snapshot) {
        // Every sheet is written by now from one state of the database; a
        // transaction that will not end takes nothing of that away.
        try {
            snapshot->end();
        } catch (const DatabaseError& error) {
            if (warning)
                warning(QStringLiteral("Die Lesetransaktion konnte nicht beendet werden: ") +
                        error.description());
        }
    }

    status(QStringLiteral("Fertig!"));
    workbook.screenUpdating = true;
    // Minimising first only brought the window to the front; the state that
    // stays is maximised.
    workbook.windowState = xl::xlMaximized;
}

} // namespace kl
