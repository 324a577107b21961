/*
 * Builds a small workbook, saves it to a temporary folder, reads single parts back out of the zip
 * file and compares them with reference files from the source tree. The comparison is textual, so
 * a change in attribute order or style numbering shows up as a difference even if the workbook
 * means the same.
 */
#include "workbook/Workbook.h"
#include "workbook/ZipArchive.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

QByteArray referencePart(const char* name)
{
    // KL_SOURCE_DIR must be a string literal, as it is joined to the path at compile time. If the
    // file cannot be opened, the check reports its name and the result is empty.
    QFile file(QStringLiteral(KL_SOURCE_DIR "/tests/workbook/data/") + QString::fromLatin1(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().trimmed();
}

// The parts the writer makes for a small sheet, held against reference files
// checked by hand: styles de-duplicated, strings shared, formulas without "=".
TEST(WrittenPartsTest, PartsMatchTheReferenceFiles)
{
    auto workbook = Workbook::createEmpty({QStringLiteral("Blatt1")});
    Worksheet& sheet = workbook->activeSheet();
    sheet.setValue(1, 1, QStringLiteral("Summe "));
    sheet.setFontBold(CellRange::parse(QStringLiteral("A1:B1")), true);
    sheet.setNumberFormat(CellRange::parse(QStringLiteral("B2:B3")), QStringLiteral("0.000"));
    sheet.setValue(2, 2, 1.5);
    sheet.setValue(3, 2, 2.25);
    // The quotes, the ampersand and the less-than sign need care in XML, so this formula also
    // tests escaping.
    sheet.setFormula(4, 2, QStringLiteral("=SUM(B2:B3)&\"<\""));
    sheet.setValue(5, 1, QStringLiteral("Summe "));
    sheet.setValue(5, 2, QStringLiteral("a\nb"));
    for (int index : {xl::xlEdgeLeft, xl::xlEdgeTop, xl::xlEdgeBottom, xl::xlEdgeRight})
        sheet.setBorderLineStyle(CellRange::parse(QStringLiteral("A2:B3")), index,
                                 xl::xlContinuous);
    // Changes the top edge of row 2 alone, so rows 2 and 3 need different borders.
    sheet.setBorderWeight(CellRange::parse(QStringLiteral("A2:B2")), xl::xlEdgeTop, xl::xlMedium);
    sheet.merge(CellRange::parse(QStringLiteral("A6:C6")));
    // Declared before the reader, so the reader is destroyed first and the folder is removed after
    // that.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.xlsx"));
    workbook->save(file);
    const ZipReader zip(file, QStringLiteral("unlesbar"));
    const std::pair<const char*, const char*> parts[] = {
        {"xl/styles.xml", "styles.xml"},
        {"xl/worksheets/sheet1.xml", "sheet1.xml"},
        {"xl/sharedStrings.xml", "sharedStrings.xml"},
        {"xl/workbook.xml", "workbook.xml"},
        {"[Content_Types].xml", "content-types.xml"},
    };
    for (const auto& [part, reference] : parts)
        EXPECT_EQ(zip.read(QString::fromLatin1(part)).trimmed().toStdString(),
                  referencePart(reference).toStdString());
}

} // namespace
} // namespace kl
