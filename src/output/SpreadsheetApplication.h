#pragma once

#include "output/ReportLabel.h"
#include "output/RescuedReport.h"
#include "workbook/ExcelConstants.h"
#include "workbook/Workbook.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace kl {

// What stands in for the spreadsheet application: it holds the workbook in
// memory and hands it to the user's spreadsheet program (LibreOffice Calc in
// an instance of its own, or the desktop's default for .xlsx) to show as a
// new, unsaved document.
class ViewerLauncher;

class SpreadsheetApplication {
public:
    SpreadsheetApplication();
    // With another launcher, and another folder for the copies that the
    // desktop's default program opens (by default one under the user's data
    // folder that the program never cleans).
    explicit SpreadsheetApplication(std::unique_ptr<ViewerLauncher> launcher,
                                    const QString& copiesFolder = QString());
    ~SpreadsheetApplication(); // quit()

    // Workbooks.Count.
    int workbooksCount() const;
    // Workbooks.Add: the new workbook becomes the active one. Throws
    // WorkbookError; the earlier workbook then stays.
    Workbook& addWorkbook(const QString& templatePath);
    // nullptr when there is none.
    Workbook* activeWorkbook();

    // Close without saving.
    void closeWorkbook();

    // Shows the active workbook to the user: saved to a private temporary
    // file (0600, in a folder of the user's own) and opened as a new,
    // unsaved document in LibreOffice Calc, started as an instance of its
    // own with a private profile, or else in the desktop's default program
    // on a copy that is never cleaned away. A LibreOffice that cannot show
    // a window is passed over. False when there is no workbook, it cannot
    // be written, or no program could be started to show it; the caller
    // then offers to save it. label names the report should it be rescued.
    bool show(const ReportLabel& label = {});

    // Called from the event loop when a viewer turns out not to show a
    // report after show(): Calc ends with a failure exit or a crash, however
    // late, or with success at once while no other instance runs; the
    // desktop's opener fails, or ends at once with no program taking up the
    // file. The reports it held, which the caller offers to save; their
    // files stay until the last copy of them has gone, and a file handed to
    // Calc stays until Calc has ended normally or quit() runs.
    using ViewerFailure = std::function<void(const std::vector<RescuedReport>& reports)>;
    void setViewerFailureHandler(ViewerFailure handler);

    // Ends the instance that show() started and removes the private profile
    // and the private temporary files. Never throws.
    void quit();

    bool visible = false;
    int windowState = xl::xlNormal;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kl
