/*
 * Runs the reports from the window. On OK, StartExcel finds a template and opens a workbook from
 * it if none is open; then ExcelDocument_Aktualisieren collects the selected lists and ticked
 * reports and has runReports fill the workbook. m_xlApp keeps the workbook between clicks, so a
 * later OK reuses it. If the result cannot be shown, the user is asked for a path and it is saved
 * there; offerLostReports does the same for reports handed back by the viewer failure handler.
 * chooseTemplate and askSavePath call an injected function, if one is set, instead of opening a
 * dialog.
 */
#include "app/widgets/F_Start.h"

#include "app/IniFile.h"
#include "outside/database/ConnectionText.h"
#include "outside/database/Database.h"
#include "outside/database/DatabaseError.h"
#include "outside/workbook/ExcelConstants.h"
#include "outside/workbook/LegacyTemplateConverter.h"
#include "outside/workbook/Workbook.h"
#include "outside/workbook/WorkbookError.h"
#include "reports/ReportRun.h"
#include "reports/SpreadsheetApplication.h"
#include "reports/TemplateLister.h"
#include "selection/BudgetYear.h"
#include "selection/widgets/dlgVorlagen.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QSaveFile>
#include <QTimer>
#include <QTreeWidget>

namespace kl {

namespace {

// Restores the pointer however the run ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt keeps override cursors on a stack; a copy would pop one more than was pushed.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

std::optional<QString> F_Start::chooseTemplate(const QStringList& names)
{
    if (m_templateChooser)
        return m_templateChooser(names);
    dlgVorlagen dialog(names, this);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosen();
}

QString F_Start::askSavePath()
{
    if (m_savePathAsker)
        return m_savePathAsker();
    return QFileDialog::getSaveFileName(this, QStringLiteral("Arbeitsmappe speichern"),
                                        QDir::home().filePath(QStringLiteral("Kontrollliste.xlsx")),
                                        QStringLiteral("Excel-Arbeitsmappe (*.xlsx)"));
}

void F_Start::offerLostReports(const std::vector<QByteArray>& reports)
{
    if (m_closing)
        return;
    m_messages->showMessage(QStringLiteral("Excel konnte nicht gestartet werden."));
    for (const QByteArray& report : reports) {
        const QString path = askSavePath();
        // An empty path means the dialog was cancelled; only this report is skipped, the next one
        // is still offered.
        if (path.isEmpty())
            continue;
        // QSaveFile writes to a temporary file and replaces the target only in commit, so a short
        // write or a full disk leaves an existing file as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(report) != report.size() ||
            !file.commit())
            m_messages->showMessage(
                QStringLiteral("Die Arbeitsmappe konnte nicht als „%1“ gespeichert werden.")
                    .arg(path),
                Icon::Critical);
    }
}

void F_Start::StartExcel()
{
    m_xlApp = m_spreadsheetFactory();
    // The handler copies the reports into the timer's callback, because the reference ends with
    // the call. With this as context, the callback is dropped if the window is gone by then.
    m_xlApp->setViewerFailureHandler([this](const std::vector<QByteArray>& reports) {
        // Not from within the spreadsheet stand-in, which the save dialog's
        // own events might end.
        QTimer::singleShot(0, this, [this, reports] { offerLostReports(reports); });
    });

    const QString directory =
        readConfigurationValue(QStringLiteral("PathTemplates"), m_settings.strIniPath, *m_messages);
    // The text "Error" stands for a failed read, unlike an empty value, which goes on to the
    // shipped template below.
    if (directory == QStringLiteral("Error")) {
        closeWindow();
        return;
    }
    // Path and pattern must be set before refresh, which the entries and the count below depend
    // on.
    m_lister->setPath(directory);
    m_lister->setPattern(QStringLiteral("Kontrollliste.xlt"));
    m_lister->refresh();
    flbVorlagen->clear();
    flbVorlagen->addItems(m_lister->entries());

    QString templatePath;
    // Two or more matches ask the user, a single one is taken without asking. With no match, an
    // empty setting falls back to the shipped template, while a configured folder gives a message.
    if (m_lister->listCount() >= 2) {
        if (const std::optional<QString> choice = chooseTemplate(m_lister->entries()))
            strVorlage = *choice;
    } else if (m_lister->listCount() == 1) {
        strVorlage = m_lister->entries().first();
    } else if (directory.isEmpty()) {
        templatePath = shippedTemplatePath();
    } else {
        m_messages->showMessage(QStringLiteral("Keine Exelvorlage (Kontrollliste.xlt) vorhanden!"));
    }

    m_xlApp->visible = true;
    m_xlApp->windowState = xl::xlNormal;
    // Only the shipped template has set a full path so far; any other is a name within the
    // lister's folder.
    if (templatePath.isEmpty())
        templatePath = QDir(m_lister->path()).filePath(strVorlage);
    // Converting a legacy template takes seconds.
    const bool converting = isLegacyWorkbook(templatePath);
    const QString status = LbStatus->text();
    std::optional<WaitCursor> hourglass;
    if (converting) {
        hourglass.emplace();
        LbStatus->setText(QStringLiteral("Vorlage wird umgewandelt ..."));
        // Painted at once, since addWorkbook blocks the event loop until it returns.
        LbStatus->repaint();
    }
    try {
        m_xlApp->addWorkbook(templatePath);
    } catch (const WorkbookError&) {
        // Passed over: the application stays open without a new workbook,
        // and the next OK tries again.
    }
    hourglass.reset();
    if (converting)
        LbStatus->setText(status);
}

void F_Start::B_OK_Click()
{
    // Also true after a template failed to open: m_xlApp exists then but holds no workbook, so
    // StartExcel runs again.
    if (!m_xlApp || m_xlApp->workbooksCount() == 0)
        StartExcel();
    // StartExcel may have closed the window over the configuration; no report is run after that.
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
    for (int row = 0; row < ListView1->topLevelItemCount(); ++row) {
        if (ListView1->topLevelItem(row)->isSelected())
            selection.listNumbers.append(ListView1->topLevelItem(row)->text(0));
    }
    // The emptiness test must come first, as last() needs at least one element.
    if (selection.listNumbers.isEmpty() || selection.listNumbers.last().isEmpty())
        return;
    selection.kontrollliste = chkKontrollliste->isChecked();
    selection.nutzungsnachweisWO = chkNutzungsnachweisWO->isChecked();
    selection.nutzungsnachweisNA = chkNutzungsnachweisNA->isChecked();
    selection.statements = m_settings.statements;
    const bool anyReport =
        selection.kontrollliste || selection.nutzungsnachweisWO || selection.nutzungsnachweisNA;

    // Without a workbook the run goes on only if no report is ticked; it then uses the scratch
    // workbook below.
    Workbook* workbook = m_xlApp ? m_xlApp->activeWorkbook() : nullptr;
    if (!workbook && anyReport) {
        m_messages->showMessage(
            QStringLiteral("Es ist keine Arbeitsmappe aus der Vorlage geöffnet; die Statistik "
                           "kann nicht erstellt werden."),
            Icon::Warning);
        return;
    }
    const auto status = [this](const QString& text) {
        LbStatus->setText(text);
        LbStatus->repaint();
    };
    // A warning stays on the status line after "Fertig!".
    QString warning;
    // Each warning replaces the one before, so the last is the one shown.
    const auto warn = [&warning](const QString& text) { warning = text; };
    try {
        // Declared inside the try block so that the normal pointer is back before the catch block
        // opens its message.
        WaitCursor hourglass;
        if (workbook) {
            runReports(*m_conDatabase, *workbook, selection, Clock::today(), status, warn);
        } else {
            // Nothing ticked and no workbook: the run still reports as usual.
            auto scratch = Workbook::createEmpty({QStringLiteral("Kontrollliste")});
            runReports(*m_conDatabase, *scratch, selection, Clock::today(), status, warn);
        }
        if (!warning.isEmpty())
            LbStatus->setText(QStringLiteral("Fertig! ") + warning);
    } catch (const ReportError& error) {
        LbStatus->setText(error.statusText());
        m_messages->showMessage(error.message(), Icon::Critical);
        return;
    }
    repaint();

    // Ends here if there was only the scratch workbook or if show succeeded; the rest saves the
    // filled workbook to a file instead.
    if (!workbook || m_xlApp->show())
        return;
    m_messages->showMessage(QStringLiteral("Excel konnte nicht gestartet werden."));
    const QString path = askSavePath();
    if (path.isEmpty())
        return;
    try {
        // The window's database is open, so its text parses.
        const ConnectionText connection = ConnectionText::parse(m_settings.connectionText);
        // An SQLite database is itself a file the user could pick in the dialog, so its path goes
        // to protectFile before save runs.
        if (connection.kind() == ConnectionText::Kind::Sqlite)
            workbook->protectFile(connection.sqliteFile());
        workbook->save(path);
    } catch (const WorkbookError& error) {
        m_messages->showMessage(error.message(), Icon::Critical);
    }
}

} // namespace kl
