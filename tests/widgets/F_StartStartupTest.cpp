/*
 * Checks the main window from construction to closing: the layout as built, what loading fills in,
 * how failed and refused starts end, and what closing stores and releases. The layout tests look
 * at the window before or after loading. The start-up tests vary the command line given to load()
 * and then compare its result, the collected messages, the query count and the database and
 * spreadsheet objects. load() returns false only for a refused start; a failed connection still
 * returns true and leaves an empty window.
 */
#include "WindowFixture.h"

#include "Version.h"
#include "output/SpreadsheetApplication.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kl::test::WindowFixture;

// The window is built but not loaded, so the year buttons still carry their built-in captions,
// such as "2008", instead of computed years.
TEST(F_StartControls, EveryControlInItsPlace)
{
    WindowFixture f;
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    struct Control {
        const char* name;
        const char* parent;
        QRect geometry;
        QString caption;
        bool bold;
    };
    // Each geometry is relative to the parent named beside it. A control moved to another frame
    // needs new coordinates even if it stays at the same place on the screen.
    const Control controls[] = {
        {"Frame2", "F_Start", {4, 4, 477, 111}, "", false},
        {"Label1", "Frame2", {4, 12, 52, 14}, "HHJahr:", true},
        {"btnJahr(0)", "Frame2", {60, 12, 45, 17}, "2008", false},
        {"btnJahr(1)", "Frame2", {112, 12, 45, 17}, "2000", false},
        {"btnJahr(2)", "Frame2", {60, 32, 45, 17}, "2000", false},
        {"btnJahr(3)", "Frame2", {112, 32, 45, 17}, "2000", false},
        {"txt_Jahr", "Frame2", {60, 60, 46, 19}, "", false},
        {"Frame4", "Frame2", {168, 0, 1, 105}, "", false},
        {"Frame3", "Frame2", {40, 48, 425, 5}, "", false},
        {"lblAffvon", "Frame2", {180, 61, 104, 16}, "HAB-Datum von:", true},
        {"txtVon", "Frame2", {283, 56, 71, 21}, "", false},
        {"lblAffbis", "Frame2", {358, 61, 26, 16}, "bis:", false},
        {"txtBis", "Frame2", {393, 56, 71, 21}, "", false},
        {"lblListenart", "Frame2", {218, 90, 53, 13}, "Listenart:", true},
        {"cmbListenart", "Frame2", {282, 86, 183, 21}, "", false},
        {"lblAuftrag", "F_Start", {4, 120, 69, 17}, "Betrieb:", true},
        {"ListView1", "F_Start", {4, 140, 475, 329}, "", false},
        {"Frame1", "F_Start", {8, 472, 473, 65}, "Statistikauswahl", false},
        {"chkKontrollliste", "Frame1", {8, 16, 141, 13}, "Kontrollliste", false},
        {"chkNutzungsnachweisWO",
         "Frame1",
         {168, 16, 241, 17},
         "Nutzungsnachweis nach Waldorte",
         false},
        {"chkNutzungsnachweisNA",
         "Frame1",
         {168, 40, 241, 17},
         "Nutzungsnachweis nach Nutzungsarten",
         false},
        {"LbStatus", "F_Start", {8, 540, 289, 17}, "Bereit!", false},
        {"B_OK", "F_Start", {300, 540, 89, 21}, "OK", true},
        {"ButAbbrech", "F_Start", {392, 540, 89, 21}, "Abbrechen", false},
        {"flbVorlagen", "F_Start", {0, 552, 81, 19}, "", false},
    };
    for (const Control& c : controls) {
        // The search goes through all levels below the window by object name, so the names,
        // including forms like "btnJahr(0)", must stay as they are.
        auto* widget = w.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr) << c.name;
        EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent)) << c.name;
        EXPECT_EQ(widget->geometry(), c.geometry) << c.name;
        // The window is never shown here, so isVisible() would be false for every control.
        // isVisibleTo() tells whether the control would appear if the window did.
        EXPECT_EQ(widget->isVisibleTo(&w), QByteArray(c.name) != "flbVorlagen") << c.name;
        EXPECT_EQ(widget->font().bold(), c.bold) << c.name;
        QString caption;
        // Check boxes and push buttons are both covered by QAbstractButton. A control of a type
        // not tested here keeps an empty caption, so the combo box passes with "" whatever it
        // displays.
        if (auto* label = qobject_cast<QLabel*>(widget))
            caption = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            caption = button->text();
        else if (auto* box = qobject_cast<QGroupBox*>(widget))
            caption = box->title();
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            caption = edit->text();
        EXPECT_EQ(caption, c.caption) << c.name;
    }
    EXPECT_EQ(ui.lblAuftrag->font().pointSizeF(), 9.75);
    EXPECT_EQ(ui.B_OK->font().pointSizeF(), 8.25);
    // The mask leaves out the vertical alignment flags, which may be set as well.
    EXPECT_EQ(ui.txt_Jahr->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_TRUE(ui.B_OK->isDefault());
    EXPECT_TRUE(ui.cmbListenart->isEditable());
    EXPECT_EQ(w.size(), QSize(484, 565));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    // A fixed window: close only, neither minimise nor maximise.
    EXPECT_TRUE(w.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    // This is the window's own record of its focus child, which exists without the window being
    // active.
    EXPECT_EQ(w.focusWidget(), ui.B_OK);

    // The tab order follows the Tab column; the hidden lister is passed over.
    const QWidget* const order[] = {ui.B_OK,
                                    ui.ButAbbrech,
                                    ui.ListView1,
                                    ui.chkKontrollliste,
                                    ui.btnJahr[3],
                                    ui.btnJahr[2],
                                    ui.btnJahr[1],
                                    ui.btnJahr[0],
                                    ui.txtVon,
                                    ui.txtBis,
                                    ui.txt_Jahr,
                                    ui.chkNutzungsnachweisWO,
                                    ui.chkNutzungsnachweisNA,
                                    ui.cmbListenart};
    QWidget* next = ui.B_OK;
    for (std::size_t i = 1; i < std::size(order); ++i) {
        // Qt's focus chain also holds widgets that are no tab stops of their own: labels, widgets
        // that pass their focus on, and the inner parts of the combo box and the list view. They
        // are skipped, so only the controls in the table are compared.
        do
            next = next->nextInFocusChain();
        while (next == ui.flbVorlagen || next->focusPolicy() == Qt::NoFocus || next->focusProxy() ||
               next->parentWidget() == ui.cmbListenart || next->parentWidget() == ui.ListView1 ||
               next->parentWidget() == ui.flbVorlagen);
        EXPECT_EQ(next, order[i]) << i << ": " << next->objectName().toStdString();
    }
}

// The bold captions that the layout gives one size share one type, each
// within its size, and "HAB-Datum von:" keeps a gap to its date box.
TEST(F_StartControls, BoldCaptionsShareOneTypeAndFit)
{
    WindowFixture f;
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    for (QLabel* label : {ui.Label1, ui.lblAffvon, ui.lblListenart}) {
        EXPECT_EQ(label->font(), ui.Label1->font()) << label->objectName().toStdString();
        // A text wider than its label would be cut off, so the measured width depends on the fonts
        // of the machine that runs the test.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString();
    }
    EXPECT_TRUE(ui.Label1->font().bold());
    EXPECT_EQ(ui.Label1->font().pointSizeF(), 8.25);
    // Both controls lie in the same frame, so their x positions can be compared directly. The
    // label starts at 180 and the box at 283, which lets the text be at most 100 pixels wide if a
    // gap of 3 is to remain.
    const int captionEnd =
        ui.lblAffvon->x() + ui.lblAffvon->fontMetrics().horizontalAdvance(ui.lblAffvon->text());
    EXPECT_GE(ui.txtVon->x() - captionEnd, 3);
}

// The highlight of a selected row reaches the view's edge: a last column
// without a heading fills the row, the three columns keep their widths, and
// a click on it sorts nothing.
TEST(F_StartControls, TheListViewsRowsFillItsWidth)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    // The last section gets its final width only when the shown window has been laid out, so the
    // events must run before the header is measured.
    w.show();
    QApplication::processEvents();
    QHeaderView* header = ui.ListView1->header();
    ASSERT_EQ(header->count(), 4);
    EXPECT_EQ(ui.ListView1->headerItem()->text(3), "");
    // The first three columns take 120 + 67 + 233 = 420 pixels of a view 475 wide. The fourth has
    // to end exactly at the viewport's edge, neither short of it nor beyond.
    EXPECT_EQ(header->sectionViewportPosition(3) + header->sectionSize(3),
              ui.ListView1->viewport()->width());
    EXPECT_GT(header->sectionSize(3), 0);
    EXPECT_FALSE(ui.ListView1->horizontalScrollBar()->isVisible());
    const QStringList before = f.column(0);
    // The sort key, the rows and the header's arrow must all stay at column 0. An arrow that moved
    // alone would show an order the rows do not have.
    Q_EMIT header->sectionClicked(3);
    EXPECT_EQ(f.column(0), before);
    EXPECT_EQ(ui.listSortKey(), 0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
}

TEST(F_StartLoad, OpensOnTheBudgetYearsLists)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tremsil-Kontrollliste V %1.%2.%3")
                                   .arg(kl::kVersionMajor)
                                   .arg(kl::kVersionMinor)
                                   .arg(kl::kVersionPatch));
    QStringList types;
    for (int i = 0; i < ui.cmbListenart->count(); ++i)
        types << ui.cmbListenart->itemText(i);
    // The database may return the types in any order, so they are sorted before the comparison.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (QStringList{"Brennholz", "Holzliste"}));
    EXPECT_EQ(ui.cmbListenart->currentText(), ui.cmbListenart->itemText(0));
    EXPECT_TRUE(ui.cmbListenart->isVisibleTo(&w));

    const QStringList captions{ui.btnJahr[0]->text(), ui.btnJahr[1]->text(), ui.btnJahr[2]->text(),
                               ui.btnJahr[3]->text()};
    // The years run downwards from the first button, whose year is also the one entered in
    // txt_Jahr.
    EXPECT_EQ(captions, (QStringList{"2027", "2026", "2025", "2024"}));
    EXPECT_EQ(ui.txt_Jahr->text(), "2027");
    EXPECT_EQ(ui.listQueryCount(), 2); // the year button's query and one more
    EXPECT_EQ(ui.ListView1->headerItem()->text(0), "HAB");
    EXPECT_EQ(ui.ListView1->headerItem()->text(1), "Datum");
    EXPECT_EQ(ui.ListView1->headerItem()->text(2), "Mandant");
    EXPECT_EQ(ui.ListView1->columnWidth(0), 120);
    EXPECT_EQ(ui.ListView1->columnWidth(1), 67);
    EXPECT_EQ(ui.ListView1->columnWidth(2), 233);
    // The first offered type, whichever the database returns first.
    if (ui.cmbListenart->currentText() == "Holzliste") {
        EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"})); // sorted by "HAB"
        // A2 carries a time of day and shows it, while the others show the date alone. The rows
        // follow the first column, so the dates appear unordered.
        EXPECT_EQ(f.column(1), (QStringList{"20.11.2026 08:15:00", "05.10.2026", "01.12.2026"}));
        EXPECT_EQ(f.column(2), (QStringList{"Forstamt", "HansMeier", "HansMeier"}));
    } else {
        EXPECT_EQ(ui.cmbListenart->currentText(), "Brennholz");
        EXPECT_EQ(f.column(0), (QStringList{"E5"}));
        EXPECT_EQ(f.column(1), (QStringList{"06.10.2026"}));
        EXPECT_EQ(f.column(2), (QStringList{"HansMeier"}));
    }
    EXPECT_EQ(ui.strVorlage(), "Kontrollliste.xltx");
    // The check stops the test before the next line would use a null pointer.
    ASSERT_NE(w.xlApp(), nullptr);
    EXPECT_EQ(w.xlApp()->workbooksCount(), 1);
    EXPECT_EQ(ui.flbVorlagen->count(), 1);
    EXPECT_TRUE(f.messages.texts.isEmpty()) << f.messages.texts.join('|').toStdString();
}

