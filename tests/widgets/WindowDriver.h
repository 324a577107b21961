#pragma once

#include "widgets/F_Start.h"

#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace kl::test {

// The main window's controls, by their names, and the handlers that the
// tests call where no event would reach them (a lost focus, a refill).
class WindowDriver {
public:
    explicit WindowDriver(F_Start& window)
        : m_window(window), Label1(window.Label1), btnJahr(window.btnJahr),
          txt_Jahr(window.txt_Jahr), lblAffvon(window.lblAffvon), txtVon(window.txtVon),
          txtBis(window.txtBis), lblListenart(window.lblListenart),
          cmbListenart(window.cmbListenart), lblAuftrag(window.lblAuftrag),
          ListView1(window.ListView1), chkKontrollliste(window.chkKontrollliste),
          chkNutzungsnachweisWO(window.chkNutzungsnachweisWO),
          chkNutzungsnachweisNA(window.chkNutzungsnachweisNA), LbStatus(window.LbStatus),
          B_OK(window.B_OK), ButAbbrech(window.ButAbbrech), flbVorlagen(window.flbVorlagen)
    {
    }

    void FillListView() const { m_window.FillListView(); }
    void txt_Jahr_LostFocus() const { m_window.txt_Jahr_LostFocus(); }
    void txtVon_LostFocus() const { m_window.txtVon_LostFocus(); }
    void txtBis_LostFocus() const { m_window.txtBis_LostFocus(); }

    QString strVorlage() const { return m_window.strVorlage; }
    // A template chosen before, as an earlier start-up would have left it.
    void setStrVorlage(const QString& name) const { m_window.strVorlage = name; }
    // How often the list query ran.
    int listQueryCount() const { return m_window.m_listQueryCount; }
    Qt::SortOrder listSortOrder() const { return m_window.m_sortOrder; }
    int listSortKey() const { return m_window.m_sortKey; }

private:
    F_Start& m_window;

public:
    QLabel* const Label1;
    const std::array<QPushButton*, 4> btnJahr;
    QLineEdit* const txt_Jahr;
    QLabel* const lblAffvon;
    QLineEdit* const txtVon;
    QLineEdit* const txtBis;
    QLabel* const lblListenart;
    QComboBox* const cmbListenart;
    QLabel* const lblAuftrag;
    QTreeWidget* const ListView1;
    QCheckBox* const chkKontrollliste;
    QCheckBox* const chkNutzungsnachweisWO;
    QCheckBox* const chkNutzungsnachweisNA;
    QLabel* const LbStatus;
    QPushButton* const B_OK;
    QPushButton* const ButAbbrech;
    QListWidget* const flbVorlagen;
};

} // namespace kl::test
