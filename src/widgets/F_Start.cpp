/*
 * Runs the main window from start to shutdown. load() claims the single instance, resolves the
 * settings, opens the database, calls StartExcel() and fills the list type box and the list view.
 * FillListView() turns the current input boxes into one query and replaces the rows shown. Query
 * failures pass through showQueryError() to m_messages, which may be this window or another
 * receiver. closeWindow(), closeEvent() and the destructor all lead to unload(), which does its
 * work once.
 */
#include "widgets/F_Start.h"

#include "Version.h"
#include "app/IniFile.h"
#include "app/WindowPosition.h"
#include "database/Database.h"
#include "database/DatabaseError.h"
#include "output/SpreadsheetApplication.h"
#include "reports/ReportRun.h"
#include "selection/BudgetYear.h"
#include "selection/DateText.h"
#include "selection/ListQuery.h"
#include "single_instance/SingleInstance.h"
#include "templates/TemplateLister.h"
#include "templates/chooser/dlgVorlagen.h"
#include "workbook/ExcelConstants.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

namespace kl {

namespace {

// Counts the columns with data, 0 to 2; the same number is the index of the empty filler column
// behind them.
constexpr int kListColumns = 3;

QString windowTitleText()
{
    return QStringLiteral("Tremsil-Kontrollliste V %1.%2.%3")
        .arg(kVersionMajor)
        .arg(kVersionMinor)
        .arg(kVersionPatch);
}

} // namespace

F_Start::F_Start(QWidget* parent)
    // A fixed dialog-like window: close only, neither minimise nor maximise.
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_lister(std::make_unique<TemplateLister>())
{
    setObjectName(QStringLiteral("F_Start"));
    setFixedSize(484, 565);
    createControls();
    centreOnScreen();
    m_spreadsheetFactory = [] { return std::make_unique<SpreadsheetApplication>(); };
}

F_Start::~F_Start()
{
    // Covers a window destroyed without being closed; after a close this call returns at once.
    unload();
    // The frames' own style goes with this object, before the frames do.
    Frame1->setStyle(nullptr);
    Frame2->setStyle(nullptr);
}

void F_Start::setSpreadsheetFactory(
    std::function<std::unique_ptr<SpreadsheetApplication>()> factory)
{
    m_spreadsheetFactory = std::move(factory);
}

void F_Start::setTemplateChooser(std::function<std::optional<QString>(const QStringList&)> chooser)
{
    m_templateChooser = std::move(chooser);
}

void F_Start::setSavePathAsker(std::function<QString()> asker)
{
    // Wraps the asker that takes no arguments in the two-argument form, so that a single member
    // holds either kind.
    m_savePathAsker = [asker = std::move(asker)](const QString&, const QString&) {
        return asker();
    };
}

void F_Start::setSavePathAsker(std::function<QString(const QString&, const QString&)> asker)
{
    m_savePathAsker = std::move(asker);
}

void F_Start::showMessage(const QString& text, Icon icon)
{
    // m_messages may point to this window itself; forwarding in that case would call this method
    // without end.
    if (m_messages != this) {
        m_messages->showMessage(text, icon);
        return;
    }
    const QMessageBox::Icon boxIcon = icon == Icon::Warning    ? QMessageBox::Warning
                                      : icon == Icon::Critical ? QMessageBox::Critical
                                                               : QMessageBox::NoIcon;
    // While the window is hidden, as it can be during start-up, the box gets no parent and stands
    // on its own.
    QMessageBox box(boxIcon, QStringLiteral("Tremsil-Kontrollliste"), text, QMessageBox::Ok,
                    isVisible() ? this : nullptr);
    box.exec();
}

// Returns false once the window has been closed during start-up and true when it is to stay, which
// includes a failed database connection. The instance check comes first, so a second start neither
// reads settings nor opens a database.
bool F_Start::load(const QStringList& arguments, SingleInstance* singleInstance)
{
    setWindowTitle(windowTitleText());
    m_settings = StartupSettings{};
    if (singleInstance && !singleInstance->claim()) {
        m_secondInstance = true;
        closeWindow();
        return false;
    }
    if (singleInstance)
        connect(singleInstance, &SingleInstance::activationRequested, this, [this] {
            // Removes only the minimised flag and keeps the other state bits. raise() then changes
            // the stacking order and activateWindow() asks for the keyboard focus.
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            raise();
            activateWindow();
        });

    try {
        std::optional<StartupSettings> settings =
            resolveStartupSettings(commandLineFields(arguments), *m_messages);
        if (!settings) {
            closeWindow();
            return false;
        }
        m_settings = *settings;
    } catch (const StartupError& error) {
        m_messages->showMessage(error.message(), Icon::Critical);
        closeWindow();
        return false;
    }

    try {
        m_conDatabase = Database::open(m_settings.connectionText);
        m_conDatabase->setStatementTimeout(m_settings.statementTimeoutSeconds);
    } catch (const DatabaseError& error) {
        // The window stays open and empty; without this message the user
        // would see no cause.
        m_messages->showMessage(
            QStringLiteral("Die Verbindung zur Datenbank konnte nicht geöffnet werden.\n") +
                error.description(),
            Icon::Critical);
        // Returns before the lists are set up. If open() threw, m_conDatabase is still null, which
        // FillListView() checks for.
        return true;
    }

    StartExcel();
    // If the window was closed in StartExcel(), unload() has already reset m_conDatabase, and
    // FillListenart() would dereference a null pointer.
    if (m_closing)
        return false;
    m_startingUp = true;
    FillListenart();
    InitListView();
    m_startingUp = false;
    return true;
}

void F_Start::showQueryError(const DatabaseError& error)
{
    // The start-up runs several queries on the same database; one failure
    // is shown once, not once per query.
    if (m_startingUp && m_startupQueryFailed)
        return;
    // Remembers a failure only during start-up. If the list type query fails there and the list
    // query after it, the first message is shown and the second dropped; later on each failure is
    // shown.
    m_startupQueryFailed = m_startingUp;
    m_messages->showMessage(error.description(), Icon::Critical);
}

void F_Start::closeWindow()
{
    m_closing = true;
    close();
    unload(); // also when the window was never shown
}

void F_Start::closeEvent(QCloseEvent* event)
{
    m_closing = true;
    unload();
    // Accepted here without QDialog's own handler, which closes by way of reject(). As reject()
    // does nothing in this class, that handler would keep the window open.
    event->accept();
}

void F_Start::reject()
{
    // Escape does not close the main window; only the close box and
    // "Abbrechen" do.
}

void F_Start::unload()
{
    if (m_unloaded)
        return;
    // Set before any work, so that a call arriving while the steps below run returns at once.
    m_unloaded = true;
    // Each step passes over its own failure so that the next one still runs.
    try {
        if (m_conDatabase)
            m_conDatabase->close();
    } catch (...) {
    }
    m_conDatabase.reset();
    try {
        // The workbook is closed before the application quits, and the object goes only after both
        // calls.
        if (m_xlApp)
            m_xlApp->closeWorkbook();
    } catch (...) {
    }
    try {
        if (m_xlApp)
            m_xlApp->quit();
    } catch (...) {
    }
    m_xlApp.reset();
    try {
        SaveFormPos();
    } catch (...) {
    }
}

void F_Start::SaveFormPos()
{
    storeWindowPosition(positionUnits(x(), logicalDpiX()), positionUnits(y(), logicalDpiY()));
}

// Needs an open database, since m_conDatabase is used unchecked. A failed query leaves the texts
// empty, so the label and the box are hidden just as when there is no enabled list type.
void F_Start::FillListenart()
{
    cmbListenart->clear();
    QStringList texts;
    try {
        texts = queryListTypes(*m_conDatabase);
    } catch (const DatabaseError& error) {
        showQueryError(error);
    }
    lblListenart->setVisible(!texts.isEmpty());
    cmbListenart->setVisible(!texts.isEmpty());
    cmbListenart->addItems(texts);
    if (!texts.isEmpty())
        cmbListenart->setEditText(texts.first());
}

void F_Start::cmbListenart_Click()
{
    FillListView();
}

void F_Start::InitListView()
{
    // A fourth column without a heading fills the row to the view's edge, so
    // that a selected row is highlighted across the whole width.
    ListView1->setColumnCount(kListColumns + 1);
    ListView1->setHeaderLabels(
        {QStringLiteral("HAB"), QStringLiteral("Datum"), QStringLiteral("Mandant"), QString()});
    ListView1->header()->setSectionResizeMode(kListColumns, QHeaderView::Stretch);
    // The filler may shrink to nothing rather than push a scroll bar out.
    ListView1->header()->setMinimumSectionSize(1);
    ListView1->setHeaderHidden(false);
    // Widths of the three data columns in pixels, 420 together; the filler takes what is left.
    const int widths[] = {120, 67, 233};
    for (int column = 0; column < kListColumns; ++column) {
        ListView1->setColumnWidth(column, widths[column]);
        ListView1->headerItem()->setTextAlignment(column, Qt::AlignLeft | Qt::AlignVCenter);
    }
    ListView1->header()->setSortIndicator(m_sortKey, m_sortOrder);

    // The buttons count down from the budget year: on 15 November 2024 it is 2025, so they read
    // 2025, 2024, 2023 and 2022.
    const int year = budgetYear(Clock::today());
    for (int i = 0; i < 4; ++i)
        btnJahr[i]->setText(QString::number(year - i));
    btnJahr_Click(0);
    FillListView();
}

void F_Start::FillListView()
{
    if (!m_conDatabase)
        return;
    // Counts attempts, including queries that fail, but not calls made without a database.
    ++m_listQueryCount;
    // The values must follow the field order of ListQueryInput. The first five are all strings, so
    // two swapped ones would still compile and filter by the wrong box.
    const ListQueryInput input{cmbListenart->currentText(),
                               m_settings.relationColumn,
                               txtVon->text(),
                               txtBis->text(),
                               txt_Jahr->text(),
                               m_settings.accessLevel};
    std::vector<ListRow> rows;
    try {
        rows = queryLists(*m_conDatabase, input);
    } catch (const DatabaseError& error) {
        // The old rows go on failure too; otherwise they would seem to belong to the filters now
        // set.
        ListView1->clear();
        showQueryError(error);
        return;
    }
    ListView1->clear();
    // Items are created without a parent and handed over in one call; the view owns them from then
    // on, and its next clear() deletes them.
    QList<QTreeWidgetItem*> items;
    for (const ListRow& row : rows)
        items.append(new QTreeWidgetItem(QStringList{row.liste, row.datum, row.mandant}));
    ListView1->addTopLevelItems(items);
    if (m_sorted)
        ListView1->sortItems(m_sortKey, m_sortOrder);
}

void F_Start::ListView1_ColumnClick(int column)
{
    if (column >= kListColumns) {
        // The filler sorts nothing; the header's indicator stays.
        ListView1->header()->setSortIndicator(m_sortKey, m_sortOrder);
        return;
    }
    // The header may have flipped its indicator on the click already; the
    // order is decided here from the order before the click.
    m_sortKey = column;
    m_sortOrder =
        m_sorted && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    ListView1->sortItems(m_sortKey, m_sortOrder);
}

} // namespace kl
