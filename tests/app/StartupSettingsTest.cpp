#include "app/StartupSettings.h"
#include "app/IniFile.h"
#include "app/MessageSink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CapturedMessages : public kl::MessageSink {
public:
    void showMessage(const QString& text, Icon) override { texts.append(text); }
    QStringList texts;
};

TEST(CommandLineFields, SplitsTheJoinedArgumentsAtEveryBar)
{
    struct Case {
        QStringList arguments;
        QStringList fields;
    };
    const Case cases[] = {
        {{}, {}},
        {{""}, {}},
        {{"Provider=SQLite;Data Source=a.db"}, {"Provider=SQLite;Data Source=a.db"}},
        {{"conn ", "|", " C:\\x y\\b.ini |7|", "Rel"}, {"conn", "C:\\x y\\b.ini", "7", "Rel"}},
        {{"|||"}, {"", "", "", ""}},
        {{"\"a\"|b|c|d|e|f"}, {"\"a\"", "b", "c", "d", "e", "f"}},
        {{"\ta\t|b"}, {"\ta\t", "b"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kl::commandLineFields(c.arguments), c.fields)
            << c.arguments.join(',').toStdString();
}

TEST(ParseAccessLevel, TakesOnlyA32BitDecimal)
{
    const std::pair<const char*, qint32> good[] = {{"", 0},
                                                   {"0", 0},
                                                   {"7", 7},
                                                   {"-3", -3},
                                                   {"+12", 12},
                                                   {"007", 7},
                                                   {"2147483647", 2147483647},
                                                   {"-2147483648", -2147483647 - 1}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(kl::parseAccessLevel(QString::fromUtf8(text)), value) << text;

    for (const char* text :
         {"abc", "7a", "2147483648", "-2147483649", "0x10", "1.5", " 7", "1 2"}) {
        try {
            kl::parseAccessLevel(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const kl::StartupError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(text))) << text;
        }
    }
}

class ResolveStartupSettings : public ::testing::Test {
protected:
    QString iniFile(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("b.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    std::optional<kl::StartupSettings> resolve(const QString& commandLine)
    {
        return kl::resolveStartupSettings(kl::commandLineFields({commandLine}), m_messages);
    }
    QTemporaryDir m_dir;
    CapturedMessages m_messages;
};

TEST_F(ResolveStartupSettings, AConnectionTextSkipsTheConfigurationFile)
{
    const auto only = resolve(QStringLiteral("Provider=SQLite;Data Source=x"));
    ASSERT_TRUE(only);
    EXPECT_EQ(only->connectionText, "Provider=SQLite;Data Source=x");
    EXPECT_EQ(only->strIniPath, "");
    EXPECT_EQ(only->lngAccessLevel, 0);
    EXPECT_EQ(only->strRelTable, "Reltable1");

    const auto all = resolve(QStringLiteral(" conn | /nirgends.ini | 7 | Jahr_2 | mehr"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->strIniPath, "/nirgends.ini");
    EXPECT_EQ(all->lngAccessLevel, 7);
    EXPECT_EQ(all->strRelTable, "Jahr_2");

    const auto noJoin = resolve(QStringLiteral("conn|||"));
    ASSERT_TRUE(noJoin);
    EXPECT_EQ(noJoin->strRelTable, "");
    EXPECT_TRUE(m_messages.texts.isEmpty());
}

TEST_F(ResolveStartupSettings, AnEmptyConnectionTextIsBuiltFromTheNamedFile)
{
    const QString path = iniFile("[db]\nDATABASENAME=Forst\nSQLSERVER=srv\\inst\nACCESSLEVEL=3\n");
    const auto settings = resolve(QStringLiteral("|") + path + QStringLiteral("|7|Spalte"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->connectionText,
              "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
              "Initial Catalog=Forst;Data Source=srv\\inst");
    EXPECT_EQ(settings->strDatabaseName, "Forst");
    EXPECT_EQ(settings->lngAccessLevel, 3); // the file's level replaces field 3
    EXPECT_EQ(settings->strRelTable, "Spalte");

    const auto empty = resolve(QStringLiteral("|") + iniFile("x=y\n") + QStringLiteral("|7"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->connectionText,
              "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
              "Initial Catalog=;Data Source=");
    EXPECT_EQ(empty->lngAccessLevel, 0); // a missing ACCESSLEVEL is 0, not the 7
}

TEST_F(ResolveStartupSettings, AnUnreadableFileStopsAfterOneMessage)
{
    EXPECT_FALSE(resolve(QStringLiteral("|") + m_dir.filePath(QStringLiteral("fehlt.ini"))));
    EXPECT_EQ(m_messages.texts, QStringList{"Brisvane.ini konnte nicht geöffnet werden!"});
}

TEST_F(ResolveStartupSettings, NoCommandLineReadsTheFileBesideTheProgram)
{
    if (QFile::exists(kl::defaultIniPath()))
        GTEST_SKIP() << "a brisvane.ini lies beside the test program";
    EXPECT_FALSE(kl::resolveStartupSettings({}, m_messages));
    EXPECT_EQ(m_messages.texts, QStringList{"Brisvane.ini konnte nicht geöffnet werden!"});
}

TEST_F(ResolveStartupSettings, RefusesBadValuesNamingThem)
{
    struct Case {
        QString commandLine;
        QString named;
    };
    const Case cases[] = {
        {"conn||sieben", "sieben"},
        {"conn||99999999999", "99999999999"},
        {"conn|||logs.x = 1 --", "logs.x = 1 --"},
        {"conn|||Reltable1]", "Reltable1]"},
        {"|" + iniFile("ACCESSLEVEL=hoch\n"), "hoch"},
    };
    for (const Case& c : cases) {
        try {
            resolve(c.commandLine);
            ADD_FAILURE() << "accepted " << c.commandLine.toStdString();
        } catch (const kl::StartupError& error) {
            EXPECT_TRUE(error.message().contains(c.named)) << error.message().toStdString();
        }
    }
}

} // namespace
