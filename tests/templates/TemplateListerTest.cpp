/*
 * Checks the template lister and chooseTemplate against real files in temporary directories, which
 * are removed as each test ends. The files are empty, so a match can depend only on the name and
 * on the kind of directory entry. A lister takes its path and pattern first, then refresh, and its
 * entries are read after that.
 */
#include "templates/TemplateLister.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kl {
namespace {

// A failed open records the failure and returns from this helper only; the calling test runs on.
void touch(const QDir& dir, const QString& name)
{
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(TemplateLister, MatchesBothTemplateNamesInAnyCase)
{
    QTemporaryDir folder;
    const QDir dir(folder.path());
    for (const char* name : {"Kontrollliste.xlt", "KONTROLLLISTE.XLTX", "Kontrollliste.xls",
                             "Kontrollliste.xltm", "Alt_Kontrollliste.xlt"})
        touch(dir, QString::fromLatin1(name));
    // A directory under a matching name: the count of 2 below holds only if directories are left
    // out.
    dir.mkdir(QStringLiteral("kontrollliste.xltx"));

    TemplateLister lister;
    lister.setPath(folder.path());
    lister.setPattern(QStringLiteral("Kontrollliste.xlt"));
    lister.refresh();
    QStringList entries = lister.entries();
    entries.sort(Qt::CaseInsensitive);
    EXPECT_EQ(entries, (QStringList{"Kontrollliste.xlt", "KONTROLLLISTE.XLTX"}));
    EXPECT_EQ(lister.listCount(), 2);
}

TEST(TemplateLister, EmptyOrUnusableDirectoryKeepsTheOneBefore)
{
    QTemporaryDir folder;
    touch(QDir(folder.path()), QStringLiteral("datei.txt"));
    TemplateLister lister;
    EXPECT_EQ(lister.path(), QDir::currentPath());
    lister.setPath(folder.path());
    // An empty path, a folder that does not exist and a plain file, each tried after a good folder
    // was set.
    for (const QString& unusable :
         {QString(), folder.filePath(QStringLiteral("fehlt")), folder.filePath("datei.txt")}) {
        lister.setPath(unusable);
        EXPECT_EQ(lister.path(), QDir(folder.path()).absolutePath()) << unusable.toStdString();
    }
}

TEST(TemplateLister, ChoiceByTheNumberOfMatches)
{
    QTemporaryDir one, two, none, empty;
    touch(QDir(one.path()), QStringLiteral("kontrollliste.xltx"));
    touch(QDir(two.path()), QStringLiteral("Kontrollliste.xlt"));
    touch(QDir(two.path()), QStringLiteral("Kontrollliste.xltx"));
    touch(QDir(none.path()), QStringLiteral("Vorlage.xltx"));
    // The lister starts in the working directory; keep it free of templates.
    const QString before = QDir::currentPath();
    QDir::setCurrent(empty.path());

    TemplateLister lister;
    TemplateChoice choice = chooseTemplate(one.path(), lister);
    EXPECT_EQ(choice.path, QDir(one.path()).filePath(QStringLiteral("kontrollliste.xltx")));

    choice = chooseTemplate(two.path(), lister);
    EXPECT_TRUE(choice.path.isEmpty());
    EXPECT_EQ(choice.candidates.size(), 2);

    // The same lister has just found two matches, so this also checks that no candidates are left
    // over from the folder before.
    choice = chooseTemplate(none.path(), lister);
    EXPECT_TRUE(choice.path.isEmpty());
    EXPECT_TRUE(choice.candidates.isEmpty());

    // A lister of its own, so that no earlier folder carries over. An empty path leads to the
    // shipped template, whereas the folder without a match above gave no path at all.
    TemplateLister fresh;
    choice = chooseTemplate(QString(), fresh);
    EXPECT_EQ(choice.path, shippedTemplatePath());
    EXPECT_TRUE(choice.path.endsWith(QStringLiteral("/Kontrollliste.xltx")));
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    QDir::setCurrent(before);
}

} // namespace
} // namespace kl
