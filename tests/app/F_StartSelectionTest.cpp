/*
 * Drives the start window's date boxes, year field, list type and list view, and checks the texts,
 * messages, rows and number of list queries that result. Some tests call the LostFocus handlers
 * directly and need no shown window. The others show the window and send real events, so they wait
 * for the focus first and let the event loop run before they look at delayed effects. Query counts
 * are compared with one taken shortly before, not with an absolute number.
 */
#include "WindowFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kl::test::WindowFixture;

// Several passes, because handling one event may queue another. The focus tests see the effects of
// LostFocus only after this.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Waits for the window system to give the focus (offscreen answers at once).
bool waitForFocus(QWidget* widget)
{
    // Gives up after five seconds and returns false, so a missing focus ends the calling test
    // instead of hanging it.
    QDeadlineTimer deadline(5000);
    while (QApplication::focusWidget() != widget && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return QApplication::focusWidget() == widget;
}

TEST(F_StartDates, LeavingABoxRewritesAndQueriesOnlyOnChange)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    struct Step {
        QLineEdit* box;
        QString typed;
        QString after;
        int queries;
        bool message;
    };
    // The rows share one window and run in order, each starting from what the earlier ones left.
    // "1.3.26" therefore costs no query: it is rewritten to the 01.03.2026 already in force.
    // Inserting or moving a row can change the counts of those after it.
    const Step steps[] = {
        {w.txtVon, "1.3.2026", "01.03.2026", 1, false},
        {w.txtVon, "01.03.2026", "01.03.2026", 0, false}, // unchanged
        {w.txtVon, "1.3.26", "01.03.2026", 0, false},     // the same day once rewritten
        {w.txtVon, "31.2.2026", "31.2.2026", 0, true},    // no such day: text stays
        {w.txtVon, "", "", 1, false},                     // emptied
        {w.txtVon, "", "", 0, false},
        {w.txtBis, "31.12.99", "31.12.1999", 1, false}, // before the from-date: accepted
        {w.txtBis, "1.1.", "1.1.", 0, true},
    };
    for (const Step& s : steps) {
        const int before = w.listQueryCount();
        f.messages.texts.clear();
        s.box->setText(s.typed);
        // Setting the text moves no focus, so the handler of the box is called by hand.
        if (s.box == w.txtVon)
            w.txtVon_LostFocus();
        else
            w.txtBis_LostFocus();
        EXPECT_EQ(s.box->text(), s.after) << s.typed.toStdString();
        EXPECT_EQ(w.listQueryCount() - before, s.queries) << s.typed.toStdString();
        EXPECT_EQ(f.messages.texts, s.message ? QStringList{"Ungültige Daten."} : QStringList{})
            << s.typed.toStdString();
    }
}

TEST(F_StartDates, TheDateRangeSelectsTheLists)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    // Setting the list type's text runs no query by itself; the LostFocus calls below do, and pick
    // it up.
    w.cmbListenart->setEditText("Holzliste");
    w.txtVon->setText("6.10.2026");
    w.txtVon_LostFocus();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "C1"})); // from only: up to 2050
    // The upper bound drops C1 and keeps A2, so both ends of the range are seen to work.
    w.txtBis->setText("30.11.2026");
    w.txtBis_LostFocus();
    EXPECT_EQ(f.column(0), (QStringList{"A2"}));
    w.txtVon->setText("");
    w.txtVon_LostFocus();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"})); // to only: no date condition
}

