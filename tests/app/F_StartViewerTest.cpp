/*
 * Drives the report window against a real child process, a shell script written anew for each
 * case, and checks what follows when that process ends. The script notes the path it was handed in
 * a second file, from which the test learns where the report lies. After the click on OK the test
 * polls while Qt events are handled, because the outcome is expected only after the click has
 * returned. A failing end must lead to one message and a saved workbook, a successful end to the
 * removal of the report's file.
 */
#include "WindowFixture.h"

#include "outside/workbook/Workbook.h"
#include "outside/workbook/Worksheet.h"
#include "reports/SpreadsheetApplication.h"
#include "reports/ViewerLauncher.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kl::test::WindowFixture;

// A stand-in for Calc: a small script, started and watched as Calc would be.
class StandInCalc : public kl::ViewerLauncher {
public:
    explicit StandInCalc(QString script) : m_script(std::move(script)) {}
    // Any name but "soffice" gives an empty string, so a viewer installed on the test machine is
    // not picked up through this lookup.
    QString findProgram(const QString& name) const override
    {
        return name == QStringLiteral("soffice") ? m_script : QString();
    }

private:
    QString m_script;
};

// Handles pending Qt events between the checks, since the window can react to the end of the
// process only while events run. The condition is asked once more after the loop, so it must bear
// repeated calls, and one met just at the limit still counts.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return done();
}

// A file that cannot be opened reads as empty text, which lets a caller poll for a file that is
// not written yet.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// The viewer gets the report's file as its last argument; what it does then
// decides. One that fails later than any start-up check offers the report
// for saving; one that hands it on at once with success is a success.
TEST(F_StartViewer, AViewerThatEndsWithAFailureLaterStillOffersTheReport)
{
    struct Case {
        const char* what;
        const char* afterStart;
        bool fails;
    };
    const Case cases[] = {
        {"fails after 3 s", "sleep 3; exit 1", true},
        {"hands over at once", "exit 0", false},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        const QString script = f.m_dir.filePath("soffice");
        const QString handed = f.m_dir.filePath("handed");
        {
            QFile file(script);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The shell loop leaves the last argument in "last", and the path is noted before the
            // case's own command, since that command ends the script.
            file.write(QStringLiteral("#!/bin/sh\nfor last; do :; done\nprintf '%s' \"$last\" > "
                                      "'%1'\n%2\n")
                           .arg(handed, QString::fromUtf8(c.afterStart))
                           .toUtf8());
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        f.window->setSpreadsheetFactory([script] {
            return std::make_unique<kl::SpreadsheetApplication>(
                std::make_unique<StandInCalc>(script));
        });
        ASSERT_TRUE(f.load()) << c.what;
        kl::F_Start& w = *f.window;
        const kl::test::WindowDriver ui(w);
        w.show();
        ui.chkKontrollliste->setChecked(true);
        ui.ListView1->topLevelItem(0)->setSelected(true);
        const QString saved = f.m_dir.filePath("bericht.xlsx");
        int asked = 0;
        // Counting the questions shows a repeated one as well as one that was not due.
        w.setSavePathAsker([&] {
            ++asked;
            return saved;
        });
        ui.B_OK->click();
        // OK returns while the viewer still runs.
        EXPECT_EQ(ui.LbStatus->text(), "Fertig!") << c.what;
        EXPECT_TRUE(f.messages.texts.isEmpty()) << c.what;
        ASSERT_TRUE(waitUntil([&] { return !readAll(handed).isEmpty(); })) << c.what;
        const QString report = readAll(handed);
        EXPECT_TRUE(QFile::exists(report)) << c.what;

        if (c.fails) {
            ASSERT_TRUE(waitUntil([&] { return asked > 0; })) << c.what;
            EXPECT_EQ(f.messages.texts, QStringList{"Excel konnte nicht gestartet werden."});
            EXPECT_EQ(asked, 1);
            const auto workbook = kl::Workbook::fromTemplate(saved);
            kl::Worksheet* sheet = workbook->findWorksheet("Kontrollliste");
            ASSERT_NE(sheet, nullptr);
            // One row was selected, so exactly one "HAB: " heading may stand in column 1 of the
            // saved sheet.
            QStringList headers;
            for (int row = 1; row <= sheet->lastUsedRow(); ++row)
                if (sheet->value(row, 1).toString().startsWith("HAB: "))
                    headers << sheet->value(row, 1).toString();
            EXPECT_EQ(headers, QStringList{"HAB: " + ui.ListView1->topLevelItem(0)->text(0)});
        } else {
            // Ended normally: the file is no longer needed.
            ASSERT_TRUE(waitUntil([&] { return !QFile::exists(report); })) << c.what;
            // One more round of events gives a late message the chance to arrive before its
            // absence is checked.
            QApplication::processEvents();
            EXPECT_TRUE(f.messages.texts.isEmpty()) << c.what;
            EXPECT_EQ(asked, 0);
        }
    }
}

} // namespace
