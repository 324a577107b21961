#include "WindowDriver.h"
#include "WindowFixture.h"

#include "output/SpreadsheetApplication.h"
#include "output/ViewerLauncher.h"
#include "workbook/Workbook.h"
#include "workbook/Worksheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kl::test::WindowFixture;

// Stand-ins for Calc and the desktop's opener: small scripts, started and
// watched as the real ones would be.
class StandInViewers : public kl::ViewerLauncher {
public:
    StandInViewers(QString soffice, QString opener)
        : m_soffice(std::move(soffice)), m_opener(std::move(opener))
    {
    }
    QString findProgram(const QString& name) const override
    {
        if (name == QStringLiteral("soffice"))
            return m_soffice;
        return name == QStringLiteral("xdg-open") ? m_opener : QString();
    }

private:
    QString m_soffice;
    QString m_opener;
};

bool waitUntil(const std::function<bool()>& done, int milliseconds = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return done();
}

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

// A script that notes the file it was given (its last argument) in handed,
// then does what body says.
QString writeScript(const QString& path, const QString& handed, const char* body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(QStringLiteral("#!/bin/sh\nfor last; do :; done\nprintf '%s\\n' \"$last\" >> "
                              "'%1'\n%2\n")
                   .arg(handed, QString::fromUtf8(body))
                   .toUtf8());
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The list headers of a saved workbook's Kontrollliste.
QStringList savedLists(const QString& path)
{
    QStringList headers;
    const auto workbook = kl::Workbook::fromTemplate(path);
    const kl::Worksheet* sheet = workbook->findWorksheet("Kontrollliste");
    if (!sheet)
        return headers;
    for (int row = 1; row <= sheet->lastUsedRow(); ++row)
        if (sheet->value(row, 1).toString().startsWith("HAB: "))
            headers << sheet->value(row, 1).toString();
    return headers;
}

// However the viewer fails to show a report - a LibreOffice without
// windows, one that ends at once with success or crashes later, an opener
// that finds no program - the user is told and asked where to save it, in a
// dialog that names the report; the saved workbook is complete, and a
// report the user declines to save is gone afterwards.
TEST(F_StartViewer, AReportThatNoViewerShowedIsOfferedForSaving)
{
    struct Case {
        const char* what;
        const char* calc;   // nullptr: none; the body of its script
        bool calcWindows;   // a GUI plugin beside it
        const char* opener; // nullptr: none
        bool save;          // else the user declines
    };
    const Case cases[] = {
        {"Calc without windows, no opener", "exit 0", false, nullptr, true},
        {"Calc without windows, opener without a method", "exit 0", false, "exit 3", true},
        {"Calc that ends at once with success", "exit 0", true, nullptr, true},
        {"Calc that crashes after 3 s", "sleep 3; kill -SEGV $$", true, nullptr, true},
        {"opener without a method", nullptr, false, "exit 3", true},
        {"opener with success and no program", nullptr, false, "exit 0", true},
        {"opener without a method, user declines", nullptr, false, "exit 3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowFixture f;
        const QDir dir(f.m_dir.path());
        ASSERT_TRUE(dir.mkpath("lo/program"));
        const QString handed = dir.filePath("handed");
        const QString calc =
            c.calc ? writeScript(dir.filePath("lo/program/soffice"), handed, c.calc) : QString();
        if (c.calcWindows)
            QFile(dir.filePath("lo/program/libvclplug_gtk3lo.so")).open(QIODevice::WriteOnly);
        const QString opener =
            c.opener ? writeScript(dir.filePath("xdg-open"), handed, c.opener) : QString();
        const QString copies = dir.filePath("Berichte");
        f.window->setSpreadsheetFactory([calc, opener, copies] {
            return std::make_unique<kl::SpreadsheetApplication>(
                std::make_unique<StandInViewers>(calc, opener), copies);
        });
        ASSERT_TRUE(f.load());
        kl::F_Start& w = *f.window;
        const kl::test::WindowDriver ui(w);
        w.show();
        ui.chkKontrollliste->setChecked(true);
        ui.ListView1->topLevelItem(1)->setSelected(true);
        const QString list = ui.ListView1->topLevelItem(1)->text(0);
        const QString saved = dir.filePath("bericht.xlsx");
        QStringList captions;
        QStringList fileNames;
        w.setSavePathAsker([&](const QString& caption, const QString& fileName) {
            captions << caption;
            fileNames << fileName;
            return c.save ? saved : QString();
        });
        ui.B_OK->click();
        EXPECT_EQ(ui.LbStatus->text(), "Fertig!");

        ASSERT_TRUE(waitUntil([&] { return !captions.isEmpty(); }));
        EXPECT_EQ(f.messages.texts, QStringList{"Excel konnte nicht gestartet werden."});
        ASSERT_EQ(captions.size(), 1);
        EXPECT_TRUE(captions.first().startsWith("Arbeitsmappe speichern: Kontrollliste – Liste " +
                                                list + " – Lauf 1 vom "))
            << captions.first().toStdString();
        EXPECT_TRUE(fileNames.first().startsWith("Kontrollliste_" + list + "_"))
            << fileNames.first().toStdString();
        if (c.save) {
            EXPECT_EQ(savedLists(saved), QStringList{"HAB: " + list});
        } else {
            EXPECT_FALSE(QFile::exists(saved));
        }
        // What a viewer was given goes once the user has decided; only the
        // Calc that was passed over was never given a file.
        QApplication::processEvents();
        for (const QString& file : readAll(handed).split('\n', Qt::SkipEmptyParts))
            EXPECT_FALSE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ(readAll(handed).isEmpty(), !c.opener && !c.calcWindows);
    }
}

// Two reports that crash with their viewers are offered one after the
// other, each named by its own run.
TEST(F_StartViewer, TwoRescuedReportsAreToldApart)
{
    WindowFixture f;
    const QDir dir(f.m_dir.path());
    ASSERT_TRUE(dir.mkpath("lo/program"));
    const QString calc =
        writeScript(dir.filePath("lo/program/soffice"), dir.filePath("handed"), "sleep 3; exit 1");
    QFile(dir.filePath("lo/program/libvclplug_gtk3lo.so")).open(QIODevice::WriteOnly);
    f.window->setSpreadsheetFactory([calc] {
        return std::make_unique<kl::SpreadsheetApplication>(
            std::make_unique<StandInViewers>(calc, QString()));
    });
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    w.show();
    ui.chkKontrollliste->setChecked(true);
    QStringList captions;
    QStringList lists;
    w.setSavePathAsker([&](const QString& caption, const QString&) {
        captions << caption;
        return dir.filePath(QStringLiteral("bericht-%1.xlsx").arg(captions.size()));
    });
    for (int row : {0, 1}) {
        ui.ListView1->clearSelection();
        ui.ListView1->topLevelItem(row)->setSelected(true);
        lists << ui.ListView1->topLevelItem(row)->text(0);
        ui.B_OK->click();
    }
    ASSERT_TRUE(waitUntil([&] { return captions.size() == 2; }));
    EXPECT_NE(captions.at(0), captions.at(1));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(captions.at(i).contains(
            QStringLiteral("Liste %1 – Lauf %2 vom ").arg(lists.at(i)).arg(i + 1)))
            << captions.at(i).toStdString();
        EXPECT_EQ(savedLists(dir.filePath(QStringLiteral("bericht-%1.xlsx").arg(i + 1))),
                  QStringList{"HAB: " + lists.at(i)});
    }
}

} // namespace