TEST(F_StartYears, AButtonEmptiesTheDatesAndQueriesOncePerFilledBox)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    w.cmbListenart->setEditText("Holzliste");
    w.txtVon->setText("1.10.2026");
    w.txtVon_LostFocus();
    w.txtBis->setText("31.12.2026");
    w.txtBis_LostFocus();

    struct Case {
        int button;
        int queries;
    };
    // On the first click both date boxes are filled: one query for emptying each and one for the
    // year make 3. After that they are empty, and only the year's query is left, whether the
    // button is the same or another.
    for (const Case& c : {Case{2, 3}, Case{2, 1}, Case{1, 1}}) {
        const int before = w.listQueryCount();
        w.btnJahr[c.button]->click();
        EXPECT_EQ(w.listQueryCount() - before, c.queries) << c.button;
        EXPECT_EQ(w.txt_Jahr->text(), w.btnJahr[c.button]->text());
        EXPECT_EQ(w.txtVon->text(), "");
        EXPECT_EQ(w.txtBis->text(), "");
    }
    EXPECT_EQ(f.column(0), (QStringList{"D9"})); // 2026

    // The year field does not compare with its old text as the date boxes do.
    const int before = w.listQueryCount();
    w.txt_Jahr_LostFocus(); // unchanged, still queried
    EXPECT_EQ(w.listQueryCount() - before, 1);
    // Spaces alone count as blank. D9 appears now because no year restricts the list any more.
    w.txt_Jahr->setText("   ");
    w.txt_Jahr_LostFocus();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1", "D9"})); // blank: no year condition
}

TEST(F_StartListType, OnlyAChoiceFromTheListQueries)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const int before = w.listQueryCount();
    w.cmbListenart->setEditText("Keine");
    EXPECT_EQ(w.listQueryCount(), before);
    const int index = w.cmbListenart->findText("Brennholz");
    // Setting the index from code does not emit activated, which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    w.cmbListenart->setCurrentIndex(index);
    Q_EMIT w.cmbListenart->activated(index);
    EXPECT_EQ(w.listQueryCount(), before + 1);
    EXPECT_EQ(f.column(0), (QStringList{"E5"}));
    // A type that is not offered is still used by the next query; it matches nothing and empties
    // the list.
    w.cmbListenart->setEditText("Keine");
    w.txt_Jahr_LostFocus();
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);
}

TEST(F_StartListView, AHeaderClickSortsAndTogglesTheOrder)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    w.cmbListenart->setEditText("Holzliste");
    w.FillListView();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"}));
    struct Click {
        int column;
        Qt::SortOrder order;
        QStringList lists;
    };
    // Each click flips one order shared by all columns: descending, ascending, descending,
    // ascending. The rows depend on their sequence.
    const Click clicks[] = {
        {1, Qt::DescendingOrder, {"A2", "B7", "C1"}}, // by the text, day first
        {1, Qt::AscendingOrder, {"C1", "B7", "A2"}},
        {2, Qt::DescendingOrder, {"B7", "C1", "A2"}}, // a new column takes the opposite order
        {0, Qt::AscendingOrder, {"A2", "B7", "C1"}},
    };
    for (const Click& c : clicks) {
        Q_EMIT w.ListView1->header()->sectionClicked(c.column);
        EXPECT_EQ(w.listSortKey(), c.column);
        EXPECT_EQ(w.listSortOrder(), c.order);
        if (c.column != 2)
            EXPECT_EQ(f.column(0), c.lists) << c.column;
        else
            EXPECT_EQ(f.column(2).first(), "HansMeier");
    }
    w.FillListView(); // a refill keeps the order
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"}));

    // A real click: the header's own flip of its indicator does not change the rule.
    w.show();
    // The geometry is read only after show, when the header has been laid out. The middle of the
    // section keeps clear of its edges, where a press would start resizing.
    QHeaderView* header = w.ListView1->header();
    const QPoint middle(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                        header->height() / 2);
    // Qt reports a section click on the release, so both events are needed. On the release no
    // button is held any more.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, middle, header->viewport()->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &event);
    }
    // The fourth click left column 0 ascending, so this fifth one turns it to descending.
    EXPECT_EQ(w.listSortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(f.column(0), (QStringList{"C1", "B7", "A2"}));
}

