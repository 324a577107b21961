/*
 * Drives the main window through its widgets, from finding or converting a template to writing
 * reports and offering to save them. A WindowFixture brings the window together with a database,
 * an ini file and a template folder; a test usually arranges files and settings, calls load, then
 * selects rows and clicks OK. Callbacks answer in place of the user's dialogs: the template
 * chooser has to be set before load, the save path asker before the click. Outcomes are read from
 * the recorded messages, the status label, the override cursor and the number of open workbooks.
 */
#include "WindowFixture.h"

#include "output/SpreadsheetApplication.h"
#include "workbook/Workbook.h"
#include "workbook/Worksheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kl::MessageSink;
using kl::test::WindowFixture;

TEST(F_StartTemplates, TheNumberOfMatchesDecides)
{
    struct Case {
        const char* what;
        QStringList files;
        QByteArray ini; // PathTemplates line; empty: the fixture's folder
        QString vorlage;
        int workbooks;
        QStringList messages;
        int choices;
    };
    // The fixture's folder already holds Kontrollliste.xltx. Andere.xltx beside it does not match,
    // so one match is left and nobody is asked; kontrollliste.XLT makes two matches and the
    // chooser is called.
    const Case cases[] = {
        {"one among others", {"Andere.xltx"}, "", "Kontrollliste.xltx", 1, {}, 0},
        {"two", {"kontrollliste.XLT"}, "", "Kontrollliste.xltx", 1, {}, 1},
        {"none",
         {},
         "PathTemplates=LEER\n",
         "",
         0,
         {"Keine Exelvorlage (Kontrollliste.xlt) vorhanden!"},
         0},
    };
    for (const Case& c : cases) {
        WindowFixture f;
        for (const QString& name : c.files)
            f.addTemplate(name);
        if (!c.ini.isEmpty()) {
            const QString empty = f.m_dir.filePath("leer");
            QDir().mkpath(empty);
            // replace changes the array it is called on, so it works on a copy of the constant
            // case. LEER gives way to the path of the empty folder.
            f.writeIni(QByteArray(c.ini).replace("LEER", empty.toUtf8()));
        }
        QStringList offered;
        // Keeps the names offered and takes the first, so that a list still empty after load means
        // the chooser was not called.
        f.window->setTemplateChooser([&](const QStringList& names) -> std::optional<QString> {
            offered = names;
            return names.first();
        });
        ASSERT_TRUE(f.load()) << c.what;
        EXPECT_EQ(f.ui().strVorlage(), c.vorlage) << c.what;
        EXPECT_EQ(f.window->xlApp()->workbooksCount(), c.workbooks) << c.what;
        EXPECT_EQ(f.messages.texts, c.messages) << c.what;
        EXPECT_EQ(offered.isEmpty() ? 0 : 1, c.choices) << c.what;
        if (c.choices) {
            EXPECT_EQ(offered, (QStringList{"Kontrollliste.xltx", "kontrollliste.XLT"}));
        }
    }
}

TEST(F_StartTemplates, ClosingTheChooserKeepsTheEarlierChoice)
{
    WindowFixture f;
    f.addTemplate("Kontrollliste.xlt");
    // An empty optional stands for a chooser closed without a choice. The folder has two matches
    // here, so the chooser is needed and the name set before load has to survive it.
    f.window->setTemplateChooser([](const QStringList&) { return std::nullopt; });
    f.ui().setStrVorlage("Kontrollliste.xlt");
    ASSERT_TRUE(f.load());
    EXPECT_EQ(f.ui().strVorlage(), "Kontrollliste.xlt");
    EXPECT_EQ(f.window->xlApp()->workbooksCount(), 1);
}

// What the status line shows, and with which pointer, each time it is drawn.
class StatusPaints : public QObject {
public:
    std::vector<std::pair<QString, Qt::CursorShape>> seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            // Without an override cursor the pointer is null; the arrow is then recorded, so each
            // paint has a shape.
            const QCursor* cursor = QApplication::overrideCursor();
            // The cast holds because this filter is installed on the status label only.
            seen.emplace_back(static_cast<QLabel*>(watched)->text(),
                              cursor ? cursor->shape() : Qt::ArrowCursor);
        }
        // False passes the event on, so the label is still painted.
        return false;
    }
};

