#pragma once

#include "app/StartupSettings.h"
#include "reports/ReportRun.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kl {

class Database;
class MessageSink;
class RescuedReport;
struct ReportLabel;
class SpreadsheetApplication;
class TemplateLister;
class Workbook;

// How the run finds its template. A named file is taken as it is; else the
// folder of the configuration key "PathTemplates" is searched for
// "Kontrollliste.xlt" (chooseTemplate).
struct TemplateRequest {
    QString path;
    // Without a configuration file no folder is searched (the shipped
    // template is used) instead of reporting the missing file.
    bool configurationOptional = false;
    // A configured folder that is no readable folder is an error, instead of
    // the listing keeping the folder it had (the working directory).
    bool folderMustExist = false;
    // Two or more matches: the one to use, a name in the folder or a path.
    // Either may refuse by throwing ReportError, which ends the lookup.
    std::function<QString(const QStringList& names, const QString& folder)> choose;
    // No match in a configured folder: the one to use instead.
    std::function<QString(const QString& folder)> noneFound;
};

// Where a run without a viewer puts the workbook: an .xlsx file, a PDF, or
// both.
struct FileTarget {
    QString output;
    QString pdf;
};

// What the run tells its front end: the status texts (" wird erstellt...",
// "Erstelle ...", "Fertig!"), warnings that do not stop it, and the start
// and end of a legacy template's conversion, which takes seconds.
struct RunCallbacks {
    std::function<void(const QString&)> status = [](const QString&) {};
    std::function<void(const QString&)> warning = [](const QString&) {};
    std::function<void(bool converting)> conversion = [](bool) {};
};

// The report run that the window and the batch command share: the template
// lookup, opening it, the ticked reports for the chosen lists, and saving or
// showing the workbook. Messages for the user (the configuration file that
// cannot be read, a workbook that nothing could show) go to messages;
// failures are thrown (ReportError, DatabaseError, WorkbookError).
class ReportService {
public:
    // The database is only needed for writeReports() and run(): a window whose
    // connection went away still finds and opens its template.
    ReportService(const StartupSettings& settings, Database* database, MessageSink& messages,
                  RunCallbacks callbacks = {});

    // The template's path; std::nullopt when the configuration file could not
    // be read (its message went to messages). lister is left on the folder
    // searched.
    std::optional<QString> findTemplate(const TemplateRequest& request,
                                        TemplateLister& lister) const;

    // Opens the template as the viewer's new workbook. Throws WorkbookError;
    // the viewer's earlier workbook then stays.
    void openTemplate(SpreadsheetApplication& viewer, const QString& path) const;

    // The ticked reports of selection into workbook, or, when there is none,
    // into a scratch workbook, so that the run still reports as usual.
    void writeReports(Workbook* workbook, const ReportSelection& selection) const;

    // Shows the viewer's workbook; label names it, should it be rescued.
    // When no program can show it, says so, asks for a path (empty: not
    // saved) and saves it there; the database file is never replaced.
    void showWorkbook(SpreadsheetApplication& viewer, const ReportLabel& label,
                      const std::function<QString(const ReportLabel&)>& askSavePath) const;

    // Saves a report that its viewer did not show at path, which may not be
    // the database or the configuration file. Throws WorkbookError.
    void saveRescued(const RescuedReport& report, const QString& path) const;

    // The whole run into files: the template, the output checked before the
    // run, the reports, then the PDF and the .xlsx file. The template, the
    // database file and the configuration file are never replaced. Every
    // failure is a ReportError, a configuration file that cannot be read
    // too (its message is the error's, not sent to messages).
    void run(const ReportSelection& selection, const TemplateRequest& templates,
             const FileTarget& target) const;

private:
    std::optional<QString> findTemplate(const TemplateRequest& request, TemplateLister& lister,
                                        MessageSink& messages) const;
    std::unique_ptr<Workbook> open(const QString& path) const;
    void runIntoFiles(const ReportSelection& selection, const TemplateRequest& templates,
                      const FileTarget& target) const;
    // The files that no output may replace; an empty templatePath leaves
    // the template out.
    QStringList protectedInputs(const QString& templatePath) const;

    StartupSettings m_settings;
    Database* m_database;
    MessageSink& m_messages;
    RunCallbacks m_callbacks;
};

} // namespace kl