// Sends the key press straight to the target and returns once it is handled, so a caller can check
// the text right away. The target need not have the focus.
void press(QWidget* target, int key, const QString& text,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

TEST(F_StartDates, TheKeyFilterActsOnTypedKeys)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    QLineEdit* box = f.window->txtVon;
    struct Case {
        QString text;
        int caret;
        int selectionLength; // selected from the caret backwards
        int key;
        QString typed;
        Qt::KeyboardModifiers modifiers;
        QString after;
    };
    // Text, caret and selection are set anew for each row, so the rows are independent. A third
    // digit in a row is refused, as is a character beyond the tenth, unless a selection makes
    // room: typing 1 over "2008" gives "12.03.1".
    const Case cases[] = {
        {"", 0, 0, Qt::Key_1, "1", Qt::NoModifier, "1"},
        {"12", 2, 0, Qt::Key_3, "3", Qt::NoModifier, "12"},
        {"12", 2, 0, Qt::Key_Period, ".", Qt::NoModifier, "12."},
        {"12.03.2008", 10, 0, Qt::Key_9, "9", Qt::NoModifier, "12.03.2008"},
        {"12.03.2008", 10, 4, Qt::Key_1, "1", Qt::NoModifier, "12.03.1"},
        {"12", 2, 0, Qt::Key_A, "a", Qt::NoModifier, "12"},
        {"12", 2, 0, Qt::Key_Slash, "/", Qt::NoModifier, "12"},
        {"12", 2, 0, Qt::Key_Backspace, "\b", Qt::NoModifier, "1"},
        {"12", 2, 0, Qt::Key_V, "\x16", Qt::ControlModifier, "12"},
        {"12", 0, 0, Qt::Key_Delete, "\x7f", Qt::NoModifier, "2"},     // edits, types nothing
        {"12", 2, 2, Qt::Key_Delete, "\x7f", Qt::ShiftModifier, "12"}, // cuts
    };
    for (const Case& c : cases) {
        box->setText(c.text);
        box->setCursorPosition(c.caret);
        // A negative length selects to the left: caret 10 with length 4 covers positions 6 to 9.
        if (c.selectionLength > 0)
            box->setSelection(c.caret, -c.selectionLength);
        press(box, c.key, c.typed, c.modifiers);
        EXPECT_EQ(box->text(), c.after) << c.text.toStdString() << " + " << c.typed.toStdString();
    }
}

TEST(F_StartFocus, EnterMovesOnAndOnlyFocusMovesRunLostFocus)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    w.show();
    w.activateWindow();
    w.txtVon->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocus(w.txtVon));

    for (const char c : QByteArray("1.3.2026"))
        press(w.txtVon, c == '.' ? Qt::Key_Period : Qt::Key_0 + (c - '0'), QString(QChar(c)));
    EXPECT_EQ(w.txtVon->text(), "1.3.2026");
    const int before = w.listQueryCount();
    // Enter moves the focus at once, but the LostFocus work comes later through the event loop.
    // That is why the text is still as typed here and rewritten only after settle.
    press(w.txtVon, Qt::Key_Return, "\r");
    EXPECT_EQ(w.txtVon->text(), "1.3.2026"); // Enter types nothing
    EXPECT_EQ(QApplication::focusWidget(), w.txtBis);
    settle();
    EXPECT_EQ(w.txtVon->text(), "01.03.2026");
    EXPECT_EQ(w.listQueryCount(), before + 1);

    // Only txtBis selects its whole text on getting the focus, by the mouse too.
    w.txtVon->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_FALSE(w.txtVon->hasSelectedText());
    w.txtBis->setText("31.12.2026");
    w.txtBis->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(w.txtBis->selectedText(), "31.12.2026");
    // Leaving txtVon a second time brought no query, since its rewritten text had not changed.
    EXPECT_EQ(w.listQueryCount(), before + 1);

    // Another window taking the activation runs no LostFocus.
    w.txtBis->setText("1.1.");
    QWidget other;
    other.show();
    other.activateWindow();
    settle();
    EXPECT_TRUE(f.messages.texts.isEmpty());

    // Leaving the box inside the window does, once, and the focus comes back.
    w.activateWindow();
    // The focus must be back in txtBis first, or the next step would not be leaving it.
    ASSERT_TRUE(waitForFocus(w.txtBis));
    w.txt_Jahr->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(f.messages.texts, QStringList{"Ungültige Daten."});
    EXPECT_EQ(QApplication::focusWidget(), w.txtBis);
    // Settling once more shows that handing the focus back does not bring a second message.
    settle();
    EXPECT_EQ(f.messages.texts.size(), 1);
    EXPECT_EQ(w.listQueryCount(), before + 1); // txt_Jahr never lost the focus
}