// Converting a legacy template takes seconds: meanwhile the window says so,
// with the wait cursor; afterwards its status is as before. (No LibreOffice
// is found here, so the conversion fails at once and no workbook is made.)
TEST(F_StartTemplates, ALegacyTemplateIsConvertedWithAWaitCursorAndAStatus)
{
    WindowFixture f;
    // With the .xltx gone the legacy file is the only match, and load takes it without asking.
    ASSERT_TRUE(QFile::remove(QDir(f.templateFolder()).filePath("Kontrollliste.xltx")));
    QFile legacy(QDir(f.templateFolder()).filePath("Kontrollliste.xlt"));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    // 8 leading bytes and 504 zeros give a file of 512 bytes: it starts like a legacy workbook but
    // has no content to convert.
    legacy.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    legacy.close();
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    w.show();
    QApplication::processEvents(); // exposed, so that a repaint paints
    StatusPaints paints;
    // Installed after the first paints, so that only those from load onwards are recorded.
    ui.LbStatus->installEventFilter(&paints);
    const QByteArray path = qgetenv("PATH");
    // The search path is reduced to a folder without programs, which keeps an installed
    // LibreOffice from being found.
    qputenv("PATH", QFile::encodeName(f.m_dir.filePath("leer")));
    const bool loaded = f.load();
    // Restored before the assertion: a failing ASSERT_TRUE leaves the test at once, and the
    // changed PATH would then hold for the rest of the process.
    qputenv("PATH", path);
    ASSERT_TRUE(loaded);
    // Text and cursor are compared as a pair, so one and the same paint must have shown both.
    EXPECT_NE(
        std::find(paints.seen.begin(), paints.seen.end(),
                  std::make_pair(QStringLiteral("Vorlage wird umgewandelt ..."), Qt::WaitCursor)),
        paints.seen.end());
    EXPECT_EQ(ui.LbStatus->text(), "Bereit!");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(w.xlApp()->workbooksCount(), 0);
}

// Records the paints of the conversion notice: whether it was on the screen
// with the wait cursor while the main window was not.
class NoticePaints : public QObject {
public:
    // Only a reference is kept, so the window must outlive this filter.
    explicit NoticePaints(const QWidget& window) : m_window(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Installed on the application, this filter sees the events of many kinds of object, so
        // the type is checked first. The status label can carry the same text; isWindow tells the
        // notice apart, as that label is part of the main window.
        auto* label = qobject_cast<QLabel*>(watched);
        if (event->type() == QEvent::Paint && label && label->isWindow() &&
            label->text() == QStringLiteral("Vorlage wird umgewandelt ...")) {
            const QCursor* cursor = QApplication::overrideCursor();
            // Once true it stays true, so a later paint under other conditions cannot undo the
            // finding.
            shownAlone = shownAlone || (label->isVisible() && !m_window.isVisible() && cursor &&
                                        cursor->shape() == Qt::WaitCursor);
        }
        return false;
    }
    bool shownAlone = false;

private:
    const QWidget& m_window;
};

// At start-up the main window is not shown yet: a small window of its own
// says that the template is being converted, and goes when it is done.
TEST(F_StartTemplates, ALegacyTemplateAtStartUpHasAWindowOfItsOwn)
{
    WindowFixture f;
    ASSERT_TRUE(QFile::remove(QDir(f.templateFolder()).filePath("Kontrollliste.xltx")));
    QFile legacy(QDir(f.templateFolder()).filePath("Kontrollliste.xlt"));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    legacy.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0'));
    legacy.close();
    NoticePaints paints(*f.window);
    // The notice is created during load and cannot be given a filter beforehand, so the
    // application itself is watched.
    QApplication::instance()->installEventFilter(&paints);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(f.m_dir.filePath("leer")));
    const bool loaded = f.load();
    qputenv("PATH", path);
    QApplication::instance()->removeEventFilter(&paints);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(paints.shownAlone);
    // The notice may still exist as an object; what counts is that it is no longer visible.
    for (const QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(widget->isVisible() && widget->objectName() == "ConversionNotice");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(F_StartReport, OkChecksTheListViewAndSelection)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    // A year without lists empties the view, and OK then warns instead of starting a run.
    ui.txt_Jahr->setText("1900");
    ui.FillListView();
    ui.B_OK->click();
    EXPECT_EQ(f.messages.texts, QStringList{"Ungültige Daten."});
    EXPECT_EQ(f.messages.icons, std::vector<MessageSink::Icon>{MessageSink::Icon::Warning});

    f.messages.texts.clear();
    // The year button fills the view again, which leaves the missing selection as the only thing
    // that stops the run.
    ui.btnJahr[0]->click();
    ASSERT_GT(ui.ListView1->topLevelItemCount(), 0);
    ui.B_OK->click(); // nothing selected: nothing happens
    EXPECT_TRUE(f.messages.texts.isEmpty());
    EXPECT_EQ(ui.LbStatus->text(), "Bereit!");
}