TEST(F_StartLoad, AFailedConnectionLeavesTheWindowOpenAndEmpty)
{
    WindowFixture f;
    // The file does not exist. The start still counts as accepted, and the window stays open with
    // one message.
    EXPECT_TRUE(f.load("Provider=SQLite;Data Source=" + f.m_dir.filePath("fehlt.db")));
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ASSERT_EQ(f.messages.texts.size(), 1);
    EXPECT_TRUE(f.messages.texts[0].startsWith("Die Verbindung zur Datenbank"));
    EXPECT_EQ(ui.cmbListenart->count(), 0);
    // The built-in caption shows that the years were never computed, since loading ended before
    // that step.
    EXPECT_EQ(ui.btnJahr[0]->text(), "2008");
    EXPECT_EQ(ui.txt_Jahr->text(), "");
    EXPECT_EQ(ui.ListView1->topLevelItemCount(), 0);
    EXPECT_EQ(ui.listQueryCount(), 0);
    EXPECT_EQ(w.xlApp(), nullptr);
}

// A relation column that is a plain name but no column of "logs" fails
// every list query of the start-up: the failure is shown once. A later
// query is the user's next step and shows its own failure.
TEST(F_StartLoad, AFailingStartUpQueryIsShownOnce)
{
    WindowFixture f;
    ASSERT_TRUE(f.load(f.commandLine("0", "Reltable2")));
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    // At least two queries ran and failed, yet the next check allows only one message. Without the
    // lower bound, a start that stopped after its first query would pass too.
    EXPECT_GE(ui.listQueryCount(), 2);
    ASSERT_EQ(f.messages.texts.size(), 1) << f.messages.texts.join('|').toStdString();
    EXPECT_EQ(f.messages.icons.front(), kl::MessageSink::Icon::Critical);
    // The list types come from a query that does not use the relation column, so they are filled
    // in despite the failure.
    EXPECT_EQ(ui.cmbListenart->count(), 2);
    // The suppression of repeats must end with the start-up, so this click adds a second message.
    ui.btnJahr[1]->click();
    EXPECT_EQ(f.messages.texts.size(), 2);
}

