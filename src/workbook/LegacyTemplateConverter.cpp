/*
 * Recognises workbooks in the old binary format by their content and turns them into .xlsx with a
 * headless LibreOffice run. The result lies in a temporary folder whose ownership passes to the
 * returned object; failures before that are thrown as WorkbookError with a message for the user.
 */
#include "workbook/LegacyTemplateConverter.h"

#include "office/HeadlessOffice.h"
#include "office/OfficeProgram.h"
#include "workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl {

namespace {

constexpr std::chrono::minutes kConversionTimeLimit{3};

} // namespace

bool isLegacyWorkbook(const QString& path)
{
    // The file's extension plays no part; a file that can't be opened or has fewer than eight
    // bytes gives false.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    static const QByteArray compoundMagic("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return file.read(8) == compoundMagic;
}

// m_cleanup must be initialised before m_folder, because it reads folder->path() and the move
// leaves `folder` null. The order of declaration in the class decides this, not the order written
// here.
ConvertedTemplate::ConvertedTemplate(std::unique_ptr<QTemporaryDir> folder, QString path)
    : m_cleanup(PendingCleanup::path(folder->path())), m_folder(std::move(folder)),
      m_path(std::move(path))
{
}

ConvertedTemplate convertLegacyTemplate(const QString& path)
{
    const QString fileName = QFileInfo(path).fileName();
    if (findOffice().isEmpty())
        throw WorkbookError(
            QStringLiteral("Die Vorlage „%1“ ist im alten Excel-Format (.xlt). Bitte "
                           "speichern Sie sie als .xltx oder installieren Sie "
                           "LibreOffice, damit sie umgewandelt werden kann.")
                .arg(fileName));
    std::unique_ptr<QTemporaryDir> folder;
    // Declared outside the block so that it outlives the hold and lasts until the returned object
    // has made its own registration.
    PendingCleanup folderCleanup;
    {
        const CleanupHold hold;
        folder = std::make_unique<QTemporaryDir>();
        if (!folder->isValid())
            throw WorkbookError(
                QStringLiteral("Für die Umwandlung der Vorlage „%1“ fehlt ein temporärer Ordner.")
                    .arg(fileName));
        folderCleanup = PendingCleanup::path(folder->path());
    }
    const QString outDir = folder->filePath(QStringLiteral("out"));
    // completeBaseName drops only the last suffix, so "Liste.v2.xlt" is expected as
    // "Liste.v2.xlsx".
    const QString converted =
        QDir(outDir).filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".xlsx"));
    // An absolute path never reads as an option, whatever the file is called.
    const HeadlessRun run =
        runHeadlessOffice({QStringLiteral("--convert-to"), QStringLiteral("xlsx"),
                           QStringLiteral("--outdir"), outDir, QFileInfo(path).absoluteFilePath()},
                          folder->path(), kConversionTimeLimit, converted);
    // LibreOffice's exit code says little; only the output file counts.
    if (run.end != HeadlessRun::End::Finished || !QFileInfo::exists(converted))
        throw WorkbookError(QStringLiteral("Die Vorlage „%1“ im alten Excel-Format konnte mit "
                                           "LibreOffice nicht umgewandelt werden.")
                                .arg(fileName));
    // The path is usable only as long as the folder exists, so both travel together.
    return ConvertedTemplate(std::move(folder), converted);
}

} // namespace kl
