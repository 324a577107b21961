#pragma once

#include "outside/workbook/Workbook.h"

#include <QByteArray>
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
    // on a copy that is never cleaned away. False when there is no workbook,
    // it cannot be written, or no program could be started to show it; the
    // caller then offers to save it.
    bool show();

    // Called from the event loop when Calc ends with a failure exit or a
    // crash after show(): the contents of every report it held, which the
    // caller offers to save. A file handed to Calc stays until Calc has
    // ended normally or quit() runs.
    using ViewerFailure = std::function<void(const std::vector<QByteArray>& reports)>;
    void setViewerFailureHandler(ViewerFailure handler);

    // Ends the instance that show() started and removes the private profile
    // and the private temporary files. Never throws.
    void quit();

    bool visible = false;
    int windowState = -4143; // xlNormal

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace kl
