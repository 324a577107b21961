/*
 * Has LibreOffice open the default template and workbooks saved by the engine, and compares what
 * it makes of them with what was written. The files go through a headless conversion: to CSV, one
 * file a sheet, for values and computed formulas, or to xlsx, for row heights and for a template
 * that LibreOffice itself wrote. Results land in temporary directories, so they must be read
 * before the directory object goes. The fixture skips its tests where soffice is missing.
 */
#include "support/LibreOfficeRun.h"
#include "workbook/Workbook.h"
#include "workbook/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace kl {
namespace {

// Converts every sheet of the workbook to CSV with LibreOffice headless, one
// conversion for the whole file; returns the CSV texts by sheet name. The
// filter writes values unformatted and formulas computed.
// Runs LibreOffice headless on a file; the result lands in `outDir`.
QString runConversion(const QString& workbook, const QString& filter, const QString& outDir,
                      const QString& expectedOutput)
{
    // Returns what LibreOffice reported, not whether it worked; callers look for the file at
    // `expectedOutput` themselves.
    return test::runLibreOffice({QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                                 outDir, workbook},
                                expectedOutput)
        .errors;
}

// A sheet whose CSV file is not there is left out of the map, so callers compare the size with the
// number of sheets first and print `errors` when it differs.
QMap<QString, QString> convertedSheets(const QString& workbook, const QStringList& sheets,
                                       QString& errors)
{
    QTemporaryDir dir;
    dir.setAutoRemove(true);
    // The results are named after the workbook and the sheet, for example
    // Bericht-Kontrollliste.csv for Bericht.xlsx. The file of the first sheet is the one the run
    // is told to expect.
    const QString base = QFileInfo(workbook).completeBaseName();
    errors = test::runLibreOffice(
                 {QStringLiteral("--convert-to"),
                  QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                                 "false,false,-1"),
                  QStringLiteral("--outdir"), dir.path(), workbook},
                 dir.filePath(base + u'-' + sheets.value(0) + QStringLiteral(".csv")))
                 .errors;
    QMap<QString, QString> csv;
    for (const QString& sheet : sheets) {
        QFile f(dir.filePath(base + u'-' + sheet + QStringLiteral(".csv")));
        if (f.open(QIODevice::ReadOnly))
            csv.insert(sheet, QString::fromUtf8(f.readAll()));
    }
    return csv;
}

// Every part of the package is well-formed XML.
void expectWellFormed(const QString& file)
{
    const ZipReader zip(file, QStringLiteral("unlesbar"));
    for (const QString& name : zip.names()) {
        QXmlStreamReader xml(zip.read(name));
        // atEnd() is also true after an error, so the loop ends at the first fault and hasError()
        // tells the two apart.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError())
            << name.toStdString() << ": " << xml.errorString().toStdString();
    }
}

class LibreOfficeClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (test::sofficeProgram().isEmpty())
            GTEST_SKIP() << "LibreOffice (soffice) is not installed";
    }
    const QStringList m_sheets{QStringLiteral("Kontrollliste"),
                               QStringLiteral("NutzungsnachweisWO"),
                               QStringLiteral("NutzungsnachweisNA")};
};

TEST_F(LibreOfficeClientTest, OpensTheDefaultTemplate)
{
    QTemporaryDir dir;
    // LibreOffice goes by the content, whatever the extension says.
    const QString copy = dir.filePath(QStringLiteral("Vorlage.xltx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx"), copy));
    QString errors;
    const auto csv = convertedSheets(copy, m_sheets, errors);
    // ASSERT stops here, since the texts below would be empty without their files.
    ASSERT_EQ(csv.size(), 3) << errors.toStdString();
    EXPECT_TRUE(csv[QStringLiteral("Kontrollliste")].startsWith(QStringLiteral("Kontrollliste")));
    EXPECT_TRUE(csv[QStringLiteral("Kontrollliste")].contains(QStringLiteral("Los,Waldort")));
    EXPECT_TRUE(csv[QStringLiteral("NutzungsnachweisWO")].contains(QStringLiteral("Fläche")));
}

