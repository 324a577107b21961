#include "WindowFixture.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

using kl::test::WindowFixture;

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saving where nothing can show the report: the database is never replaced,
// also when the user picks it in the file dialog.
TEST(F_StartSaveTarget, TheDatabaseIsRefusedAsTheSaveTarget)
{
    WindowFixture f;
    ASSERT_TRUE(f.load());
    kl::F_Start& w = *f.window;
    const kl::test::WindowDriver ui(w);
    ui.cmbListenart->setEditText("Holzliste");
    ui.FillListView();
    ASSERT_GT(ui.ListView1->topLevelItemCount(), 0);
    ui.ListView1->topLevelItem(0)->setSelected(true);
    const QByteArray before = contentOf(f.database.path());
    w.setSavePathAsker([&] { return f.database.path(); });
    ui.B_OK->click();
    ASSERT_EQ(f.messages.texts.size(), 2) << f.messages.texts.join('\n').toStdString();
    EXPECT_TRUE(f.messages.texts.at(1).contains("dieselbe Datei wie"))
        << f.messages.texts.at(1).toStdString();
    EXPECT_EQ(contentOf(f.database.path()), before);
}

} // namespace
