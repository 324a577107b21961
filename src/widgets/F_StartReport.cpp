#include "widgets/F_Start.h"

#include "app/ReportService.h"
#include "output/ReportLabel.h"
#include "output/RescuedReport.h"
#include "output/SpreadsheetApplication.h"
#include "templates/TemplateLister.h"
#include "templates/chooser/dlgVorlagen.h"
#include "widgets/ConversionNotice.h"
#include "workbook/ExcelConstants.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>

namespace kl {

namespace {

// Restores the pointer however the run ends.
class WaitCursor {
public:
    // Qt keeps override cursors on a stack, so each object must pop exactly what it pushed. A copy
    // would pop twice, hence no copying.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

// A test's chooser takes the place of the dialog. An empty optional means that nothing was chosen,
// and StartExcel then keeps the earlier name.
std::optional<QString> F_Start::chooseTemplate(const QStringList& names)
{
    if (m_templateChooser)
        return m_templateChooser(names);
    dlgVorlagen dialog(names, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

QString F_Start::askSavePath(const QString& caption, const QString& fileName)
{
    if (m_savePathAsker)
        return m_savePathAsker(caption, fileName);
    // Cancelling the dialog gives an empty string, which offerLostReports takes as leave to skip
    // that report.
    return QFileDialog::getSaveFileName(this, caption, QDir::home().filePath(fileName),
                                        QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"));
}

QString F_Start::askSavePath(const ReportLabel& label)
{
    if (label.description.isEmpty())
        return askSavePath(QStringLiteral("Arbeitsmappe speichern"),
                           QStringLiteral("Kontrollliste.xlsx"));
    return askSavePath(QStringLiteral("Arbeitsmappe speichern: ") + label.description,
                       label.fileName);
}

void F_Start::offerLostReports(const std::vector<RescuedReport>& reports)
{
    // The call arrives through a timer, so the window may have begun to close since the viewer
    // failed.
    if (m_closing)
        return;
    m_messages->showMessage(QStringLiteral("Excel konnte nicht gestartet werden."));
    const ReportService service = reportService();
    for (std::size_t i = 0; i < reports.size(); ++i) {
        ReportLabel label = reports[i].label();
        // Reports rescued together are counted, so that none is taken for
        // another.
        if (reports.size() > 1)
            label.description += QStringLiteral(" (%1 von %2)").arg(i + 1).arg(reports.size());
        const QString path = askSavePath(label);
        // A cancelled dialog gives up this report only; the next one is still offered.
        if (path.isEmpty())
            continue;
        // Caught inside the loop, so that a failed save does not cost the user the remaining
        // reports.
        try {
            service.saveRescued(reports[i], path);
        } catch (const WorkbookError& error) {
            m_messages->showMessage(error.message(), Icon::Critical);
        }
    }
}

void F_Start::StartExcel()
{
    m_xlApp = m_spreadsheetFactory();
    // The inner lambda copies the reports, because it runs after the handler has returned and a
    // reference might no longer be valid. With this as the timer's context, the call is dropped if
    // the window is destroyed first.
    m_xlApp->setViewerFailureHandler([this](const std::vector<RescuedReport>& reports) {
        // Not from within the spreadsheet stand-in, which the save dialog's
        // own events might end.
        QTimer::singleShot(0, this, [this, reports] { offerLostReports(reports); });
    });

    // A closed chooser, or no match at all, keeps the earlier choice.
    QString chosen = strVorlage;
    TemplateRequest request;
    request.choose = [this, &chosen](const QStringList& names, const QString&) {
        chosen = chooseTemplate(names).value_or(chosen);
        return chosen;
    };
    request.noneFound = [this, &chosen](const QString&) {
        m_messages->showMessage(QStringLiteral("Keine Exelvorlage (Kontrollliste.xlt) vorhanden!"));
        return chosen;
    };
    const ReportService service = reportService();
    const std::optional<QString> templatePath = service.findTemplate(request, *m_lister);
    if (!templatePath) {
        closeWindow();
        return;
    }
    // Taken over only once a template path is found; until then the callbacks change just the
    // local copy.
    strVorlage = chosen;
    flbVorlagen->clear();
    flbVorlagen->addItems(m_lister->entries());
    if (m_lister->listCount() == 1)
        strVorlage = m_lister->entries().first();

    m_xlApp->visible = true;
    m_xlApp->windowState = xl::xlNormal;
    try {
        service.openTemplate(*m_xlApp, *templatePath);
    } catch (const WorkbookError&) {
        // Passed over: the application stays open without a new workbook,
        // and the next OK tries again.
    }
}

void F_Start::B_OK_Click()
{
    if (!m_xlApp || m_xlApp->workbooksCount() == 0)
        StartExcel();
    // StartExcel may have closed the window for want of a template, and then no report may run.
    if (m_closing)
        return;
    ExcelDocument_Aktualisieren();
}

void F_Start::ButAbbrech_Click()
{
    close();
}

void F_Start::ExcelDocument_Aktualisieren()
{
    if (ListView1->topLevelItemCount() == 0) {
        m_messages->showMessage(QStringLiteral("Ungültige Daten."), Icon::Warning);
        ListView1->setFocus();
        return;
    }
    ReportSelection selection;
    selection.listType = cmbListenart->currentText();
    // Walking the rows collects the numbers in the order shown, not in the order they were
    // clicked.
    for (int row = 0; row < ListView1->topLevelItemCount(); ++row) {
        if (ListView1->topLevelItem(row)->isSelected())
            selection.listNumbers.append(ListView1->topLevelItem(row)->text(0));
    }
    // The test for no selection must come first, since last() needs a non-empty list. Either case
    // ends the run without a message.
    if (selection.listNumbers.isEmpty() || selection.listNumbers.last().isEmpty())
        return;
    selection.kontrollliste = chkKontrollliste->isChecked();
    selection.nutzungsnachweisWO = chkNutzungsnachweisWO->isChecked();
    selection.nutzungsnachweisNA = chkNutzungsnachweisNA->isChecked();
    selection.statements = m_settings.statements;
    // The run number rises before the workbook is checked, so a refused run uses one up too: if
    // run 1 stops below, the next is run 2.
    const ReportLabel label = reportLabel(selection, ++m_runs, QDateTime::currentDateTime());
    const bool anyReport =
        selection.kontrollliste || selection.nutzungsnachweisWO || selection.nutzungsnachweisNA;

    Workbook* workbook = m_xlApp ? m_xlApp->activeWorkbook() : nullptr;
    // With no box ticked a missing workbook is let through; writeReports then gets a null pointer,
    // and nothing is shown afterwards.
    if (!workbook && anyReport) {
        m_messages->showMessage(
            QStringLiteral("Es ist keine Arbeitsmappe aus der Vorlage geöffnet; die Statistik "
                           "kann nicht erstellt werden."),
            Icon::Warning);
        return;
    }
    // The warnings stay on the status line after "Fertig!", every one.
    QStringList warnings;
    const ReportService service =
        reportService([&warnings](const QString& text) { warnings << text; });
    try {
        // Lives inside the try block, so the normal pointer is back before a handler opens its
        // message box.
        WaitCursor hourglass;
        service.writeReports(workbook, selection);
        if (!warnings.isEmpty())
            LbStatus->setText(QStringLiteral("Fertig! ") + warnings.join(QLatin1Char(' ')));
    } catch (const ReportError& error) {
        LbStatus->setText(error.statusText());
        m_messages->showMessage(error.message(), Icon::Critical);
        return;
    }
    // Paints at once, so that the final status is visible before showing the workbook takes over.
    repaint();

    if (!workbook)
        return;
    try {
        service.showWorkbook(*m_xlApp, label,
                             [this](const ReportLabel& named) { return askSavePath(named); });
    } catch (const WorkbookError& error) {
        m_messages->showMessage(error.message(), Icon::Critical);
    }
}

ReportService F_Start::reportService(std::function<void(const QString&)> warning)
{
    RunCallbacks callbacks;
    callbacks.status = [this](const QString& text) {
        LbStatus->setText(text);
        // setText only schedules painting, which would wait for the event loop while a run keeps
        // it busy.
        LbStatus->repaint();
    };
    if (warning)
        callbacks.warning = std::move(warning);
    // Converting a legacy template takes seconds; the status line shows it
    // and then returns to what it said.
    // At start-up, before the window is shown, a small window of its own
    // says it.
    callbacks.conversion = [this, hourglass = std::make_shared<std::optional<WaitCursor>>(),
                            status = std::make_shared<QString>(),
                            notice =
                                std::make_shared<std::unique_ptr<QWidget>>()](bool converting) {
        // Called with true before and false after a conversion. The state between the two calls
        // sits behind shared pointers, because std::function needs a copyable callable and
        // WaitCursor cannot be copied.
        if (converting) {
            *status = LbStatus->text();
            hourglass->emplace();
            if (!isVisible())
                *notice = showConversionNotice();
            LbStatus->setText(QStringLiteral("Vorlage wird umgewandelt ..."));
            LbStatus->repaint();
            return;
        }
        notice->reset();
        hourglass->reset();
        LbStatus->setText(*status);
    };
    return ReportService(m_settings, m_conDatabase.get(), *m_messages, std::move(callbacks));
}

} // namespace kl
