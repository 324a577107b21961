#include "reports/ReportRun.h"

#include "outside/database/DatabaseError.h"
#include "outside/database/ReadTransaction.h"
#include "outside/workbook/ExcelConstants.h"
#include "outside/workbook/Workbook.h"
#include "outside/workbook/WorkbookError.h"
#include "outside/workbook/WorksheetData.h"
#include "reports/ReportContext.h"
#include "reports/Writers.h"

#include <optional>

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
    for (const WriterStep& step : kWriters) {
        if (!(selection.*(step.ticked)))
            continue;
        const QString report = QString::fromLatin1(step.sheetName);
        try {
            ReportContext context{database, workbook.activate(report), selection.listType, today,
                                  status,   selection.statements};
            if (warning)
                context.warning = warning;
            auto& textCut = context.sheet.data().textCut;
            textCut = context.warning;
            step.writer(context, selection.listNumbers);
            textCut = nullptr;
        } catch (const DatabaseError& error) {
            throw brokenOff(report, QStringLiteral("Datenbankfehler: ") + error.description());
        } catch (const WorkbookError& error) {
            throw brokenOff(report, error.message());
        } catch (const std::exception& error) {
            throw brokenOff(report, QString::fromLocal8Bit(error.what()));
        }
    }

    if (snapshot) {
        try {
            snapshot->end();
        } catch (const DatabaseError& error) {
            throw snapshotFailed(error);
        }
    }

    status(QStringLiteral("Fertig!"));
    workbook.screenUpdating = true;
    // Minimised and then maximised: to the front, filling the screen.
    workbook.windowState = xl::xlMaximized;
}

} // namespace kl
