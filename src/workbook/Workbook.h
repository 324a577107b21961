#pragma once

#include "workbook/ExcelConstants.h"
#include "workbook/Worksheet.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace kl {

// An in-memory workbook, made from an OOXML template (or spreadsheet) and
// written as .xlsx. What the model does not understand of the file (print
// settings, defined names, the theme, ...) is kept and written back.
class Workbook {
public:
    // Workbooks.Add: a new, unsaved workbook from the template file; the
    // template is never changed. A legacy binary .xlt is converted with
    // LibreOffice when it is installed. Throws WorkbookError naming the file.
    static std::unique_ptr<Workbook> fromTemplate(const QString& templatePath);

    // A workbook of empty sheets with these names, the first one active; for
    // tests and for writing without a template.
    static std::unique_ptr<Workbook> createEmpty(const QStringList& sheetNames);

    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Workbooks.Count: the workbooks of this process that are open (alive).
    static int openCount();

    QStringList worksheetNames() const;
    // nullptr when the workbook has no such sheet.
    Worksheet* findWorksheet(const QString& name);
    // Worksheets(name).Activate; throws WorkbookError naming the sheet when
    // it is missing.
    Worksheet& activate(const QString& name);
    Worksheet& activeSheet();

    // Writes the workbook as an .xlsx file, atomically: a failed write never
    // leaves a half file under the target name. Throws WorkbookError, also
    // when the path names no regular file or a protected one.
    void save(const QString& path) const;
    // A file that save() must never replace (its template is one already),
    // recognised through links too.
    void protectFile(const QString& path);

    // Window-level state that the reports set; kept for the viewer.
    bool visible = true;
    int windowState = xl::xlNormal;
    bool screenUpdating = true;

    struct Data;

private:
    // The package behind the workbook, for its reader and writer
    // (WorkbookData.h).
    friend Data& workbookData(Workbook& workbook);
    friend const Data& workbookData(const Workbook& workbook);

    Workbook();
    std::unique_ptr<Data> m_data;
};

} // namespace kl