TEST_F(LibreOfficeClientTest, ReadsAWrittenReportWithComputedSums)
{
    QTemporaryDir dir;
    auto workbook = Workbook::fromTemplate(QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx"));
    Worksheet& k = workbook->activate(QStringLiteral("Kontrollliste"));
    k.merge(CellRange::parse(QStringLiteral("A1:F1")));
    k.setValue(2, 1, QStringLiteral("Förster & Co"));
    k.setValue(9, 1, 101.0);
    // The line break forces quotes round the field in the CSV, which is how it is looked for
    // below.
    k.setValue(9, 2, QStringLiteral("A/B\nC"));
    // The format would show 12.346; the CSV must still hold 12.3456, the value itself.
    k.setNumberFormat(CellRange::cell(9, 8), QStringLiteral("0.000"));
    k.setValue(9, 8, 12.3456);
    k.copyRows(7, 8, 22);
    k.autoFitColumns();
    Worksheet& wo = workbook->activate(QStringLiteral("NutzungsnachweisWO"));
    wo.deleteRows(14, 800);
    // Rows 14 to 16 hold r * 10 + c, so column c adds up to 140 + 150 + 160 + 3c: 456 for column
    // 2, 468 for column 6. The CSV must show these numbers, not the text of the formulas.
    for (int r = 14; r <= 16; ++r) {
        wo.setValue(r, 1, QStringLiteral("Ort %1").arg(r));
        for (int c = 2; c <= 6; ++c)
            wo.setValue(r, c, r * 10 + c);
    }
    wo.setNumberFormat(CellRange::parse(QStringLiteral("B17:F17")), QStringLiteral("0.000"));
    wo.setValue(17, 1, QStringLiteral("Summe"));
    for (int c = 2; c <= 6; ++c) {
        const QString col = columnName(c);
        wo.setFormula(17, c, QStringLiteral("=SUM(%1%2:%1%3)").arg(col).arg(14).arg(16));
    }
    const QString file = dir.filePath(QStringLiteral("Bericht.xlsx"));
    workbook->save(file);
    expectWellFormed(file);

    QString errors;
    const auto csv = convertedSheets(file, m_sheets, errors);
    ASSERT_EQ(csv.size(), 3) << errors.toStdString();
    const QString kl = csv[QStringLiteral("Kontrollliste")];
    EXPECT_TRUE(kl.contains(QStringLiteral("Förster & Co"))) << kl.toStdString();
    EXPECT_TRUE(kl.contains(QStringLiteral("101,\"A/B\nC\""))) << kl.toStdString();
    EXPECT_TRUE(kl.contains(QStringLiteral("12.3456"))) << kl.toStdString();
    // The heading rows 7 and 8, and their copy in rows 22 and 23.
    EXPECT_EQ(kl.count(QStringLiteral("Los,Waldort")), 2) << kl.toStdString();
    const QString wocsv = csv[QStringLiteral("NutzungsnachweisWO")];
    EXPECT_TRUE(wocsv.contains(QStringLiteral("Summe,456,459,462,465,468"))) << wocsv.toStdString();
}

// The row heights LibreOffice takes from a written report, by row number;
// under 0 the sheet's default height.
QMap<int, QString> rowHeightsLibreOfficeShows(const QString& workbook)
{
    QTemporaryDir dir;
    // The same file name in another directory, since LibreOffice names the result after its input.
    const QString saved = dir.filePath(QFileInfo(workbook).fileName());
    runConversion(workbook, QStringLiteral("xlsx"), dir.path(), saved);
    QMap<int, QString> heights;
    // An empty map stands for a failed conversion; the test notices it by the missing entry 0.
    if (!QFileInfo::exists(saved))
        return heights;
    QXmlStreamReader xml(ZipReader(saved, QStringLiteral("unlesbar"))
                             .read(QStringLiteral("xl/worksheets/sheet1.xml")));
    // readNextStartElement() goes one level down, so the loop enters `worksheet` and `sheetData`
    // and skips each other element whole once its attributes are read. Rows are thereby met
    // without walking their cells.
    while (xml.readNextStartElement()) {
        if (xml.name() == u"worksheet" || xml.name() == u"sheetData")
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == u"row")
            heights.insert(a.value(QLatin1String("r")).toInt(),
                           a.value(QLatin1String("ht")).toString());
        else if (xml.name() == u"sheetFormatPr")
            heights.insert(0, a.value(QLatin1String("defaultRowHeight")).toString());
        xml.skipCurrentElement();
    }
    return heights;
}

