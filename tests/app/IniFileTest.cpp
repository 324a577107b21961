/*
 * Checks the lookup of a single key in a configuration file: which line matches, how the bytes are
 * decoded and what happens when the file cannot be opened. The fixture writes the bytes of a case
 * into a temporary folder, and the lookup gets that path together with a sink that collects
 * messages. An absent key gives an empty string without a message, while an unreadable file gives
 * no value and one message.
 */
#include "app/IniFile.h"
#include "app/MessageSink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CapturedMessages : public kl::MessageSink {
public:
    // Keeps the texts in the order they arrive and drops the icon, so the tests can compare the
    // whole list.
    void showMessage(const QString& text, Icon) override { texts.append(text); }
    QStringList texts;
};

class IniFileTest : public ::testing::Test {
protected:
    // The name is the same at each call and the old content is cut off, so a second call in one
    // test replaces the first file.
    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("brisvane.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }
    QTemporaryDir m_dir;
    CapturedMessages m_messages;
};

TEST_F(IniFileTest, FindsKeysByTheLineRules)
{
    // Section lines do not limit the search: ACCESSLEVEL is found below [Zweite], and DATABASENAME
    // takes its first match, "Forst Amt", not "zweiter". The lines "=ACCESSLEVEL=9" and
    // "ACCESSLEVEL" stand before the valid one to show that they do not end the search.
    const QString path = write("[Datenbank]\r\n"
                               "  DataBaseName  =  Forst Amt  \r\n"
                               "Connect=Driver=x;Server=y\r\n"
                               "=ACCESSLEVEL=9\r\n"
                               "ACCESSLEVEL\r\n"
                               ";SQLSERVER=kommentar\r\n"
                               "[Zweite]\r\n"
                               "DATABASENAME=zweiter\r\n"
                               "Leer=\r\n"
                               "Tab\t=mit tab\r\n"
                               "ACCESSLEVEL= 7\r\n");
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"DATABASENAME", "Forst Amt"},    // trimmed, case-insensitive, first match wins
        {" databasename ", "Forst Amt"},  // the wanted key is trimmed and upper-cased too
        {"CONNECT", "Driver=x;Server=y"}, // further "=" belong to the value
        {"ACCESSLEVEL", "7"},             // "=..." and a line without "=" are skipped
        {"SQLSERVER", ""},                // a commented-out key never matches
        {";SQLSERVER", "kommentar"},      // its key keeps the semicolon
        {"LEER", ""},                     // "key=" reads like a missing key
        {"FEHLT", ""},                    // missing key
        {"TAB", ""},                      // only blanks are trimmed, the tab stays in the key
        {"TAB\t", "mit tab"},
    };
    // The comparison is with a string, not with nullopt, so a missing key must still come back as
    // a present but empty value.
    for (const Case& c : cases)
        EXPECT_EQ(kl::GetIniValue(QString::fromUtf8(c.key), path, m_messages),
                  QString::fromUtf8(c.value))
            << c.key;
    EXPECT_TRUE(m_messages.texts.isEmpty());
}

TEST_F(IniFileTest, ReadsEveryLineEndAndBothEncodings)
{
    struct Case {
        QByteArray bytes;
        const char* key;
        QString value;
    };
    // The literals are split before the "e" of "Grüße" because a hex escape would otherwise take
    // that letter as a further digit. The word is given once in UTF-8 behind a byte order mark and
    // once in Windows-1252, where 0x80 is the euro sign. A mark left in the text would become part
    // of the key "K" and hide it.
    const Case cases[] = {
        {"A=1\nPathTemplates=\\\\server\\Vorlagen\n", "pathtemplates", "\\\\server\\Vorlagen"},
        {"A=1\rB=2\rC=3", "B", "2"},
        {"A=1\r\nB=2", "B", "2"},
        {"\xEF\xBB\xBFK=Gr\xC3\xBC\xC3\x9F"
         "e",
         "K", QStringLiteral("Grüße")},
        {"K=Gr\xFC\xDF"
         "e \x80",
         "K", QStringLiteral("Grüße €")},
        {"\xC4RGER=ja", "\xC3\xA4rger", QStringLiteral("ja")}, // Windows-1252 key, upper-cased
    };
    for (const Case& c : cases)
        EXPECT_EQ(kl::GetIniValue(QString::fromUtf8(c.key), write(c.bytes), m_messages), c.value)
            << c.bytes.toStdString();
}

TEST_F(IniFileTest, AnUnreadableFileGivesErrorAfterTheMessage)
{
    // Two ways to fail are tried, a file that does not exist and a folder given as the file. Each
    // must add its own message, hence the list of two equal texts below.
    const QString missing = m_dir.filePath(QStringLiteral("fehlt.ini"));
    EXPECT_EQ(kl::GetIniValue(QStringLiteral("DATABASENAME"), missing, m_messages), std::nullopt);
    EXPECT_EQ(kl::GetIniValue(QStringLiteral("DATABASENAME"), m_dir.path(), m_messages),
              std::nullopt);
    EXPECT_EQ(m_messages.texts,
              QStringList(2, QStringLiteral("Brisvane.ini konnte nicht geöffnet werden!")));
}

// An empty path means the file beside the program, never one in the working
// directory.
TEST_F(IniFileTest, AnEmptyPathReadsTheFileBesideTheProgram)
{
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath("brisvane.ini");
    // Such a file would be read in place of the expected failure, so the test cannot judge
    // anything then.
    if (QFile::exists(beside))
        GTEST_SKIP() << "a brisvane.ini lies beside the test program";
    const QString before = QDir::currentPath();
    // The decoy lies in the folder that becomes the working directory. If the empty path were
    // resolved there, the value would be "arbeitsordner".
    write("SQLSERVER=arbeitsordner\n");
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const std::optional<QString> value =
        kl::GetIniValue(QStringLiteral("SQLSERVER"), QString(), m_messages);
    // Put back before the checks, because the temporary folder is deleted with the fixture and
    // later tests need a working directory that exists.
    QDir::setCurrent(before);
    EXPECT_EQ(value, std::nullopt);
    EXPECT_EQ(m_messages.texts, QStringList{"Brisvane.ini konnte nicht geöffnet werden!"});
}

// Both writes go to the same path, so a value kept from the first read would show up as "alt" in
// the second.
TEST_F(IniFileTest, TheFileIsReadAfreshForEveryKey)
{
    const QString path = write("SQLSERVER=alt\n");
    EXPECT_EQ(kl::GetIniValue(QStringLiteral("SQLSERVER"), path, m_messages), "alt");
    write("SQLSERVER=neu\n");
    EXPECT_EQ(kl::GetIniValue(QStringLiteral("SQLSERVER"), path, m_messages), "neu");
}

} // namespace
