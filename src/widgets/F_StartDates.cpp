#include "widgets/F_Start.h"

#include "selection/DateText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace kl {

namespace {

constexpr int kEnter = 13;

bool movesWithinWindow(const QFocusEvent* event)
{
    return event->reason() != Qt::ActiveWindowFocusReason &&
           event->reason() != Qt::PopupFocusReason;
}

// The character code that a key press types, as the key filter sees it; 0
// for keys that type nothing (arrows, Delete, function keys), which pass.
// Tab moves the focus and Delete edits; both carry a control character as
// their text, but neither is typing. Shift+Delete cuts, so the clipboard
// keys are looked at before Delete.
int typedCode(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
        return 0;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return kEnter;
    if (event->key() == Qt::Key_Backspace)
        return 8;
    if (event->matches(QKeySequence::Copy))
        return 3;
    if (event->matches(QKeySequence::Paste))
        return 22;
    if (event->matches(QKeySequence::Cut))
        return 24;
    if (event->key() == Qt::Key_Delete)
        return 0;
    if ((event->modifiers() & Qt::ControlModifier) && event->key() >= Qt::Key_A &&
        event->key() <= Qt::Key_Z)
        return event->key() - Qt::Key_A + 1;
    const QString text = event->text();
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

} // namespace

bool F_Start::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == cmbListenart && event->type() == QEvent::KeyPress) {
        // Enter in the list type's text field presses the default button; the
        // box would otherwise take it as a choice from its list and query.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !cmbListenart->view()->isVisible()) {
            QDialog::keyPressEvent(key);
            return true;
        }
    }
    auto* box = qobject_cast<QLineEdit*>(watched);
    const bool dateBox = box && (box == txtVon || box == txtBis);
    if (dateBox && event->type() == QEvent::KeyPress)
        return dateKeyPress(box, static_cast<QKeyEvent*>(event));
    if (box && event->type() == QEvent::FocusOut && !m_restoringFocus && !m_closing &&
        movesWithinWindow(static_cast<QFocusEvent*>(event))) {
        // Run after the focus change has finished, so that a message box of
        // the handler does not open in the middle of it.
        QMetaObject::invokeMethod(
            this,
            [this, box] {
                if (m_closing)
                    return;
                if (box == txtVon)
                    txtVon_LostFocus();
                else if (box == txtBis)
                    txtBis_LostFocus();
                else if (box == txt_Jahr)
                    txt_Jahr_LostFocus();
            },
            Qt::QueuedConnection);
    }
    if (box == txtBis && event->type() == QEvent::FocusIn &&
        movesWithinWindow(static_cast<QFocusEvent*>(event)))
        QMetaObject::invokeMethod(
            this, [this] { SelectText(); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

bool F_Start::dateKeyPress(QLineEdit* box, QKeyEvent* event)
{
    int code = typedCode(event);
    if (code == 0)
        return false;
    if (code == kEnter) {
        code = 0;
        focusNextChild();
    }
    return OnlyDate(code, box) == 0;
}

int F_Start::OnlyDate(int keyAscii, QLineEdit* activeControl) const
{
    const int selStart = activeControl->hasSelectedText() ? activeControl->selectionStart()
                                                          : activeControl->cursorPosition();
    return kl::OnlyDate(keyAscii, activeControl->text(), selStart,
                        static_cast<int>(activeControl->selectedText().size()));
}

void F_Start::SelectText()
{
    QWidget* focused = QApplication::focusWidget();
    if (auto* combo = qobject_cast<QComboBox*>(focused); combo && combo->lineEdit())
        focused = combo->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(focused))
        edit->selectAll();
}

void F_Start::dateBoxLostFocus(QLineEdit* box)
{
    if (!box->text().isEmpty()) {
        const std::optional<QDate> day = readDate(box->text());
        if (!day) {
            m_messages->showMessage(QStringLiteral("Ungültige Daten."));
            focusBackTo(box);
            return;
        }
        box->setText(dateText(*day));
    }
    if (box->property("Tag").toString() != box->text())
        FillListView();
    box->setProperty("Tag", box->text());
}

void F_Start::focusBackTo(QLineEdit* box)
{
    // The control that had taken the focus gives it back without running
    // its own LostFocus.
    m_restoringFocus = true;
    box->setFocus(Qt::OtherFocusReason);
    m_restoringFocus = false;
}

void F_Start::txtVon_LostFocus()
{
    dateBoxLostFocus(txtVon);
}

void F_Start::txtBis_LostFocus()
{
    dateBoxLostFocus(txtBis);
}

void F_Start::txt_Jahr_LostFocus()
{
    FillListView();
}

void F_Start::btnJahr_Click(int index)
{
    txt_Jahr->setText(btnJahr[index]->text());
    txtVon->setText(QString());
    txtBis->setText(QString());
    txtVon_LostFocus();
    txtBis_LostFocus();
    FillListView();
}

} // namespace kl
