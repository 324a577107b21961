/*
 * Checks that workbooks survive the way from the shipped template through the model to a saved
 * file and back. Most tests load a template, change or save it, and then either load the result
 * again or read single parts of its zip archive, since some promises show only in the XML. Others
 * feed in damaged files, forbidden sheet names or a write that fails, and expect a WorkbookError
 * with the target left as it was. Files are made in temporary directories; the shipped template is
 * only read.
 */
#include "workbook/Workbook.h"
#include "workbook/WorkbookData.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"
#include "workbook/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace kl {
namespace {

// KL_BINARY_DIR is a string literal set by the build, joined to the file name at compile time.
QString shippedTemplate()
{
    return QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx");
}

// Opens the archive afresh on each call, so it sees the file as it is on disk at that moment.
QByteArray part(const QString& file, const QString& name)
{
    return ZipReader(file, QStringLiteral("unlesbar")).read(name);
}

// Everything the model holds of a sheet, as comparable text.
QStringList contents(Worksheet& sheet)
{
    QStringList lines;
    for (int r = 1; r <= sheet.lastUsedRow(); ++r)
        for (int c = 1; c <= sheet.lastUsedColumn(); ++c) {
            // Values are compared as text, so a number and a string that reads the same look equal
            // here, and a formula does not show as one; the test asks isFormula() for that.
            const CellFont f = sheet.font(r, c);
            // Each border is reduced to weight times line style, in the order left, top, bottom,
            // right. A changed colour would not be noticed.
            lines << QStringLiteral("%1 %2|%3|%4|%5 %6 %7|%8|%9%10%11%12")
                         .arg(r)
                         .arg(c)
                         .arg(sheet.value(r, c).toString(), sheet.numberFormat(r, c), f.name)
                         .arg(f.size)
                         .arg(f.bold)
                         .arg(sheet.wrapText(r, c))
                         .arg(sheet.border(r, c, xl::xlEdgeLeft).weight *
                              sheet.border(r, c, xl::xlEdgeLeft).lineStyle)
                         .arg(sheet.border(r, c, xl::xlEdgeTop).weight *
                              sheet.border(r, c, xl::xlEdgeTop).lineStyle)
                         .arg(sheet.border(r, c, xl::xlEdgeBottom).weight *
                              sheet.border(r, c, xl::xlEdgeBottom).lineStyle)
                         .arg(sheet.border(r, c, xl::xlEdgeRight).weight *
                              sheet.border(r, c, xl::xlEdgeRight).lineStyle);
        }
    for (const CellRange& m : sheet.mergedRanges())
        lines << m.address();
    // Twenty columns reach to T, the last one the round trip test writes to.
    for (int c = 1; c <= 20; ++c)
        lines << QString::number(sheet.columnWidth(c));
    for (int r = 1; r <= 20; ++r)
        lines << QString::number(sheet.rowHeight(r));
    return lines;
}

// Makes many kinds of change to one sheet, saves, and compares the sheet's text before the save
// with that of the file loaded again. The parts of the file are then read directly, because a
// mistake made alike in writing and reading would cancel out in the comparison.
TEST(RoundTripTest, TemplateChangedWrittenAndReadBackIsEqual)
{
    QTemporaryDir dir;
    auto workbook = Workbook::fromTemplate(shippedTemplate());
    ASSERT_EQ(workbook->worksheetNames(),
              (QStringList{QStringLiteral("Kontrollliste"), QStringLiteral("NutzungsnachweisWO"),
                           QStringLiteral("NutzungsnachweisNA")}));
    Worksheet& sheet = workbook->activate(QStringLiteral("Kontrollliste"));
    sheet.merge(CellRange::parse(QStringLiteral("A1:F1")));
    // T1 widens the used area to 20 columns, so contents() covers the borders set up to T2 below.
    sheet.setValue(1, 20, QStringLiteral("Druckdatum: 22.12.2026"));
    sheet.setValue(2, 1, QStringLiteral("Müller & Söhne <GmbH>"));
    sheet.setValue(9, 1, 101.0);
    sheet.setValue(9, 2, QStringLiteral("A/B\nC/D"));
    // XML cannot hold the character U+0001, so it is written as _x0001_. Text that already looks
    // like such an escape has its underscore escaped: _x0041_ becomes _x005F_x0041_, or it would
    // come back as the letter A.
    sheet.setValue(9, 3, QStringLiteral("Steuer\x01zeichen _x0041_"));
    // An XML reader turns a plain CR LF into LF, and blanks at the end are easily lost, so both
    // need care when written.
    sheet.setValue(9, 4, QStringLiteral("Zeile\r\nZeile \t "));
    sheet.setNumberFormat(CellRange::parse(QStringLiteral("F9:H9")), QStringLiteral("0.000"));
    sheet.setValue(9, 6, 1.5);
    sheet.setFormula(10, 6, QStringLiteral("=SUM(F9:F9)"));
    sheet.setFontName(CellRange::parse(QStringLiteral("A2:I2")), QStringLiteral("Arial"));
    sheet.setFontSize(CellRange::parse(QStringLiteral("A2:I2")), 14);
    sheet.setFontBold(CellRange::parse(QStringLiteral("A2:I2")), true);
    sheet.setBorderWeight(CellRange::parse(QStringLiteral("A2:T2")), xl::xlEdgeTop, xl::xlMedium);
    sheet.copyRows(7, 8, 22);
    sheet.autoFitColumns();
    // Taken after the last change and before the save; anything changed in between would show as a
    // false difference.
    const QStringList before = contents(sheet);
    const QString file = dir.filePath(QStringLiteral("Bericht.xlsx"));
    workbook->save(file);

    // A saved workbook can be loaded in the same way as a template.
    auto back = Workbook::fromTemplate(file);
    EXPECT_EQ(contents(*back->findWorksheet(QStringLiteral("Kontrollliste"))), before);
    EXPECT_TRUE(back->findWorksheet(QStringLiteral("Kontrollliste"))->isFormula(10, 6));
    EXPECT_EQ(contents(*back->findWorksheet(QStringLiteral("NutzungsnachweisWO"))),
              contents(*workbook->findWorksheet(QStringLiteral("NutzungsnachweisWO"))));

    // A workbook now, with the template's print settings kept.
    const QByteArray types = part(file, QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(types.contains("spreadsheetml.sheet.main+xml"));
    EXPECT_FALSE(types.contains("template.main+xml"));
    const QByteArray sheet1 = part(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_TRUE(sheet1.contains("<pageSetup paperSize=\"9\" orientation=\"landscape\""));
    // The formula is stored without its equals sign and without a computed value: the cell ends
    // right after it. The fullCalcOnLoad flag checked below makes the spreadsheet program work out
    // the result when it opens the file.
    EXPECT_TRUE(sheet1.contains("<f>SUM(F9:F9)</f></c>"));
    EXPECT_TRUE(sheet1.contains("<pageSetUpPr fitToPage=\"1\"/>"));
    const QByteArray strings = part(file, QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains("Steuer_x0001_zeichen _x005F_x0041_"));
    EXPECT_TRUE(strings.contains("Müller &amp; Söhne &lt;GmbH&gt;"));
    const QByteArray book = part(file, QStringLiteral("xl/workbook.xml"));
    EXPECT_TRUE(book.contains("fullCalcOnLoad=\"1\""));
    EXPECT_TRUE(book.contains(">Kontrollliste!$7:$8</definedName>"));
    const QByteArray styles = part(file, QStringLiteral("xl/styles.xml"));
    // Spreadsheet programs reserve the first two fills for "none" and "gray125", so both have to
    // be there, in this order, even if no cell uses them.
    EXPECT_TRUE(
        styles.contains("<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
                        "<fill><patternFill patternType=\"gray125\"/></fill>"));
}

// The shipped template's parts, changed by `change`, packed as a new file.
QString repackedTemplate(const QTemporaryDir& dir, const QString& name,
                         const std::function<void(std::map<QString, QByteArray>&)>& change)
{
    const ZipReader source(shippedTemplate(), QStringLiteral("unlesbar"));
    std::map<QString, QByteArray> parts;
    // Every part is in the map before the change is called, so it can alter any of them, and a
    // name not yet there adds a new part.
    for (const QString& entry : source.names())
        parts[entry] = source.read(entry);
    change(parts);
    const QString path = dir.filePath(name);
    ZipWriter zip(path, QStringLiteral("nicht schreibbar"));
    // The map is sorted by name, which puts [Content_Types].xml ahead of the parts under _rels and
    // xl.
    for (const auto& [entry, content] : parts)
        zip.addBuffer(entry, content);
    // The archive has to be complete on disk before the caller opens it by the returned path.
    zip.close();
    return path;
}

// The macro project is entered in three places: the content types, the workbook's relationships
// and a part of its own. The save has to drop it from all of them, since an entry pointing to a
// part that is gone would leave the file inconsistent.
TEST(RoundTripTest, AMacroTemplateBecomesAPlainWorkbook)
{
    QTemporaryDir dir;
    const QString macro =
        repackedTemplate(dir, QStringLiteral("Kontrollliste.xltm"), [](auto& parts) {
            QByteArray& types = parts[QStringLiteral("[Content_Types].xml")];
            types.replace("spreadsheetml.template.main+xml",
                          "ms-excel.template.macroEnabled.main+xml");
            types.replace("</Types>",
                          "<Default Extension=\"bin\" "
                          "ContentType=\"application/vnd.ms-office.vbaProject\"/></Types>");
            parts[QStringLiteral("xl/_rels/workbook.xml.rels")].replace(
                "</Relationships>",
                "<Relationship Id=\"rId9\" Type=\"http://schemas.microsoft.com/office/2006/"
                "relationships/vbaProject\" Target=\"vbaProject.bin\"/></Relationships>");
            parts[QStringLiteral("xl/vbaProject.bin")] = QByteArray("Makros", 6);
            // A cell stored as an ISO date, as some writers do.
            parts[QStringLiteral("xl/worksheets/sheet1.xml")].replace(
                "</sheetData>", "<row r=\"4\"><c r=\"B4\" t=\"d\"><v>2026-12-22T12:00:00</v></c>"
                                "</row></sheetData>");
        });
    auto workbook = Workbook::fromTemplate(macro);
    // Dates are held as days in the spreadsheet's count: 22 December 2026 is day 46378, and noon
    // adds half a day.
    EXPECT_DOUBLE_EQ(workbook->activeSheet().value(4, 2).toDouble(), 46378.5);
    const QString file = dir.filePath(QStringLiteral("Bericht.xlsx"));
    workbook->save(file);
    const ZipReader zip(file, QStringLiteral("unlesbar"));
    EXPECT_FALSE(zip.contains(QStringLiteral("xl/vbaProject.bin")));
    EXPECT_FALSE(zip.read(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("vbaProject"));
    EXPECT_TRUE(zip.read(QStringLiteral("[Content_Types].xml")).contains("sheet.main+xml"));
    EXPECT_FALSE(zip.read(QStringLiteral("[Content_Types].xml")).contains("macroEnabled"));
    EXPECT_FALSE(zip.read(QStringLiteral("[Content_Types].xml")).contains("vbaProject"));
}

TEST(RoundTripTest, TheTemplateFileIsNeverChanged)
{
    QFile file(shippedTemplate());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    auto workbook = Workbook::fromTemplate(shippedTemplate());
    // The change is made in the model and not saved, so the template's bytes have to be the same
    // afterwards.
    workbook->activeSheet().setValue(1, 1, QStringLiteral("geändert"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST(RoundTripTest, DeletedRowsMoveTheDefinedNames)
{
    QTemporaryDir dir;
    auto workbook = Workbook::fromTemplate(shippedTemplate());
    Worksheet& sheet = workbook->activate(QStringLiteral("NutzungsnachweisWO"));
    // Two rows above the repeated title rows go, so the name has to move up by two, from $12:$13
    // to $10:$11.
    sheet.deleteRows(1, 2);
    const QString file = dir.filePath(QStringLiteral("b.xlsx"));
    workbook->save(file);
    EXPECT_TRUE(part(file, QStringLiteral("xl/workbook.xml"))
                    .contains(">NutzungsnachweisWO!$10:$11</definedName>"));
}

// Three ways to fail: a file that is no archive, an archive cut in half, and a path with no file.
// Each message has to name the file, so that the user knows which one is meant.
TEST(RoundTripTest, DamagedOrForeignFilesAreClearErrors)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("Kontrollliste.xlt"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Arbeitsmappeninhalt");
    f.close();
    QFile::copy(shippedTemplate(), dir.filePath(QStringLiteral("cut.xltx")));
    QFile cut(dir.filePath(QStringLiteral("cut.xltx")));
    ASSERT_TRUE(cut.open(QIODevice::ReadWrite));
    // A zip archive keeps its directory at the end, so the first half alone has lost the list of
    // its parts.
    cut.resize(cut.size() / 2);
    cut.close();
    for (const QString& path : {text, dir.filePath(QStringLiteral("cut.xltx")),
                                dir.filePath(QStringLiteral("fehlt.xltx"))}) {
        try {
            Workbook::fromTemplate(path);
            ADD_FAILURE() << path.toStdString();
        } catch (const WorkbookError& e) {
            EXPECT_TRUE(e.message().contains(QDir::toNativeSeparators(path))) << e.what();
        }
    }
}

TEST(RoundTripTest, AFailedWriteLeavesTheTargetAlone)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("Bericht.xlsx"));
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("alt");
    old.close();
    auto workbook = Workbook::createEmpty({QStringLiteral("A")});
    // A sheet name the format forbids makes the write fail half-way.
    kl::sheetData(*kl::workbookData(*workbook).sheets.front()).name = QStringLiteral("A/B");
    // The name was put straight into the data, past the check that createEmpty() makes, so the
    // error comes only from the save.
    EXPECT_THROW(workbook->save(target), WorkbookError);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("alt"));
    // Hidden files are counted too, so a temporary file left beside the target would show.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// Forbidden are an empty name, any of the seven special characters, an apostrophe at the start and
// more than 31 characters; the last example has 31 digits and an x, so it is one too long.
TEST(RoundTripTest, SheetNamesKeepTheFormatsRules)
{
    for (const char* bad : {"", "a:b", "a\\b", "a/b", "a?b", "a*b", "a[b", "a]b", "'ab",
                            "1234567890123456789012345678901x"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(Workbook::createEmpty({QString::fromLatin1(bad)}), WorkbookError);
    }
    // Names that differ only in case count as the same sheet.
    EXPECT_THROW(Workbook::createEmpty({QStringLiteral("A"), QStringLiteral("a")}), WorkbookError);
    EXPECT_NO_THROW(Workbook::createEmpty({QStringLiteral("Nutzungsnachweis (WO) 2026")}));
    auto workbook = Workbook::createEmpty({QStringLiteral("A"), QStringLiteral("B")});
    EXPECT_THROW(workbook->activate(QStringLiteral("C")), WorkbookError);
    // Finding a sheet ignores case as well, and the sheet keeps its own spelling.
    EXPECT_EQ(workbook->activate(QStringLiteral("b")).name(), QStringLiteral("B"));
    EXPECT_EQ(workbook->activeSheet().name(), QStringLiteral("B"));
}

// Compares with the count at the start instead of zero, so workbooks open elsewhere in the process
// do not matter. Destroying a workbook has to lower the count again.
TEST(WorkbookTest, OpenWorkbooksAreCounted)
{
    const int before = Workbook::openCount();
    auto first = Workbook::createEmpty({QStringLiteral("A")});
    auto second = Workbook::createEmpty({QStringLiteral("A")});
    EXPECT_EQ(Workbook::openCount(), before + 2);
    second.reset();
    EXPECT_EQ(Workbook::openCount(), before + 1);
}

} // namespace
} // namespace kl
