/*
 * Checks the two texts reportLabel() makes from a selection, a run number and a time: a
 * description for people and a file name for the workbook. Each case fills a selection and
 * compares both.
 */
#include "output/ReportLabel.h"
#include "reports/ReportRun.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

TEST(ReportLabel, NamesSheetsListsRunAndTime)
{
    const QDateTime time(QDate(2026, 12, 26), QTime(8, 15, 3));
    struct Case {
        QStringList lists;
        bool kontrollliste, wo, na;
        const char* description;
        const char* fileName;
    };
    // With seven lists the description names five and counts 2 more, while the file name takes
    // three and counts 4 more, and names just the first of the two sheets. The last case selects
    // no sheet and still gets "Kontrollliste"; its "../a b" becomes "-a-b" in the file name, with
    // no dots or slash left.
    const Case cases[] = {
        {{"101"},
         true,
         false,
         false,
         "Kontrollliste – Liste 101 – Lauf 2 vom 26.12.2026 08:15:03",
         "Kontrollliste_101_2026-12-26_08-15-03_Lauf-2.xlsx"},
        {{"1", "2", "3", "4", "5", "6", "7"},
         false,
         true,
         true,
         "NutzungsnachweisWO, NutzungsnachweisNA – Listen 1, 2, 3, 4, 5 und 2 weitere – Lauf 2 "
         "vom 26.12.2026 08:15:03",
         "NutzungsnachweisWO_1_2_3_und-4-weitere_2026-12-26_08-15-03_Lauf-2.xlsx"},
        // A list number is database text: the file name takes only its
        // harmless part.
        {{"../a b"},
         false,
         false,
         false,
         "Kontrollliste – Liste ../a b – Lauf 2 vom 26.12.2026 08:15:03",
         "Kontrollliste_-a-b_2026-12-26_08-15-03_Lauf-2.xlsx"},
    };
    for (const Case& c : cases) {
        ReportSelection selection;
        selection.listNumbers = c.lists;
        selection.kontrollliste = c.kontrollliste;
        selection.nutzungsnachweisWO = c.wo;
        selection.nutzungsnachweisNA = c.na;
        const ReportLabel label = reportLabel(selection, 2, time);
        EXPECT_EQ(label.description, QString::fromUtf8(c.description));
        EXPECT_EQ(label.fileName, QString::fromUtf8(c.fileName));
    }
}

} // namespace
} // namespace kl
