/*
 * Checks that a binary template is read by way of LibreOffice, and what the user is told when
 * LibreOffice cannot be found. The first test has LibreOffice make such a file from the default
 * template and is skipped where soffice is missing. The second needs just a file that looks like
 * one and a search path without soffice.
 */
#include "workbook/LegacyTemplateConverter.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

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
TEST(LegacyTemplateTest, ABinaryTemplateIsConvertedByLibreOfficeAndRead)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    QTemporaryDir dir;
    QProcess process;
    // A profile inside the temporary directory keeps the run apart from the user's own profile and
    // from a LibreOffice that is already open.
    process.start(soffice, {QStringLiteral("-env:UserInstallation=") +
                                QUrl::fromLocalFile(dir.filePath(QStringLiteral("p"))).toString(),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                            QStringLiteral("xls"), QStringLiteral("--outdir"), dir.path(),
                            QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx")});
    process.waitForFinished(120000);
    const QString legacy = dir.filePath(QStringLiteral("Kontrollliste.xlt"));
    // The rename also fails the test when the conversion left no file.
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

TEST(LegacyTemplateTest, WithoutLibreOfficeTheMessageSaysWhatToDo)
{
    QTemporaryDir dir;
    const QString legacy = dir.filePath(QStringLiteral("Kontrollliste.xlt"));
    QFile file(legacy);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A signature of eight bytes padded with zeros to 512: enough to be taken for a legacy
    // workbook, though there is nothing in it to convert.
    file.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    file.close();
    // The variable belongs to the whole process, so later tests need the old value put back.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir.path())); // no soffice to be found
    try {
        Workbook::fromTemplate(legacy);
        ADD_FAILURE() << "no error";
    } catch (const WorkbookError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("„Kontrollliste.xlt“")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("LibreOffice")));
        EXPECT_TRUE(e.message().contains(QStringLiteral(".xltx")));
    }
    qputenv("PATH", path);
}

} // namespace
} // namespace kl
