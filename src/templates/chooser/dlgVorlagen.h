#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <memory>

class QGroupBox;
class QListWidget;
class QPushButton;
class QStyle;

namespace kl {

// The template chooser: one entry per template file name; OK, Enter or a
// double-click chooses. It stays in front of other windows while open.
class dlgVorlagen : public QDialog {
    Q_OBJECT
public:
    explicit dlgVorlagen(const QStringList& flbVorlagen, QWidget* parent = nullptr);
    ~dlgVorlagen() override;

    // The chosen entry's text after OK; empty when none was selected.
    QString chosen() const { return m_chosen; }

    QGroupBox* Frame1 = nullptr;
    QListWidget* lbVorlagen = nullptr;
    QPushButton* OKButton = nullptr;

private:
    void OKButton_Click();

    std::unique_ptr<QStyle> m_frameStyle;
    QString m_chosen;
};

} // namespace kl
