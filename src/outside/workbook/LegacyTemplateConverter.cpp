/*
 * Recognises old binary workbooks by their first bytes and has LibreOffice convert them to xlsx in
 * a temporary folder. The ConvertedTemplate that comes back takes over that folder, and with it
 * the converted file. Meanwhile the folder and the child's process group are registered as
 * PendingCleanup, so that a run ended from outside can clear both away.
 */
#include "outside/workbook/LegacyTemplateConverter.h"

#include "outside/workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <unistd.h>

namespace kl {

bool isLegacyWorkbook(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray compoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    // A file shorter than eight bytes yields fewer and compares unequal.
    return file.read(8) == compoundMagic;
}

// Members are initialised in the order of their declaration, so m_cleanup must be declared before
// m_folder: it reads folder->path() before the pointer is moved away.
ConvertedTemplate::ConvertedTemplate(std::unique_ptr<QTemporaryDir> folder, QString path)
    : m_cleanup(PendingCleanup::path(folder->path())), m_folder(std::move(folder)),
      m_path(std::move(path))
{
}

ConvertedTemplate convertLegacyTemplate(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        soffice = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (soffice.isEmpty())
        throw WorkbookError(
            QStringLiteral("Die Vorlage „%1“ ist im alten Excel-Format (.xlt). Bitte "
                           "speichern Sie sie als .xltx oder installieren Sie "
                           "LibreOffice, damit sie umgewandelt werden kann.")
                .arg(fileName));
    std::unique_ptr<QTemporaryDir> folder;
    PendingCleanup folderCleanup;
    {
        // Creation and registration share one hold: a folder that exists but is not registered yet
        // would be unknown to runPendingCleanup().
        const CleanupHold hold;
        folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            throw WorkbookError(
                QStringLiteral("Für die Umwandlung der Vorlage „%1“ fehlt ein temporärer Ordner.")
                    .arg(fileName));
        folderCleanup = PendingCleanup::path(folder->path());
    }
    // With a profile of its own the conversion does not get handed to a LibreOffice that the user
    // already has open.
    const QString profile =
        QUrl::fromLocalFile(folder->filePath(QStringLiteral("profile"))).toString();
    const QString outDir = folder->filePath(QStringLiteral("out"));
    QProcess process;
    process.setProgram(soffice);
    // An absolute path never reads as an option, whatever the file is called.
    process.setArguments({QStringLiteral("-env:UserInstallation=") + profile,
                          QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                          QStringLiteral("xlsx"), QStringLiteral("--outdir"), outDir,
                          QFileInfo(path).absoluteFilePath()});
    // A group of its own, so that an ended program can end LibreOffice's
    // helper processes with it.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    PendingCleanup processCleanup;
    {
        const CleanupHold hold;
        process.start();
        // Only a started child has a process id to register; otherwise processCleanup stays empty.
        if (process.waitForStarted())
            processCleanup = PendingCleanup::processGroup(process.processId());
    }
    // Waits three minutes at most. After a failed start this returns false at once, which ends in
    // the same error below.
    const bool finished = process.waitForFinished(180000);
    if (!finished)
        process.kill();
    // The group's number may be reused once the child is gone, so the entry must not outlive it.
    processCleanup.release();
    // The output is named after the input without its last extension: "a.b.xlt" becomes
    // "a.b.xlsx", where baseName() would give just "a".
    const QString converted =
        QDir(outDir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".xlsx"));
    // LibreOffice's exit code says little; only the output file counts.
    if (!finished || !QFileInfo::exists(converted))
        throw WorkbookError(QStringLiteral("Die Vorlage „%1“ im alten Excel-Format konnte mit "
                                           "LibreOffice nicht umgewandelt werden.")
                                .arg(fileName));
    return ConvertedTemplate(std::move(folder), converted);
}

} // namespace kl
