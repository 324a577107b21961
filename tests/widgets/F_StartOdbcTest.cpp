/*
 * Runs the main window over ODBC against a test server that is given the fixture's database file.
 * The fixture comes first because the server needs its database path, and the server comes before
 * load because the command line contains its connection text. From then on the window is driven
 * through its widgets as in the other window tests.
 */
#include "WindowFixture.h"
#include "support/TdsServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kl::test::TdsServer;
using kl::test::WindowFixture;

// Joins four fields with '|': the connection text, the ini path, 0 and the relation table's name.
QString commandLine(const WindowFixture& f, const TdsServer& server)
{
    return server.connectionText() + QLatin1Char('|') + f.iniPath() +
           QStringLiteral("|0|Reltable1");
}

TEST(F_StartOdbc, TheWindowListsTheListsOverOdbc)
{
    WindowFixture f;
    const TdsServer server(f.database.path());
    ASSERT_TRUE(f.load(commandLine(f, server))) << f.messages.texts.join('\n').toStdString();
    const kl::test::WindowDriver w = f.ui();
    // The list types come in the server's order: no statement asks for one.
    EXPECT_EQ(w.cmbListenart->count(), 2);
    w.cmbListenart->setEditText("Holzliste");
    w.FillListView();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"}));
    // At least one request proves that the rows came through the server and not straight from the
    // database file.
    EXPECT_GT(server.requests(), 0);
    EXPECT_TRUE(f.messages.texts.isEmpty()) << f.messages.texts.join('\n').toStdString();
}

// The configured time limit holds for the window's run; its message shows,
// and the window goes on with the same connection.
TEST(F_StartOdbc, AStalledReportEndsAtTheTimeLimitAndTheWindowGoesOn)
{
    WindowFixture f;
    // Written before load, so that the window starts with the limit of one second.
    f.writeIni("PathTemplates=" + f.templateFolder().toUtf8() + "\nAbfragezeitlimit=1\n");
    const TdsServer server(f.database.path(),
                           {0, QStringLiteral("stall"), QStringLiteral("logs_rech")});
    ASSERT_TRUE(f.load(commandLine(f, server)));
    const kl::test::WindowDriver w = f.ui();
    w.cmbListenart->setEditText("Holzliste");
    w.FillListView();
    // The stall must not touch loading or listing: the three rows have to be there before the
    // report runs.
    ASSERT_EQ(w.ListView1->topLevelItemCount(), 3);
    w.chkKontrollliste->setChecked(true);
    w.ListView1->topLevelItem(0)->setSelected(true);
    // An empty path declines to save, so no file dialog can hold up the test.
    f.window->setSavePathAsker([] { return QString(); });
    w.B_OK->click();

    ASSERT_EQ(f.messages.texts.size(), 1);
    const QString message = f.messages.texts.first();
    EXPECT_TRUE(message.contains(QStringLiteral("Zeitlimit von 1 s"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Ge#heim9"))) << message.toStdString();
    EXPECT_TRUE(w.LbStatus->text().startsWith(QStringLiteral("Abgebrochen")))
        << w.LbStatus->text().toStdString();
    // The wait cursor must also be taken back when a run is broken off, or it would stay on the
    // whole application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    w.FillListView();
    EXPECT_EQ(f.column(0), (QStringList{"A2", "B7", "C1"}));
}

} // namespace