TEST(F_StartReport, ARunThatNothingCanShowOffersToSave)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ui.cmbListenart->setEditText("Holzliste");
    ui.FillListView();
    ASSERT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"}));
    ui.ListView1->topLevelItem(0)->setSelected(true);
    ui.ListView1->topLevelItem(2)->setSelected(true);
    const QString saved = f.m_dir.filePath("bericht.xlsx");
    // Unlike the askers that return an empty path, this one names a file, so the run has to write
    // it. The workbook stays open afterwards, as the count of 1 shows.
    w.setSavePathAsker([&] { return saved; });
    ui.B_OK->click();
    EXPECT_EQ(ui.LbStatus->text(), "Fertig!");
    EXPECT_EQ(f.messages.texts, QStringList{"Excel konnte nicht gestartet werden."});
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(w.xlApp()->workbooksCount(), 1);
}

// Every text cut at the format's limit is named after "Fertig!", not only
// the last one.
TEST(F_StartReport, EveryWarningStaysOnTheStatusLine)
{
    // hex writes two characters per byte, so 16500 bytes become 33000 characters, 233 more than
    // the 32767 a cell can hold. The update reaches every row of logs; with two lists selected,
    // the notice is expected twice.
    WindowFixture f(QString::fromUtf8(kl::test::kWindowLists) +
                    "update logs set dsart = 1, ha = hex(zeroblob(16500));");
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ui.chkKontrollliste->setChecked(true);
    ui.cmbListenart->setEditText("Holzliste");
    ui.FillListView();
    ui.ListView1->topLevelItem(0)->setSelected(true);
    ui.ListView1->topLevelItem(2)->setSelected(true);
    w.setSavePathAsker([] { return QString(); });
    ui.B_OK->click();
    const QString status = ui.LbStatus->text();
    EXPECT_TRUE(status.startsWith("Fertig! ")) << status.toStdString();
    EXPECT_EQ(status.count("gekürzt"), 2) << status.toStdString();
}

TEST(F_StartReport, OkStartsTheSpreadsheetAgainWithoutAWorkbook)
{
    WindowFixture f;
    const QString empty = f.m_dir.filePath("leer");
    QDir().mkpath(empty);
    f.writeIni("PathTemplates=" + empty.toUtf8() + "\n");
    ASSERT_TRUE(f.load());
    EXPECT_EQ(f.window->xlApp()->workbooksCount(), 0);
    // The ini file changes after load, so the workbook can only appear if OK reads the setting
    // again.
    f.writeIni("PathTemplates=" + f.templateFolder().toUtf8() + "\n");
    f.ui().ListView1->topLevelItem(0)->setSelected(true);
    f.window->setSavePathAsker([] { return QString(); });
    f.ui().B_OK->click();
    EXPECT_EQ(f.window->xlApp()->workbooksCount(), 1);
    EXPECT_EQ(f.ui().LbStatus->text(), "Fertig!");
}

