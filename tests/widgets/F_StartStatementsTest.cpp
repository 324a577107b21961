#include "WindowFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kl::test::WindowFixture;

// The window runs the statements that its configuration file chose: on a
// database without the area table only a batched statement's failure names
// the switch to the exact ones.
TEST(F_StartStatements, TheConfigurationFileChoosesTheStatements)
{
    for (const bool exact : {false, true}) {
        WindowFixture f;
        f.database.exec("drop table naturalvollzug;");
        f.writeIni("PathTemplates=" + f.templateFolder().toUtf8() + "\n" +
                   (exact ? "Abfragen=einzeln\n" : ""));
        ASSERT_TRUE(f.load());
        kl::F_Start& w = *f.window;
        const kl::test::WindowDriver ui(w);
        ui.cmbListenart->setEditText("Holzliste");
        ui.FillListView();
        w.setSavePathAsker([] { return QString(); });
        ui.chkKontrollliste->setChecked(false);
        ui.chkNutzungsnachweisWO->setChecked(true);
        ui.chkNutzungsnachweisNA->setChecked(false);
        ui.ListView1->topLevelItem(1)->setSelected(true);
        ui.B_OK->click();

        ASSERT_EQ(f.messages.texts.size(), 1) << exact;
        const QString message = f.messages.texts.first();
        EXPECT_TRUE(message.contains("no such table: naturalvollzug")) << message.toStdString();
        EXPECT_EQ(message.contains("Abfragen=einzeln"), !exact) << message.toStdString();
    }
}

} // namespace
