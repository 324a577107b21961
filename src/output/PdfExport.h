#pragma once

#include "common/PendingCleanup.h"
#include "workbook/OutputFile.h"

#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <memory>

namespace kl {

class Workbook;

// A workbook made into a PDF by LibreOffice headless, sheet by sheet in the
// workbook's order with each sheet's own print setup. The PDF waits in a
// private temporary folder until save() puts it in place; the folder, with
// LibreOffice's profile and its temporary files, goes with this object.
class PdfExport {
public:
    static constexpr std::chrono::seconds kDefaultTimeLimit{300};

    // The LibreOffice program that converts; throws ReportError naming the
    // package to install when there is none. A caller checks this before
    // any work that would be lost without the PDF.
    static QString requireLibreOffice();

    // Throws ReportError when LibreOffice is missing (the message names the
    // package to install), does not finish within the time limit (it is then
    // ended), or gives no PDF.
    static PdfExport convert(const Workbook& workbook,
                             std::chrono::milliseconds timeLimit = kDefaultTimeLimit);

    // Throws ReportError naming path when it is no place for the PDF: a
    // device, a pipe, a folder, a missing folder, or the same file as one of
    // `protectedFiles`. Gives the file to write (a link's own file).
    static QString checkTarget(const QString& path, const QStringList& protectedFiles);

    // Writes the PDF under path, atomically: a failed write leaves no half
    // file there. A link keeps pointing where it did and an existing file
    // keeps its permissions. Throws ReportError naming the file.
    void save(const QString& path) const;

    // save() in two steps, for a caller that writes another file between
    // them: stage() writes the PDF into a private folder beside path, so that
    // a failure there comes before the other file is written; commit() puts
    // it in place. Both throw ReportError naming the file.
    std::unique_ptr<ReplacementFile> stage(const QString& path) const;
    static void commit(ReplacementFile& staged);

private:
    PdfExport(std::unique_ptr<QTemporaryDir> folder, QString pdfPath);

    // Released after the folder is gone: a program ended meanwhile removes it.
    PendingCleanup m_cleanup;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_pdfPath;
};

} // namespace kl