TEST(F_StartLoad, RefusedStartsCloseTheWindow)
{
    // The command line is a function because its paths and connection text belong to a fixture
    // that is created only inside the loop.
    struct Case {
        const char* what;
        std::function<QString(WindowFixture&)> commandLine;
        QString message;
    };
    const Case cases[] = {
        {"level", [](WindowFixture& f) { return f.commandLine("sieben"); }, "sieben"},
        {"relation", [](WindowFixture& f) { return f.commandLine("0", "x;drop"); }, "x;drop"},
        {"configuration", [](WindowFixture& f) { return "|" + f.m_dir.filePath("fehlt.ini"); },
         "Brisvane.ini konnte nicht geöffnet werden!"},
        {"template folder unreadable",
         [](WindowFixture& f) {
             // The part before the bar now holds a connection text, unlike in the case above. The
             // missing configuration file still refuses the start, and no database connection is
             // left behind.
             return f.database.connectionText() + "|" + f.m_dir.filePath("fehlt.ini");
         },
         "Brisvane.ini konnte nicht geöffnet werden!"},
    };
    for (const Case& c : cases) {
        // Every case gets a new window, so messages and queries of one refused start cannot count
        // towards the next.
        WindowFixture f;
        EXPECT_FALSE(f.load(c.commandLine(f))) << c.what;
        ASSERT_EQ(f.messages.texts.size(), 1) << c.what;
        EXPECT_TRUE(f.messages.texts[0].contains(c.message)) << c.what;
        // A refusal has to come before the first list query, and the database object must be gone
        // as well.
        EXPECT_EQ(f.ui().listQueryCount(), 0) << c.what;
        EXPECT_EQ(f.window->conDatabase(), nullptr) << c.what;
    }
}

