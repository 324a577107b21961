/*
 * Checks how references inside formula text follow a change of the sheet: two tests delete rows 9
 * to 800, one moves a pasted formula by an offset. They work on plain strings, with no workbook
 * built, and compare the whole resulting formula, so text that is not a reference must come back
 * unchanged too.
 */
#include "workbook/FormulaReferences.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

struct DeleteCase {
    const char* before;
    const char* after;
};

// Rows 9 to 800 of "Kontrollliste" deleted, the formula standing on that sheet.
TEST(FormulaReferencesTest, RowDeleteMovesCutsAndBreaksReferences)
{
    // The deletion takes 800 - 9 + 1 = 792 rows, so row 900 becomes 108. A range end inside the
    // gap is pulled to its edge: B5:B700 ends at B8, B700:B900 starts at B9.
    const DeleteCase cases[] = {
        {"=SUM(B801:B805)", "=SUM(B9:B13)"},
        {"=SUM(B5:B805)", "=SUM(B5:B13)"},
        {"=SUM(B5:B700)", "=SUM(B5:B8)"},
        {"=SUM(B700:B900)", "=SUM(B9:B108)"},
        {"=A700+1", "=#REF!+1"},
        {"=SUM(B10:B20)", "=SUM(#REF!)"},
        {"=$A$801*2", "=$A$9*2"},
        {"=A1&\"B900\"", "=A1&\"B900\""},
        {"=LOG10(A900)", "=LOG10(A108)"},
        {"=Other!A900+A900", "=Other!A900+A108"},
        {"='Kontrollliste'!$7:$8", "='Kontrollliste'!$7:$8"},
        {"='Kontrollliste'!$A$1:$T$900", "=Kontrollliste!$A$1:$T$108"},
        {"=Kontrollliste!$A$1:$T$900", "=Kontrollliste!$A$1:$T$108"},
        {"=SUM(A:A)", "=SUM(A:A)"},
        {"=Summe1+A2", "=Summe1+A2"},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(formulaAfterRowDelete(QString::fromLatin1(c.before),
                                        QStringLiteral("Kontrollliste"), true, 9, 800),
                  QString::fromLatin1(c.after));
    }
}

TEST(FormulaReferencesTest, ReferencesWithoutSheetBelongToTheFormulasSheet)
{
    // On another sheet, only references that name the sheet move.
    EXPECT_EQ(formulaAfterRowDelete(QStringLiteral("=A900+'Kontrollliste'!A900"),
                                    QStringLiteral("Kontrollliste"), false, 9, 800),
              QStringLiteral("=A900+Kontrollliste!A108"));
}

TEST(FormulaReferencesTest, PastedFormulaMovesRelativeParts)
{
    const DeleteCase cases[] = {
        {"=SUM(B14:B16)", "=SUM(B29:B31)"},
        {"=$B$14+B$14+$B14", "=$B$14+B$14+$B29"},
        {"=A1", "=#REF!"},
    };
    EXPECT_EQ(formulaMoved(QString::fromLatin1(cases[0].before), 15, 0),
              QString::fromLatin1(cases[0].after));
    EXPECT_EQ(formulaMoved(QString::fromLatin1(cases[1].before), 15, 0),
              QString::fromLatin1(cases[1].after));
    // One row up from row 1 would be row 0, so the reference breaks.
    EXPECT_EQ(formulaMoved(QString::fromLatin1(cases[2].before), -1, 0),
              QString::fromLatin1(cases[2].after));
}

} // namespace
} // namespace kl
