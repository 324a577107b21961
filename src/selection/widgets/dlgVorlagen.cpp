/*
 * Shows a modal dialog of fixed size with the given names in a list. The OK button and a
 * double-click on an entry share one handler, which keeps the selected text in m_chosen and then
 * accepts the dialog.
 */
#include "selection/widgets/dlgVorlagen.h"

#include <QApplication>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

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
    // Coordinates count from the frame's corner, not the dialog's, because the frame is the
    // parent.
    lbVorlagen->setGeometry(8, 20, 313, 95);
    lbVorlagen->setVisible(true);
    lbVorlagen->addItems(flbVorlagen);

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(132, 144, 81, 17);
    QFont bold = font;
    bold.setBold(true);
    OKButton->setFont(bold);
    OKButton->setDefault(true);

    connect(OKButton, &QPushButton::clicked, this, [this] { OKButton_Click(); });
    connect(lbVorlagen, &QListWidget::itemDoubleClicked, this, [this] { OKButton_Click(); });
}

// Accepts even when nothing is selected; m_chosen is then empty, so acceptance alone does not mean
// that a name was picked. The text is stored before accept() so that it is ready when the dialog
// ends.
void dlgVorlagen::OKButton_Click()
{
    const QList<QListWidgetItem*> selected = lbVorlagen->selectedItems();
    m_chosen = selected.isEmpty() ? QString() : selected.first()->text();
    accept();
}

} // namespace kl
