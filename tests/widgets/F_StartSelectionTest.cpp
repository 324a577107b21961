/*
 * Drives the main window's date boxes, year buttons, list type box and list view, and checks what
 * each action leaves behind. A test builds a WindowFixture, loads it, and works through a
 * WindowDriver. It then compares texts, messages, rows and the change in listQueryCount(). Some
 * tests call the LostFocus handlers directly and need no focus. The focus tests show the window,
 * wait until a field has the focus, and then run the event loop before they check, because the
 * handlers run later than the focus change.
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

// Runs several passes because an event handled in one pass may post another that a later pass has
// to pick up. It does not wait for anything that takes time.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Waits for the window system to give the focus (offscreen answers at once).
bool waitForFocus(QWidget* widget)
{
    // Five seconds bound the wait, so a window system that refuses the focus makes the caller's
    // assertion fail instead of hanging the run.
    QDeadlineTimer deadline(5000);
    while (QApplication::focusWidget() != widget && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The focus is read again after the loop, so a change that arrived together with the deadline
    // still counts.
    return QApplication::focusWidget() == widget;
}

// The handlers are called directly, so neither the shown window nor the real focus plays a part
// here.
TEST(F_StartDates, LeavingABoxRewritesAndQueriesOnlyOnChange)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    struct Step {
        QLineEdit* box;
        QString typed;
        QString after;
        int queries;
        bool message;
    };
    // The steps share one window, and each starts from what the one before left, so their order
    // matters. The first row stores 01.03.2026. "1.3.26" is then rewritten to that same day and
    // costs no query, although the typed text differs. Emptying the box queries once, and emptying
    // it again does not.
    const Step steps[] = {
        {ui.txtVon, "1.3.2026", "01.03.2026", 1, false},
        {ui.txtVon, "01.03.2026", "01.03.2026", 0, false}, // unchanged
        {ui.txtVon, "1.3.26", "01.03.2026", 0, false},     // the same day once rewritten
        {ui.txtVon, "31.2.2026", "31.2.2026", 0, true},    // no such day: text stays
        {ui.txtVon, "", "", 1, false},                     // emptied
        {ui.txtVon, "", "", 0, false},
        {ui.txtBis, "31.12.99", "31.12.1999", 1, false}, // before the from-date: accepted
        {ui.txtBis, "1.1.", "1.1.", 0, true},
    };
    for (const Step& s : steps) {
        // Loading has already run queries, so only the difference over this step is meaningful.
        const int before = ui.listQueryCount();
        f.messages.texts.clear();
        s.box->setText(s.typed);
        if (s.box == ui.txtVon)
            ui.txtVon_LostFocus();
        else
            ui.txtBis_LostFocus();
        EXPECT_EQ(s.box->text(), s.after) << s.typed.toStdString();
        EXPECT_EQ(ui.listQueryCount() - before, s.queries) << s.typed.toStdString();
        // Comparing the whole list also catches a second message, or one in a step that should be
        // silent.
        EXPECT_EQ(f.messages.texts, s.message ? QStringList{"Ungültige Daten."} : QStringList{})
            << s.typed.toStdString();
    }
}

// The three lists are dated 20.11.2026 (A2), 05.10.2026 (B7) and 01.12.2026 (C1), so each limit
// below cuts off exactly one of them.
TEST(F_StartDates, TheDateRangeSelectsTheLists)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    // Setting the text by code runs no query. The new type takes effect with the next one, started
    // by txtVon_LostFocus().
    ui.cmbListenart->setEditText("Holzliste");
    ui.txtVon->setText("6.10.2026");
    ui.txtVon_LostFocus();
    // B7 is dated one day before the from-date and drops out.
    EXPECT_EQ(f.column(0), (QStringList{"A2", "C1"})); // from only: up to 2050
    ui.txtBis->setText("30.11.2026");
    ui.txtBis_LostFocus();
    EXPECT_EQ(f.column(0), (QStringList{"A2"}));
    // C1 lies after the to-date that is still in its box, yet it comes back together with B7.
    ui.txtVon->setText("");
    ui.txtVon_LostFocus();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"})); // to only: no date condition
}

// Emptying a filled date box costs a query of its own, in addition to the one for the year.
TEST(F_StartYears, AButtonEmptiesTheDatesAndQueriesOncePerFilledBox)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ui.cmbListenart->setEditText("Holzliste");
    ui.txtVon->setText("1.10.2026");
    ui.txtVon_LostFocus();
    ui.txtBis->setText("31.12.2026");
    ui.txtBis_LostFocus();

    struct Case {
        int button;
        int queries;
    };
    // The first click finds both dates filled: two queries for emptying them and one for the year
    // make 3. Pressing the same button again finds empty boxes, but still queries once.
    for (const Case& c : {Case{2, 3}, Case{2, 1}, Case{1, 1}}) {
        const int before = ui.listQueryCount();
        ui.btnJahr[c.button]->click();
        EXPECT_EQ(ui.listQueryCount() - before, c.queries) << c.button;
        EXPECT_EQ(ui.txt_Jahr->text(), ui.btnJahr[c.button]->text());
        EXPECT_EQ(ui.txtVon->text(), "");
        EXPECT_EQ(ui.txtBis->text(), "");
    }
    EXPECT_EQ(f.column(0), (QStringList{"D9"})); // 2026

    // Unlike the date boxes, the year box does not compare its text with an earlier one, so every
    // call of its handler costs a query.
    const int before = ui.listQueryCount();
    ui.txt_Jahr_LostFocus(); // unchanged, still queried
    EXPECT_EQ(ui.listQueryCount() - before, 1);
    ui.txt_Jahr->setText("   ");
    ui.txt_Jahr_LostFocus();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1", "D9"})); // blank: no year condition
}

// The query hangs on the combo box's activated signal, not on a change of its text.
TEST(F_StartListType, OnlyAChoiceFromTheListQueries)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    const int before = ui.listQueryCount();
    ui.cmbListenart->setEditText("Keine");
    EXPECT_EQ(ui.listQueryCount(), before);
    const int index = ui.cmbListenart->findText("Brennholz");
    // setCurrentIndex() does not emit activated, which Qt keeps for choices by the user, so the
    // test emits it itself. The count of one more query shows that the index change alone adds
    // none.
    ui.cmbListenart->setCurrentIndex(index);
    Q_EMIT ui.cmbListenart->activated(index);
    EXPECT_EQ(ui.listQueryCount(), before + 1);
    EXPECT_EQ(f.column(0), (QStringList{"E5"}));
    // "Keine" matches no list type. The rows from Brennholz stay until the next query, which then
    // finds nothing.
    ui.cmbListenart->setEditText("Keine");
    ui.txt_Jahr_LostFocus();
    EXPECT_EQ(ui.ListView1->topLevelItemCount(), 0);
}

TEST(F_StartListView, AHeaderClickSortsAndTogglesTheOrder)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ui.cmbListenart->setEditText("Holzliste");
    ui.FillListView();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"}));
    struct Click {
        int column;
        Qt::SortOrder order;
        QStringList lists;
    };
    // The rows build on each other, starting from column 0 ascending. Any click reverses the
    // current order, on the same column or a new one. Dates compare as text: "20.11.2026" is
    // greater than "05.10.2026", and that is greater than "01.12.2026", so descending puts A2
    // first although C1 has the latest date.
    const Click clicks[] = {
        {1, Qt::DescendingOrder, {"A2", "B7", "C1"}}, // by the text, day first
        {1, Qt::AscendingOrder, {"C1", "B7", "A2"}},
        {2, Qt::DescendingOrder, {"B7", "C1", "A2"}}, // a new column takes the opposite order
        {0, Qt::AscendingOrder, {"A2", "B7", "C1"}},
    };
    for (const Click& c : clicks) {
        Q_EMIT ui.ListView1->header()->sectionClicked(c.column);
        EXPECT_EQ(ui.listSortKey(), c.column);
        EXPECT_EQ(ui.listSortOrder(), c.order);
        // B7 and C1 both belong to HansMeier, so their order in column 2 is a tie. Only the top
        // row's text is checked there.
        if (c.column != 2)
            EXPECT_EQ(f.column(0), c.lists) << c.column;
        else
            EXPECT_EQ(f.column(2).first(), "HansMeier");
    }
    ui.FillListView(); // a refill keeps the order
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"}));

    // A real click: the header's own flip of its indicator does not change the rule.
    w.show();
    QHeaderView* header = ui.ListView1->header();
    // The middle of the section keeps clear of its edges, where a press would start resizing the
    // column instead of clicking it.
    const QPoint middle(header->sectionViewportPosition(0) + header->sectionSize(0) / 2,
                        header->height() / 2);
    // A header reports a click only after a press and a release on the same section. Both go to
    // the viewport, which receives the header's mouse input.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, middle, header->viewport()->mapToGlobal(middle), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &event);
    }
    // The last emitted click left column 0 ascending, so one real click has to give descending. If
    // the header's flip counted as well, the order would end up unchanged.
    EXPECT_EQ(ui.listSortOrder(), Qt::DescendingOrder);
    EXPECT_EQ(f.column(0), (QStringList{"C1", "B7", "A2"}));
}

// Delivers a key press straight to the target, whether it has the focus or not, and returns once
// it is handled. No release follows.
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
    QLineEdit* box = f.ui().txtVon;
    struct Case {
        QString text;
        int caret;
        int selectionLength; // selected from the caret backwards
        int key;
        QString typed;
        Qt::KeyboardModifiers modifiers;
        QString after;
    };
    // After "12" a third digit is refused, but a period is accepted. A full date takes no further
    // digit unless a selection makes room: with "2008" selected, typing 1 gives "12.03.1".
    // Backspace and plain Delete still edit, while Ctrl+V and Shift+Delete leave the text as it
    // was.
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
        // A negative length selects backwards: from caret 10, a length of -4 covers "2008".
        if (c.selectionLength > 0)
            box->setSelection(c.caret, -c.selectionLength);
        press(box, c.key, c.typed, c.modifiers);
        EXPECT_EQ(box->text(), c.after) << c.text.toStdString() << " + " << c.typed.toStdString();
    }
}

// This test goes through real focus changes, and "before" stays the base for the query counts to
// its end.
TEST(F_StartFocus, EnterMovesOnAndOnlyFocusMovesRunLostFocus)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    w.show();
    w.activateWindow();
    ui.txtVon->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocus(ui.txtVon));

    // Key codes for digits are consecutive, so '3' gives Qt::Key_3. A QByteArray is looped over
    // because a plain string literal would add its terminating zero as one more key.
    for (const char c : QByteArray("1.3.2026"))
        press(ui.txtVon, c == '.' ? Qt::Key_Period : Qt::Key_0 + (c - '0'), QString(QChar(c)));
    EXPECT_EQ(ui.txtVon->text(), "1.3.2026");
    const int before = ui.listQueryCount();
    press(ui.txtVon, Qt::Key_Return, "\r");
    // The focus has moved on already, but the text is still unformatted: the LostFocus handler
    // runs only when settle() processes events.
    EXPECT_EQ(ui.txtVon->text(), "1.3.2026"); // Enter types nothing
    EXPECT_EQ(QApplication::focusWidget(), ui.txtBis);
    settle();
    EXPECT_EQ(ui.txtVon->text(), "01.03.2026");
    EXPECT_EQ(ui.listQueryCount(), before + 1);

    // Only txtBis selects its whole text on getting the focus, by the mouse too.
    ui.txtVon->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_FALSE(ui.txtVon->hasSelectedText());
    ui.txtBis->setText("31.12.2026");
    ui.txtBis->setFocus(Qt::MouseFocusReason);
    settle();
    EXPECT_EQ(ui.txtBis->selectedText(), "31.12.2026");
    // Leaving txtVon a second time with its date unchanged adds no query, and neither does
    // entering txtBis.
    EXPECT_EQ(ui.listQueryCount(), before + 1);

    // Another window taking the activation runs no LostFocus.
    ui.txtBis->setText("1.1.");
    // "1.1." is no valid date, so a LostFocus run by mistake would show itself as a message.
    QWidget other;
    other.show();
    other.activateWindow();
    settle();
    EXPECT_TRUE(f.messages.texts.isEmpty());

    // Leaving the box inside the window does, once, and the focus comes back.
    w.activateWindow();
    ASSERT_TRUE(waitForFocus(ui.txtBis));
    ui.txt_Jahr->setFocus(Qt::TabFocusReason);
    settle();
    EXPECT_EQ(f.messages.texts, QStringList{"Ungültige Daten."});
    EXPECT_EQ(QApplication::focusWidget(), ui.txtBis);
    // The focus has just been put back by code. Running the events again shows that this move does
    // not trigger the handler a second time.
    settle();
    EXPECT_EQ(f.messages.texts.size(), 1);
    EXPECT_EQ(ui.listQueryCount(), before + 1); // txt_Jahr never lost the focus
}

TEST(F_StartFocus, TabMovesOnFromADateBox)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    w.show();
    w.activateWindow();
    ui.txtVon->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocus(ui.txtVon));
    // Tab and Backtab carry a "\t" as text, which the date box's key filter must let through for
    // the focus to move.
    press(ui.txtVon, Qt::Key_Tab, "\t");
    EXPECT_EQ(QApplication::focusWidget(), ui.txtBis);
    press(ui.txtBis, Qt::Key_Backtab, "\t", Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), ui.txtVon);
}

// A typed list type stays as typed: no completion to an offered one.
TEST(F_StartListType, TypedTextStaysAsTyped)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    w.show();
    w.activateWindow();
    ui.cmbListenart->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocus(ui.cmbListenart));
    // An editable combo box does its typing in this inner line edit, so the keys are sent there.
    QLineEdit* edit = ui.cmbListenart->lineEdit();
    edit->clear();
    const int before = ui.listQueryCount();
    for (const char c : QByteArray("holz"))
        press(edit, Qt::Key_A + (c - 'a'), QString(QChar(c)));
    settle();
    EXPECT_EQ(ui.cmbListenart->currentText(), "holz");
    EXPECT_EQ(ui.listQueryCount(), before);
    // The year handler forces a query with the typed text. "holz" is only the beginning of
    // Holzliste and finds nothing.
    ui.txt_Jahr_LostFocus();
    EXPECT_EQ(ui.ListView1->topLevelItemCount(), 0);
}

// Enter in the list type's text field is no choice from the list: it presses
// OK on the lists selected, as in any other field without a key of its own.
TEST(F_StartListType, EnterInTheTextFieldPressesOk)
{
    // Declared before the fixture so that it outlives the window, whose button is connected to a
    // lambda that holds a reference to it.
    int okClicks = 0;
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    // An empty path stands for a user who cancels, so the OK click cannot stop at a file dialog.
    w.setSavePathAsker([] { return QString(); });
    QObject::connect(ui.B_OK, &QPushButton::clicked, &w, [&okClicks] { ++okClicks; });
    w.show();
    w.activateWindow();
    ui.cmbListenart->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitForFocus(ui.cmbListenart));
    ui.cmbListenart->setEditText("Holzliste");
    ui.FillListView();
    ui.ListView1->topLevelItem(0)->setSelected(true);
    // Counted after FillListView(), whose own query must not be mistaken for one caused by Enter.
    const int before = ui.listQueryCount();
    ui.cmbListenart->setEditText("Brennholz"); // an offered text, typed
    press(ui.cmbListenart, Qt::Key_Return, "\r");
    settle();
    EXPECT_EQ(ui.listQueryCount(), before);
    EXPECT_EQ(okClicks, 1);
    // A query would have refilled the view and dropped the selection that OK works on.
    EXPECT_EQ(ui.ListView1->selectedItems().size(), 1);

    // A key that picks from the list still chooses.
    press(ui.cmbListenart, Qt::Key_Down, QString());
    settle();
    EXPECT_EQ(ui.listQueryCount(), before + 1);
    EXPECT_EQ(okClicks, 1);
}

} // namespace
