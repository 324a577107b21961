// The template reader with a save and a read-back: a template is refused or
// gives a sound workbook file.

#include "FuzzSupport.h"

#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    kl::fuzz::startQt();
    const QString templatePath = kl::fuzz::scratchPath(QStringLiteral("t.xltx"));
    if (!kl::fuzz::writePackage(data, size, templatePath))
        return 0;
    std::unique_ptr<kl::Workbook> workbook;
    try {
        workbook = kl::Workbook::fromTemplate(templatePath);
    } catch (const kl::WorkbookError&) {
        return 0; // refused, with a message
    }
    const QString saved = kl::fuzz::scratchPath(QStringLiteral("out.xlsx"));
    try {
        kl::Worksheet& sheet = workbook->activeSheet();
        sheet.setValue(20, 1, QStringLiteral("=cmd|' /C calc'!A0 & <x>"));
        sheet.setFormula(21, 1, QStringLiteral("=SUM(A1:A2)"));
        sheet.deleteRows(2, 3);
        workbook->save(saved);
    } catch (const kl::WorkbookError&) {
        return 0;
    }
    kl::fuzz::checkSavedPackage(saved);
    return 0;
}
