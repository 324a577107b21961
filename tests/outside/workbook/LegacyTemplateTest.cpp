/*
 * Has LibreOffice convert the built Kontrollliste.xltx to the binary format, then reads the result
 * through Workbook::fromTemplate and compares the sheet names and one cell.
 */
#include "outside/workbook/LegacyTemplateConverter.h"
#include "outside/workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace kl {
namespace {

// A legacy binary template, made by LibreOffice from the default template.
TEST(LegacyTemplateTest, ABinaryTemplateIsConvertedAndRead)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    QProcess process;
    // A profile of its own in the temporary directory keeps this run apart from a LibreOffice
    // already open under the user's profile, which would otherwise be handed the request.
    process.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                                QUrl::fromLocalFile(dir.filePath(QStringLiteral("p"))).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("xls"), QStringLiteral("--outdir"), dir.path(),
                            QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx")});
    // A conversion that fails leaves no Kontrollliste.xls, so the rename below is what stops the
    // test.
    process.waitForFinished(120000);
    const QString legacy = dir.filePath(QStringLiteral("Kontrollliste.xlt"));
    // Only the suffix changes from xls to xlt; the content stays as LibreOffice wrote it.
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("Kontrollliste.xls")), legacy));
    ASSERT_TRUE(isLegacyWorkbook(legacy));

    auto workbook = Workbook::fromTemplate(legacy);
    EXPECT_EQ(workbook->worksheetNames(),
              (QStringList{QStringLiteral("Kontrollliste"), QStringLiteral("NutzungsnachweisWO"),
                           QStringLiteral("NutzungsnachweisNA")}));
    EXPECT_EQ(workbook->findWorksheet(QStringLiteral("Kontrollliste"))->value(7, 1).toString(),
              QStringLiteral("Los"));
    EXPECT_FALSE(isLegacyWorkbook(QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx")));
}

} // namespace
} // namespace kl
