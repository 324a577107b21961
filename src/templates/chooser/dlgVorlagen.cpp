/*
 * Lets the user pick one of several template names in a modal dialog. The list starts with its
 * first entry selected and holds the focus, and the OK button and a double-click lead to the same
 * handler. The frame is drawn with a style object that the dialog owns, which ties the destructor
 * to the order in which members and child widgets go.
 */
#include "templates/chooser/dlgVorlagen.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>

namespace kl {

dlgVorlagen::dlgVorlagen(const QStringList& flbVorlagen, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("dlgVorlagen"));
    setWindowTitle(QStringLiteral("Tremsil-Auftragsausdruck"));
    setModal(true);
    setFixedSize(341, 166);
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    setFont(font);

    Frame1 = new QGroupBox(QStringLiteral("Vorlage wählen:"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(8, 8, 329, 129);
    lbVorlagen = new QListWidget(Frame1);
    lbVorlagen->setObjectName(QStringLiteral("lbVorlagen"));
    lbVorlagen->setGeometry(8, 20, 313, 95);
    lbVorlagen->setVisible(true);
    lbVorlagen->addItems(flbVorlagen);
    // The first entry is current and selected, so Enter at once chooses it.
    lbVorlagen->setCurrentRow(0);
    lbVorlagen->setFocus();
    // The caption on the frame line, as in the main window.
    m_frameStyle.reset(QStyleFactory::create(QStringLiteral("Windows")));
    // The factory gives null for a style it does not have; the frame then keeps the application's
    // style. setStyle() takes no ownership, hence the member that holds it.
    if (m_frameStyle)
        Frame1->setStyle(m_frameStyle.get());

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(132, 144, 81, 17);
    QFont bold = font;
    bold.setBold(true);
    OKButton->setFont(bold);
    // As the default button it also answers Enter pressed in the list.
    OKButton->setDefault(true);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(lbVorlagen, &QListWidget::itemDoubleClicked, this, [this] { OKButton_Click(); });
}

dlgVorlagen::~dlgVorlagen()
{
    // The frame's own style goes with this object, before the frame does.
    Frame1->setStyle(nullptr);
}

// An empty list has no selection, so m_chosen becomes empty and the dialog is still accepted.
// Closing it in another way leaves m_chosen untouched.
void dlgVorlagen::OKButton_Click()
{
    const QList<QListWidgetItem*> selected = lbVorlagen->selectedItems();
    m_chosen = selected.isEmpty() ? QString() : selected.first()->text();
    accept();
}

} // namespace kl
