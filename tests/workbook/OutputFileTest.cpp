// Where a save may write: nothing of the user's is replaced by mistake.

#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {
namespace {

// A missing or unreadable file gives the same empty result as an empty one, so the checks below
// compare with content that is not empty.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// An xlsx file is a zip archive and begins with PK; the old content "alt" does not, so this tells
// a replaced file from an untouched one.
bool isWorkbook(const QString& path)
{
    return contentOf(path).startsWith("PK");
}

TEST(OutputFile, TargetsThatMustNotBeReplacedAreRefused)
{
    QTemporaryDir dir;
    const QString templateCopy = dir.filePath(QStringLiteral("Vorlage.xltx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx"), templateCopy));
    const QString database = dir.filePath(QStringLiteral("daten.sqlite"));
    writeFile(database, "SQLite format 3");
    auto workbook = Workbook::fromTemplate(templateCopy);
    // The template is refused as the workbook's own source; the database is an unrelated file, so
    // it is named to the workbook here.
    workbook->protectFile(database);
    const QByteArray templateBytes = contentOf(templateCopy);

    const QString link = dir.filePath(QStringLiteral("link.xlsx"));
    QFile::link(templateCopy, link);
    // A hard link shares the file but not its path, so neither comparing names nor resolving
    // symbolic links would find it.
    const QString hardLink = dir.filePath(QStringLiteral("hard.xlsx"));
    ASSERT_EQ(
        ::link(QFile::encodeName(database).constData(), QFile::encodeName(hardLink).constData()),
        0);
    // Opening a pipe for writing blocks until somebody reads from it, so the save has to refuse it
    // by its type, before any such open.
    const QString fifo = dir.filePath(QStringLiteral("pipe.xlsx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = dir.filePath(QStringLiteral("dangling.xlsx"));
    QFile::link(dir.filePath(QStringLiteral("fehlt.xlsx")), dangling);
    const QString folder = dir.filePath(QStringLiteral("Ordner.xlsx"));
    QDir().mkpath(folder);

    const struct {
        QString target;
        const char* messagePart;
    } cases[] = {
        {templateCopy, "dieselbe Datei wie"},
        {link, "dieselbe Datei wie"},
        {database, "dieselbe Datei wie"},
        {hardLink, "dieselbe Datei wie"},
        {QStringLiteral("/dev/null"), "keine gewöhnliche Datei"},
        {fifo, "keine gewöhnliche Datei"},
        {folder, "ein Ordner"},
        {dangling, "auf keine vorhandene Datei"},
        {dir.filePath(QStringLiteral("fehlt/Bericht.xlsx")), "Der Ordner"},
        {database + QStringLiteral("/Bericht.xlsx"), "ist kein Ordner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        try {
            workbook->save(c.target);
            ADD_FAILURE() << "saved";
        } catch (const WorkbookError& error) {
            // The text is checked as well, so that a refusal for another reason does not pass.
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.messagePart))) << error.what();
        }
    }
    EXPECT_EQ(contentOf(templateCopy), templateBytes);
    EXPECT_EQ(contentOf(database), QByteArray("SQLite format 3"));
    EXPECT_TRUE(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    // Nothing half-written is left beside the targets.
    EXPECT_EQ(QDir(dir.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)
                  .size(),
              7);
}

// Saving through a symbolic link writes to the file behind it: the link stays a link, and the file
// gets new content under its old permissions.
TEST(OutputFile, AnExistingTargetKeepsItsLinkAndItsPermissions)
{
    QTemporaryDir dir;
    auto workbook = Workbook::createEmpty({QStringLiteral("A")});
    const QString real = dir.filePath(QStringLiteral("real.xlsx"));
    const QString link = dir.filePath(QStringLiteral("Bericht.xlsx"));
    writeFile(real, "alt");
    // 0640 differs from the 0644 a new file gets below, so kept permissions cannot be mistaken for
    // default ones.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));

    workbook->save(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(isWorkbook(real));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    const QString fresh = dir.filePath(QStringLiteral("neu.xlsx"));
    // A new file is expected to get 0666 less the mask, and 0666 without 022 is 0644. The mask
    // belongs to the whole process, so it is put back right after the save.
    const mode_t mask = ::umask(022);
    workbook->save(fresh);
    ::umask(mask);
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_TRUE(isWorkbook(fresh));
    // The real file, the link and the new file; a temporary one left by either save would be a
    // fourth.
    EXPECT_EQ(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(),
        3);
}

} // namespace
} // namespace kl
