/*
 * Turns a workbook into a PDF with headless LibreOffice and puts the result under a chosen path.
 * convert() saves the workbook into a temporary folder, runs the conversion there and returns an
 * object that owns the folder; save(), or stage() followed by commit(), then copies the PDF out.
 * Failures found here are thrown as ReportError with one shared status text, and checkTarget(),
 * stage() and commit() turn a WorkbookError into the same form.
 */
#include "output/PdfExport.h"

#include "office/HeadlessOffice.h"
#include "office/OfficeProgram.h"
#include "reports/ReportRun.h"
#include "workbook/OutputFile.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl {

namespace {

const QString kStatus = QStringLiteral("Keine PDF-Datei erstellt");

ReportError pdfError(const QString& message)
{
    return ReportError(message, kStatus);
}

bool isPdf(const QString& path)
{
    // Only the five leading bytes are compared; a missing, empty or shorter file gives false.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(5) == "%PDF-";
}

QString missingMessage()
{
    return QStringLiteral(
        "Für die PDF-Ausgabe wird LibreOffice Calc gebraucht, es ist aber nicht installiert. "
        "Bitte installieren Sie das Paket „libreoffice-calc“ (auf Rechnern ohne Bildschirm "
        "genügt „libreoffice-calc-nogui“).");
}

// The first lines LibreOffice wrote on failure, for the message.
QString firstLines(const QString& output)
{
    // Output of nothing but white space adds nothing to the message, not even the line break.
    const QString text = output.trimmed();
    return text.isEmpty() ? QString() : QStringLiteral("\n") + text.left(500);
}

} // namespace

// m_cleanup is declared before m_folder and so initialised first, while folder still owns the
// directory. In the other order path() would be called on an emptied pointer.
PdfExport::PdfExport(std::unique_ptr<QTemporaryDir> folder, QString pdfPath)
    : m_cleanup(PendingCleanup::path(folder->path())), m_folder(std::move(folder)),
      m_pdfPath(std::move(pdfPath))
{
}

QString PdfExport::requireLibreOffice()
{
    QString program = findOffice();
    if (program.isEmpty())
        throw pdfError(missingMessage());
    return program;
}

PdfExport PdfExport::convert(const Workbook& workbook, std::chrono::milliseconds timeLimit)
{
    // Called for its exception alone: without LibreOffice no folder is made and no workbook saved.
    // The run below looks for the program again and may still report it missing.
    requireLibreOffice();

    // The folder holds the whole report and LibreOffice's profile.
    std::unique_ptr<QTemporaryDir> folder;
    // Declared outside the block so that the path stays registered during the whole conversion,
    // until the returned object has registered it for itself.
    PendingCleanup folderCleanup;
    {
        const CleanupHold hold;
        folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            throw pdfError(QStringLiteral("Für die PDF-Ausgabe fehlt ein temporärer Ordner: ") +
                           folder->errorString());
        folderCleanup = PendingCleanup::path(folder->path());
    }
    const QDir root(folder->path());
    const QString outDir = root.filePath(QStringLiteral("out"));
    if (!root.mkpath(outDir))
        throw pdfError(QStringLiteral("Für die PDF-Ausgabe fehlt ein temporärer Ordner."));
    // LibreOffice names its result after the input file, so Bericht.xlsx becomes Bericht.pdf in
    // the --outdir folder. This name and the one in pdfPath must change together.
    const QString workbookPath = root.filePath(QStringLiteral("Bericht.xlsx"));
    workbook.save(workbookPath);

    const QString pdfPath = QDir(outDir).filePath(QStringLiteral("Bericht.pdf"));
    const HeadlessRun run =
        runHeadlessOffice({QStringLiteral("--convert-to"), QStringLiteral("pdf:calc_pdf_Export"),
                           QStringLiteral("--outdir"), outDir, workbookPath},
                          folder->path(), timeLimit, pdfPath);
    switch (run.end) {
    case HeadlessRun::End::Missing:
        throw pdfError(missingMessage());
    case HeadlessRun::End::NotStarted:
        throw pdfError(QStringLiteral("LibreOffice (%1) konnte nicht gestartet werden: %2")
                           .arg(run.program, run.startError));
    case HeadlessRun::End::TimedOut:
        // The cast drops fractions: 300000 ms is reported as 300 seconds, 1500 ms as 1.
        throw pdfError(
            QStringLiteral("LibreOffice hat die PDF-Datei nicht innerhalb von %1 "
                           "Sekunden erstellt und wurde beendet.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count()));
    case HeadlessRun::End::Finished:
        break;
    }
    // LibreOffice's exit code says little; only a PDF in the folder counts.
    if (!isPdf(pdfPath))
        throw pdfError(QStringLiteral("LibreOffice konnte die PDF-Datei nicht erstellen.") +
                       firstLines(run.output));
    return PdfExport(std::move(folder), pdfPath);
}

QString PdfExport::checkTarget(const QString& path, const QStringList& protectedFiles)
{
    try {
        return checkedOutputFile(
            path, protectedFiles,
            QStringLiteral("Die PDF-Datei „%1“ kann nicht geschrieben werden: %2"));
    } catch (const WorkbookError& error) {
        throw pdfError(error.message());
    }
}

void PdfExport::save(const QString& path) const
{
    // The staged file is a temporary that lives to the end of this statement, so it outlasts the
    // commit.
    commit(*stage(path));
}

std::unique_ptr<ReplacementFile> PdfExport::stage(const QString& path) const
{
    // For a link, file is what it points to, while the messages name path as the caller gave it.
    // No protected files are passed, so a caller that has some must run checkTarget() with them
    // beforehand.
    const QString file = checkTarget(path, {});
    const auto failed = [&path](const QString& reason) {
        return pdfError(QStringLiteral("Die PDF-Datei „%1“ konnte nicht geschrieben werden: %2")
                            .arg(QDir::toNativeSeparators(path), reason));
    };
    // The source is opened first, so an unreadable PDF fails before anything is created beside the
    // target.
    QFile pdf(m_pdfPath);
    if (!pdf.open(QIODevice::ReadOnly))
        throw failed(pdf.errorString());
    try {
        auto replacement = std::make_unique<ReplacementFile>(
            file, QStringLiteral("Die PDF-Datei „%1“ konnte nicht geschrieben werden.")
                      .arg(QDir::toNativeSeparators(path)));
        QFile target(replacement->temporaryPath());
        if (!target.open(QIODevice::WriteOnly))
            throw failed(target.errorString());
        // The size comparison catches a short write. QFile buffers, so a full disk may show only
        // at flush(), which therefore has to succeed before the file is handed on for commit().
        if (target.write(pdf.readAll()) != pdf.size() || !target.flush())
            throw failed(target.errorString());
        target.close();
        return replacement;
    } catch (const WorkbookError& error) {
        throw pdfError(error.message());
    }
}

void PdfExport::commit(ReplacementFile& staged)
{
    try {
        staged.commit();
    } catch (const WorkbookError& error) {
        throw pdfError(error.message());
    }
}

} // namespace kl