TEST(F_StartFocus, TabMovesOnFromADateBox)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    w.show();
    w.activateWindow();
    w.txtVon->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocus(w.txtVon));
    // No settle is needed here, as the focus moves while the key is being handled. Qt reports
    // Shift+Tab as Key_Backtab.
    press(w.txtVon, Qt::Key_Tab, "\t");
    EXPECT_EQ(QApplication::focusWidget(), w.txtBis);
    press(w.txtBis, Qt::Key_Backtab, "\t", Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), w.txtVon);
}

// A typed list type stays as typed: no completion to an offered one.
TEST(F_StartListType, TypedTextStaysAsTyped)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    w.show();
    w.activateWindow();
    w.cmbListenart->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocus(w.cmbListenart));
    QLineEdit* edit = w.cmbListenart->lineEdit();
    edit->clear();
    const int before = w.listQueryCount();
    // The lower-case start of the offered "Holzliste" is what a completing combo box would extend.
    // Key codes are counted from A, so 'h' becomes Key_A + 7.
    for (const char c : QByteArray("holz"))
        press(edit, Qt::Key_A + (c - 'a'), QString(QChar(c)));
    settle();
    EXPECT_EQ(w.cmbListenart->currentText(), "holz");
    EXPECT_EQ(w.listQueryCount(), before);
    // The query takes "holz" literally and finds nothing, where a completed text would have filled
    // the list.
    w.txt_Jahr_LostFocus();
    EXPECT_EQ(w.ListView1->topLevelItemCount(), 0);
}

// Enter in the list type's text field is no choice from the list: it presses
// OK on the lists selected, as in any other field without a key of its own.
TEST(F_StartListType, EnterInTheTextFieldPressesOk)
{
    // Declared before the fixture, so that it outlives the window whose click handler counts into
    // it.
    int okClicks = 0;
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    // Answers a request for the save path with an empty string, so OK can be pressed with nobody
    // there to choose one.
    w.setSavePathAsker([] { return QString(); });
    QObject::connect(w.B_OK, &QPushButton::clicked, &w, [&okClicks] { ++okClicks; });
    w.show();
    w.activateWindow();
    w.cmbListenart->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocus(w.cmbListenart));
    w.cmbListenart->setEditText("Holzliste");
    w.FillListView();
    w.ListView1->topLevelItem(0)->setSelected(true);
    const int before = w.listQueryCount();
    // The rows still come from "Holzliste". Had Enter counted as a choice, the query count would
    // have risen.
    w.cmbListenart->setEditText("Brennholz"); // an offered text, typed
    press(w.cmbListenart, Qt::Key_Return, "\r");
    settle();
    EXPECT_EQ(w.listQueryCount(), before);
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(w.ListView1->selectedItems().size(), 1);

    // A key that picks from the list still chooses.
    press(w.cmbListenart, Qt::Key_Down, QString());
    settle();
    // The arrow key changes the current item, which counts as a choice and queries once, without
    // pressing OK again.
    EXPECT_EQ(w.listQueryCount(), before + 1);
    EXPECT_EQ(okClicks, 1);
}

} // namespace