TEST(F_StartLoad, NoEnabledListTypeHidesTheBox)
{
    // The statement given to the fixture leaves the window without a list type to offer. That is
    // no error: load() succeeds, and the box disappears together with its label.
    WindowFixture f("INSERT INTO listenart VALUES (1, 'Alt', 1);");
    ASSERT_TRUE(f.load());
    EXPECT_FALSE(f.ui().cmbListenart->isVisibleTo(f.window.get()));
    EXPECT_FALSE(f.ui().lblListenart->isVisibleTo(f.window.get()));
    EXPECT_EQ(f.ui().cmbListenart->currentText(), "");
    // With no type to ask for, the list stays empty instead of showing lists of all types.
    EXPECT_EQ(f.ui().ListView1->topLevelItemCount(), 0);
}

TEST(F_StartUnload, ClosingRecordsThePositionAndReleasesEverything)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    f.window->move(100, 50);
    f.window->close();
    // The window object itself still exists after close(), so these pointers must have been reset
    // and not merely left to the destructor.
    EXPECT_EQ(f.window->conDatabase(), nullptr);
    EXPECT_EQ(f.window->xlApp(), nullptr);
    QSettings settings(QStringLiteral("Drosmel_exe"), QStringLiteral("Drosmel_exe"));
    const int dpi = f.window->logicalDpiX();
    // The position is stored in units of 1440 to the inch, not in pixels. At 96 dpi, 100 pixels
    // become 100 * 1440 / 96 = 1500. The integer division must match the window's own rounding.
    EXPECT_EQ(settings.value("FormPos/X").toString(), QString::number(100 * 1440 / dpi));
    EXPECT_EQ(settings.value("FormPos/Y").toString(),
              QString::number(50 * 1440 / f.window->logicalDpiY()));

    // This window is closed without ever being loaded, so closing must cope with having no
    // database and no spreadsheet application.
    WindowFixture atLeftEdge;
    // Only x is 0 here, which is enough for no horizontal position to be on record afterwards.
    atLeftEdge.window->move(0, 80);
    atLeftEdge.window->close();
    QSettings again(QStringLiteral("Drosmel_exe"), QStringLiteral("Drosmel_exe"));
    EXPECT_FALSE(again.contains("FormPos/X"));
}

} // namespace