// Without a template workbook every OK looks for the template again, and a
// ticked report is refused rather than written nowhere.
TEST(F_StartReport, WithoutATemplateWorkbookNoReportIsWritten)
{
    WindowFixture f;
    const QString empty = f.m_dir.filePath("leer");
    QDir().mkpath(empty);
    f.writeIni("PathTemplates=" + empty.toUtf8() + "\n");
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ui.chkKontrollliste->setChecked(true);
    ui.ListView1->topLevelItem(0)->setSelected(true);
    ui.B_OK->click();
    // The first message comes from load, the second from the new search on OK, the third from the
    // refused report.
    ASSERT_EQ(f.messages.texts.size(), 3);
    EXPECT_EQ(f.messages.texts.at(0), "Keine Exelvorlage (Kontrollliste.xlt) vorhanden!");
    EXPECT_EQ(f.messages.texts.at(1), "Keine Exelvorlage (Kontrollliste.xlt) vorhanden!");
    EXPECT_TRUE(f.messages.texts.at(2).contains("keine Arbeitsmappe"));
    EXPECT_EQ(w.xlApp()->workbooksCount(), 0);
    EXPECT_EQ(ui.LbStatus->text(), "Bereit!");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The HAB texts of the "Kontrollliste" sheet, top to bottom.
QStringList listHeaders(kl::F_Start& w)
{
    // Needs an open workbook. If the sheet is missing the pointer is null, the loop does not start
    // and the result is empty.
    kl::Worksheet* sheet =
        w.xlApp()->activeWorkbook()->findWorksheet(QStringLiteral("Kontrollliste"));
    QStringList headers;
    for (int row = 1; sheet && row <= sheet->lastUsedRow(); ++row) {
        const QString text = sheet->value(row, 1).toString();
        if (text.startsWith(QStringLiteral("HAB: ")))
            headers.append(text);
    }
    return headers;
}

// The lists reach the writer in the order the rows are shown, also after a
// sort by another order.
TEST(F_StartReport, TheListsFollowTheShownRowOrder)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ui.cmbListenart->setEditText("Holzliste");
    ui.FillListView();
    w.setSavePathAsker([] { return QString(); });
    ui.chkKontrollliste->setChecked(true);
    ASSERT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"}));
    // Selected bottom first: the order of the rows counts, not of the clicks.
    ui.ListView1->topLevelItem(2)->setSelected(true);
    ui.ListView1->topLevelItem(0)->setSelected(true);
    ui.B_OK->click();
    EXPECT_EQ(listHeaders(w), (QStringList{"HAB: A2", "HAB: C1"}));

    // Sorting moves the rows in the view without filling it again, and the selection moves with
    // them, so A2 and C1 are still the selected lists.
    ui.ListView1->sortItems(0, Qt::DescendingOrder);
    ASSERT_EQ(f.column(0), (QStringList{"C1", "B7", "A2"}));
    ui.B_OK->click(); // the same workbook, written again
    // Two headers and not four: the second run replaces what the first one wrote.
    EXPECT_EQ(listHeaders(w), (QStringList{"HAB: C1", "HAB: A2"}));
    EXPECT_EQ(ui.LbStatus->text(), "Fertig!");
    EXPECT_EQ(w.xlApp()->workbooksCount(), 1);
}

// A template without one of the sheets breaks the run off with a message;
// the pointer comes back, what was written stays and the window goes on.
TEST(F_StartReport, AFailingWriterBreaksTheRunOff)
{
    WindowFixture f;
    const QString path = QDir(f.templateFolder()).filePath("Kontrollliste.xltx");
    ASSERT_TRUE(QFile::remove(path));
    // The new template has the Kontrollliste sheet only, so the first report finds its place and
    // the second one does not.
    kl::Workbook::createEmpty({QStringLiteral("Kontrollliste")})->save(path);
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ui.cmbListenart->setEditText("Holzliste");
    ui.FillListView();
    w.setSavePathAsker([] { return QString(); });
    ui.chkKontrollliste->setChecked(true);
    ui.chkNutzungsnachweisWO->setChecked(true);
    ui.ListView1->topLevelItem(1)->setSelected(true);
    ui.B_OK->click();

    ASSERT_EQ(f.messages.texts.size(), 1);
    EXPECT_TRUE(f.messages.texts.first().startsWith(
        QStringLiteral("Der Bericht „NutzungsnachweisWO“ wurde abgebrochen: ")))
        << f.messages.texts.first().toStdString();
    EXPECT_EQ(f.messages.icons, std::vector<MessageSink::Icon>{MessageSink::Icon::Critical});
    EXPECT_EQ(ui.LbStatus->text(), "Abgebrochen: NutzungsnachweisWO");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The list written before the failure is still in the workbook, so breaking off does not roll
    // back the earlier report.
    EXPECT_EQ(listHeaders(w), QStringList{"HAB: B7"});
    EXPECT_NE(w.conDatabase(), nullptr);
}

TEST(F_StartReport, AbbrechenClosesTheWindow)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    f.window->show();
    f.ui().ButAbbrech->click();
    EXPECT_FALSE(f.window->isVisible());
    // Closing also gives up the database connection, while the window object remains and can still
    // be asked.
    EXPECT_EQ(f.window->conDatabase(), nullptr);
}

} // namespace