TEST_F(LibreOfficeClientTest, ShowsRowsAsHighAsTheirLines)
{
    QTemporaryDir dir;
    auto workbook = Workbook::fromTemplate(QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx"));
    Worksheet& k = workbook->activate(QStringLiteral("Kontrollliste"));
    k.setValue(9, 12, QStringLiteral("Käufer\nAZ-2026-0005"));
    k.setValue(10, 12, QStringLiteral("Käufer\nAZ-2026-0005\nAZ-2026-0007"));
    // The last text counts: a row that first had three lines and then one must fall back to the
    // default height.
    k.setValue(10, 12, QStringLiteral("Käufer"));
    k.setValue(11, 13, QStringLiteral("Käufer\nAZ-2026-0005\nAZ-2026-0007"));
    k.setValue(7, 12, QStringLiteral("a\nb\nc\nd"));
    // Row 7 has a height of its own in the template; the four lines put into it above must not
    // keep LibreOffice from showing that height.
    const double hand = k.rowHeight(7);
    ASSERT_GT(hand, 0) << "the template sets the heading's height by hand";
    const QString file = dir.filePath(QStringLiteral("Bericht.xlsx"));
    workbook->save(file);
    const QMap<int, QString> shown = rowHeightsLibreOfficeShows(file);
    ASSERT_TRUE(shown.contains(0));
    EXPECT_EQ(shown.value(7).toDouble(), hand);
    EXPECT_GT(k.rowHeight(9), 0);
    EXPECT_EQ(shown.value(9).toDouble(), k.rowHeight(9));
    // 0 means that the row has no height of its own, and LibreOffice then shows the sheet's
    // default, kept under 0 in `shown`.
    EXPECT_EQ(k.rowHeight(10), 0);
    EXPECT_EQ(shown.value(10).toDouble(), shown.value(0).toDouble());
    EXPECT_EQ(shown.value(11).toDouble(), k.rowHeight(11));
    EXPECT_GT(k.rowHeight(11), k.rowHeight(9));
}

TEST_F(LibreOfficeClientTest, AFileLibreOfficeWroteKeepsItsSettingsThroughTheEngine)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("Kontrollliste.xlsx"));
    runConversion(QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx"), QStringLiteral("xlsx"),
                  dir.path(), saved);
    ASSERT_TRUE(QFileInfo::exists(saved));
    // The template now comes from LibreOffice, with its way of writing the XML; it passes through
    // the engine once and then through LibreOffice again.
    auto workbook = Workbook::fromTemplate(saved);
    // LibreOffice marks the other sheets' views tabSelected="false": the
    // active sheet changes all the same, and no view gets the flag twice.
    Worksheet& wo = workbook->activate(QStringLiteral("NutzungsnachweisWO"));
    wo.setValue(14, 1, QStringLiteral("Ort"));
    wo.setValue(14, 2, 2.5);
    wo.setFormula(15, 2, QStringLiteral("=SUM(B14:B14)"));
    workbook->findWorksheet(QStringLiteral("Kontrollliste"))->deleteRows(9, 800);
    const QString file = dir.filePath(QStringLiteral("Bericht.xlsx"));
    workbook->save(file);
    expectWellFormed(file);
    const ZipReader zip(file, QStringLiteral("unlesbar"));
    // The filter matches `xl/worksheets/sheet1.xml` but not the relationship parts, which sit
    // under `worksheets/_rels/`.
    for (const QString& sheet : zip.names().filter(QStringLiteral("worksheets/sheet"))) {
        const QByteArray xml = zip.read(sheet);
        EXPECT_TRUE(xml.contains("orientation=\"landscape\"")) << sheet.toStdString();
        EXPECT_TRUE(xml.contains("fitToPage=\"")) << sheet.toStdString();
    }
    QString errors;
    const auto csv = convertedSheets(file, m_sheets, errors);
    ASSERT_EQ(csv.size(), 3) << errors.toStdString();
    EXPECT_TRUE(csv[QStringLiteral("NutzungsnachweisWO")].contains(QStringLiteral("Ort,2.5")));
    // Row 15 has a formula in B and nothing in A: a line that begins with a comma, followed by the
    // sum 2.5.
    EXPECT_TRUE(csv[QStringLiteral("NutzungsnachweisWO")].contains(QStringLiteral("\n,2.5")));
}

} // namespace
} // namespace kl
