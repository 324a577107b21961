#pragma once

#include "app/MessageSink.h"
#include "app/StartupSettings.h"

#include <QDialog>
#include <QStringList>
#include <QStyle>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStyle;
class QTreeWidget;

namespace kl {

class Database;
class DatabaseError;
class RescuedReport;
struct ReportLabel;
class ReportService;
class SingleInstance;
class SpreadsheetApplication;
class TemplateLister;
namespace test {
class WindowDriver;
} // namespace test

// The main window: list type, year and date range choose the lists shown;
// OK writes the reports for the selected ones.
class F_Start : public QDialog, public MessageSink {
    Q_OBJECT
public:
    explicit F_Start(QWidget* parent = nullptr);
    ~F_Start() override;

    // The Load handler. False when the start-up closed the window (a second
    // instance, an unreadable configuration file, a refused setting); the
    // window is then not to be shown.
    bool load(const QStringList& arguments, SingleInstance* singleInstance = nullptr);
    // After a false load(): true when another instance was running, which
    // is a normal end; false for a refused or broken start.
    bool endedAsSecondInstance() const { return m_secondInstance; }
    // Message boxes, unless setMessageSink() sends them elsewhere.
    void showMessage(const QString& text, Icon icon = Icon::None) override;

    // Seams for tests: where messages go, how the spreadsheet stand-in is
    // made, how the user picks one of several templates and where a
    // workbook that nothing could show is saved.
    void setMessageSink(MessageSink* sink) { m_messages = sink; }
    void setSpreadsheetFactory(std::function<std::unique_ptr<SpreadsheetApplication>()> factory);
    void setTemplateChooser(std::function<std::optional<QString>(const QStringList&)> chooser);
    void setSavePathAsker(std::function<QString()> asker);
    // The same, told the dialog's caption and the suggested file name.
    void setSavePathAsker(std::function<QString(const QString&, const QString&)> asker);

    const StartupSettings& settings() const { return m_settings; }
    Database* conDatabase() const { return m_conDatabase.get(); }
    SpreadsheetApplication* xlApp() const { return m_xlApp.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private Q_SLOTS:
    void cmbListenart_Click();
    void btnJahr_Click(int index);
    void ListView1_ColumnClick(int column);
    void txt_Jahr_LostFocus();
    void txtVon_LostFocus();
    void txtBis_LostFocus();
    void B_OK_Click();
    void ButAbbrech_Click();

private:
    // Drives the window in the tests as the user would, and looks inside.
    friend class test::WindowDriver;

    // The Unload handler; runs once, from the first close.
    void unload();
    void FillListenart();
    void InitListView();
    void FillListView();
    int OnlyDate(int keyAscii, QLineEdit* activeControl) const;
    void SelectText();
    // Starts no program: makes the viewer's stand-in, finds the template
    // and opens it as the new workbook. The viewer starts when a report is
    // shown.
    void StartExcel();
    // The report run on the selected lists, then the workbook shown.
    void ExcelDocument_Aktualisieren();
    void SaveFormPos();

    void createControls();
    void createSelectionControls();
    void createListView();
    void createReportControls();
    void fitControls();
    void setTabOrderChain();
    void centreOnScreen();
    void fitListToHeight(int room);
    void closeWindow();
    void showQueryError(const DatabaseError& error);
    bool dateKeyPress(QLineEdit* box, QKeyEvent* event);
    void dateBoxLostFocus(QLineEdit* box);
    void focusBackTo(QLineEdit* box);
    std::optional<QString> chooseTemplate(const QStringList& names);
    QString askSavePath(const QString& caption, const QString& fileName);
    QString askSavePath(const ReportLabel& label);
    void offerLostReports(const std::vector<RescuedReport>& reports);
    // The run service with the status line and the wait cursor as its
    // front end; warnings go to warning, when given.
    ReportService reportService(std::function<void(const QString&)> warning = {});

    // The window's controls, by their names.
    QGroupBox* Frame2 = nullptr;
    QLabel* Label1 = nullptr;
    std::array<QPushButton*, 4> btnJahr{};
    QLineEdit* txt_Jahr = nullptr;
    QFrame* Frame4 = nullptr;
    QFrame* Frame3 = nullptr;
    QLabel* lblAffvon = nullptr;
    QLineEdit* txtVon = nullptr;
    QLabel* lblAffbis = nullptr;
    QLineEdit* txtBis = nullptr;
    QLabel* lblListenart = nullptr;
    QComboBox* cmbListenart = nullptr;
    QLabel* lblAuftrag = nullptr;
    QTreeWidget* ListView1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QCheckBox* chkKontrollliste = nullptr;
    QCheckBox* chkNutzungsnachweisWO = nullptr;
    QCheckBox* chkNutzungsnachweisNA = nullptr;
    QLabel* LbStatus = nullptr;
    QPushButton* B_OK = nullptr;
    QPushButton* ButAbbrech = nullptr;
    QListWidget* flbVorlagen = nullptr;
    // The chosen template's file name.
    QString strVorlage;

    std::unique_ptr<QStyle> m_frameStyle;
    MessageSink* m_messages = this;
    StartupSettings m_settings;
    std::unique_ptr<Database> m_conDatabase;
    std::unique_ptr<SpreadsheetApplication> m_xlApp;
    std::unique_ptr<TemplateLister> m_lister;
    std::function<std::unique_ptr<SpreadsheetApplication>()> m_spreadsheetFactory;
    std::function<std::optional<QString>(const QStringList&)> m_templateChooser;
    std::function<QString(const QString&, const QString&)> m_savePathAsker;
    int m_listQueryCount = 0;
    // Report runs so far; names a run's report should it be rescued.
    int m_runs = 0;
    int m_sortKey = 0;
    // Sorting is on from the start, by "HAB" ascending; nothing switches it off.
    bool m_sorted = true;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    bool m_unloaded = false;
    bool m_secondInstance = false;
    bool m_closing = false;
    bool m_restoringFocus = false;
    bool m_startingUp = false;
    bool m_startupQueryFailed = false;
};

} // namespace kl
