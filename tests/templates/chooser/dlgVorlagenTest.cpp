/*
 * Checks the template chooser's layout, the ways to accept a choice and the way to leave without
 * one. The dialogs are shown without an event loop of their own: clicks, key events and signals
 * are delivered directly, so their effect is complete when the call returns. After that, result
 * tells how the dialog ended and chosen gives the name picked.
 */
#include "templates/chooser/dlgVorlagen.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// The first and last names differ only in case, so the tests also show that a name comes back in
// its exact spelling.
const QStringList kNames{"Kontrollliste.xlt", "Kontrollliste.xltx", "kontrollliste.XLT"};

TEST(dlgVorlagen, LayoutAndEntries)
{
    kl::dlgVorlagen dialog(kNames);
    EXPECT_EQ(dialog.windowTitle(), "Tremsil-Auftragsausdruck");
    EXPECT_EQ(dialog.size(), QSize(341, 166));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    // The mask is non-zero as soon as one of the two hints is set, so both must be absent.
    EXPECT_FALSE(dialog.windowFlags() &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(dialog.Frame1->title(), "Vorlage wählen:");
    EXPECT_EQ(dialog.Frame1->geometry(), QRect(8, 8, 329, 129));
    EXPECT_EQ(dialog.lbVorlagen->geometry(), QRect(8, 20, 313, 95));
    EXPECT_EQ(dialog.OKButton->geometry(), QRect(132, 144, 81, 17));
    EXPECT_TRUE(dialog.OKButton->font().bold());
    EXPECT_TRUE(dialog.OKButton->isDefault());
    QStringList shown;
    for (int i = 0; i < dialog.lbVorlagen->count(); ++i)
        shown << dialog.lbVorlagen->item(i)->text();
    EXPECT_EQ(shown, kNames);
    // The first entry is the current and the selected one from the start.
    EXPECT_EQ(dialog.lbVorlagen->currentRow(), 0);
    ASSERT_EQ(dialog.lbVorlagen->selectedItems().size(), 1);
    EXPECT_EQ(dialog.lbVorlagen->selectedItems().first()->text(), kNames.first());
    // The frame draws its caption on its line, in the main window's style.
    EXPECT_EQ(dialog.Frame1->style()->name().toLower(), QStringLiteral("windows"));
}

TEST(dlgVorlagen, OkEnterAndDoubleClickChoose)
{
    struct Case {
        const char* how;
        int selected; // -1: none; -2: as the dialog opens
        QString chosen;
    };
    // In the case with -1 clearSelection leaves row 0 as the current one. The expected empty name
    // therefore shows that the choice goes by the selection and not by the current row.
    const Case cases[] = {
        {"ok", 1, "Kontrollliste.xltx"},          {"enter", 2, "kontrollliste.XLT"},
        {"enter", -2, "Kontrollliste.xlt"},       {"enter", -1, ""},
        {"double-click", 0, "Kontrollliste.xlt"},
    };
    for (const Case& c : cases) {
        // A new dialog for each case, so that no result or selection carries over from the one
        // before.
        kl::dlgVorlagen dialog(kNames);
        dialog.show();
        if (c.selected >= 0)
            dialog.lbVorlagen->setCurrentRow(c.selected);
        else if (c.selected == -1)
            dialog.lbVorlagen->clearSelection();
        const std::string how = c.how;
        if (how == "ok") {
            dialog.OKButton->click();
        } else if (how == "enter") {
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
            // Without an active window there may be no focus widget; the list then receives the
            // key. A key event that a widget ignores travels on to its parent and so can reach the
            // dialog.
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget()
                                                                : dialog.lbVorlagen,
                                    &enter);
        } else {
            // The signal is emitted directly, with no mouse event, so this covers what the dialog
            // does on the signal and not how the list detects a double-click.
            Q_EMIT dialog.lbVorlagen->itemDoubleClicked(dialog.lbVorlagen->item(c.selected));
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.how;
        EXPECT_EQ(dialog.chosen(), c.chosen) << c.how;
    }
}

TEST(dlgVorlagen, TheCloseBoxChoosesNothing)
{
    kl::dlgVorlagen dialog(kNames);
    dialog.show();
    // A row other than the preselected one is picked first, so the dialog is closed with a
    // selection in place.
    dialog.lbVorlagen->item(1)->setSelected(true);
    dialog.close();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

} // namespace
