/*
 * Checks how the program's start values come about, from the joined command line through the
 * search for a configuration file to the finished settings. The first tests take the steps singly:
 * splitting into fields, reading the access level, listing the places searched. The fixture then
 * runs them together, with environment variables pointing the search into a temporary folder.
 * Unreadable files and empty entries end in a message and no settings, while malformed values end
 * in an exception.
 */
#include "app/StartupSettings.h"
#include "app/IniFile.h"
#include "app/MessageSink.h"
#include <QCoreApplication>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {

class CapturedMessages : public kl::MessageSink {
public:
    // The sink is shared by all calls of a test, so a test that checks single messages clears the
    // list in between.
    void showMessage(const QString& text, Icon) override { texts.append(text); }
    QStringList texts;
};

TEST(CommandLineFields, SplitsTheJoinedArgumentsAtEveryBar)
{
    struct Case {
        QStringList arguments;
        QStringList fields;
    };
    // The arguments are joined first, so a bar may stand alone or inside an argument: the fourth
    // case has three bars in all and gives four fields. Blanks around a field go, but the one
    // inside "C:\x y\b.ini" stays, as do tabs and quotation marks. Empty text gives no field at
    // all, while "|||" gives four empty ones.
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
    // Both ends of the 32-bit range are included, and empty text counts as 0. The lowest value is
    // written as a subtraction because 2147483648 by itself does not fit into a 32-bit int.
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

    // Holds the first number beyond each end of the range, other notations, and numbers with
    // blanks in or before them. The blank in " 7" is refused here, although the splitting into
    // fields would have removed it.
    for (const char* text :
         {"abc", "7a", "2147483648", "-2147483649", "0x10", "1.5", " 7", "1 2"}) {
        try {
            kl::parseAccessLevel(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted " << text;
        } catch (const kl::StartupError& error) {
            // The refused text must be part of the message, so that the user can find it on the
            // command line or in the file.
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(text))) << text;
        }
    }
}

// Sets environment variables for one test and puts the old values back; an
// empty value unsets the variable.
class ScopedEnvironment {
public:
    // Each old value is saved before the new one is set, otherwise the destructor would put back
    // the test's own value.
    explicit ScopedEnvironment(const std::map<QByteArray, QString>& values)
    {
        for (const auto& [name, value] : values) {
            // An unset variable is saved as nullopt and thus kept apart from one that is set but
            // empty, so that each is restored as it was.
            m_saved[name] = qEnvironmentVariableIsSet(name.constData())
                                ? std::optional<QByteArray>(qgetenv(name.constData()))
                                : std::nullopt;
            set(name, value.isEmpty() ? std::nullopt : std::optional(value.toLocal8Bit()));
        }
    }
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : m_saved)
            set(name, value);
    }

private:
    // No value means removing the variable. Constructor and destructor both go through here, so
    // setting and restoring follow the same rule.
    static void set(const QByteArray& name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

TEST(ConfigurationPlaces, BesideTheProgramThenTheUsersThenEachSystemFolderThenTheDefaults)
{
    struct Case {
        QString configHome, home, configDirs;
        QStringList folders;
    };
    // In the third case "rel:/a::x" leaves only "/a", since the other entries are relative or
    // empty, and "rel/cfg" gives way to ".config" under HOME. In the fourth nothing absolute
    // remains in the list, so "/etc/xdg" takes its place, and without HOME there is no user
    // folder. In the last one a folder named by both variables is listed once.
    const Case cases[] = {
        {"", "/home/anna", "", {"/home/anna/.config", "/etc/xdg"}},
        {"/cfg", "/home/anna", "/a:/b/", {"/cfg", "/a", "/b"}},
        // Relative folders are passed over; a variable left empty is unset.
        {"rel/cfg", "/home/anna", "rel:/a::x", {"/home/anna/.config", "/a"}},
        {"", "", "rel", {"/etc/xdg"}},
        {"/etc/xdg", "", "/etc/xdg", {"/etc/xdg"}},
    };
    for (const Case& c : cases) {
        // Lives for one round of the loop, so the variables are back to their old values before
        // the next case sets its own.
        const ScopedEnvironment env({{"XDG_CONFIG_HOME", c.configHome},
                                     {"HOME", c.home},
                                     {"XDG_CONFIG_DIRS", c.configDirs}});
        // The place beside the program comes first and the shared folder last in every case. Only
        // the folders between them depend on the environment.
        QStringList expected{kl::defaultIniPath()};
        for (const QString& folder : c.folders)
            expected << QDir::cleanPath(folder + "/tremsil-kontrollliste/brisvane.ini");
        expected << QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                    "/../share/tremsil-kontrollliste/brisvane.ini");
        EXPECT_EQ(kl::configurationPlaces(), expected) << c.configDirs.toStdString();
    }
}

class ResolveStartupSettings : public ::testing::Test {
protected:
    // The XDG places point into the test's own folder, which holds no
    // configuration file until a test writes one.
    ResolveStartupSettings()
        : m_env({{"XDG_CONFIG_HOME", m_dir.filePath("home")},
                 {"XDG_CONFIG_DIRS", m_dir.filePath("etc1") + ":" + m_dir.filePath("etc2")}})
    {
    }
    // Writes a file where the search expects it below one of the test's folders, "home", "etc1" or
    // "etc2", and creates the folders on the way. Returns the path for comparison with the one
    // found.
    QString placedFile(const QString& folder, const QByteArray& text)
    {
        const QString path = m_dir.filePath(folder + "/tremsil-kontrollliste/brisvane.ini");
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    // Uses one fixed name outside the places searched, so the file is read only when the command
    // line names it. A second call replaces the first file.
    QString iniFile(const QByteArray& text)
    {
        const QString path = m_dir.filePath(QStringLiteral("b.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    // Takes the same way as the program, first the splitting and then the resolving. An empty text
    // yields no fields, which stands for a start without arguments.
    std::optional<kl::StartupSettings> resolve(const QString& commandLine)
    {
        return kl::resolveStartupSettings(kl::commandLineFields({commandLine}), m_messages);
    }
    // Must be declared before m_env, whose initial values are paths in this folder. Members are
    // destroyed in reverse order, so the environment is restored before the folder is deleted.
    QTemporaryDir m_dir;
    ScopedEnvironment m_env;
    CapturedMessages m_messages;
};

TEST_F(ResolveStartupSettings, AConnectionTextSkipsTheConfigurationFile)
{
    const auto only = resolve(QStringLiteral("Provider=SQLite;Data Source=x"));
    ASSERT_TRUE(only);
    EXPECT_EQ(only->connectionText, "Provider=SQLite;Data Source=x");
    EXPECT_EQ(only->iniPath, "");
    EXPECT_EQ(only->accessLevel, 0);
    EXPECT_EQ(only->relationColumn, "Reltable1");

    // The named file does not exist, yet there is no message, because a connection text makes
    // reading it needless at this point. The fifth field, "mehr", has no effect on the values
    // checked.
    const auto all = resolve(QStringLiteral(" conn | /nirgends.ini | 7 | Jahr_2 | mehr"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->iniPath, "/nirgends.ini");
    EXPECT_EQ(all->accessLevel, 7);
    EXPECT_EQ(all->relationColumn, "Jahr_2");

    // A fourth field that is present but empty gives an empty column, while a field left out gives
    // "Reltable1", as in the first call above.
    const auto noJoin = resolve(QStringLiteral("conn|||"));
    ASSERT_TRUE(noJoin);
    EXPECT_EQ(noJoin->relationColumn, "");
    EXPECT_TRUE(m_messages.texts.isEmpty());
}

TEST_F(ResolveStartupSettings, AnEmptyConnectionTextIsBuiltFromTheNamedFile)
{
    // The values stand below a section line, which does not matter to the search, and the
    // backslash in "srv\inst" must reach the connection text unchanged.
    const QString path = iniFile("[db]\nDATABASENAME=Forst\nSQLSERVER=srv\\inst\nACCESSLEVEL=3\n");
    const auto settings = resolve(QStringLiteral("|") + path + QStringLiteral("|7|Spalte"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->connectionText,
              "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
              "Initial Catalog=Forst;Data Source=srv\\inst");
    EXPECT_EQ(settings->databaseName, "Forst");
    EXPECT_EQ(settings->accessLevel, 3); // the file's level replaces field 3
    EXPECT_EQ(settings->relationColumn, "Spalte");

    // Writes over the file of the first half, so the ACCESSLEVEL=3 from there is gone.
    const auto noLevel = resolve(QStringLiteral("|") + iniFile("DATABASENAME=d\nSQLSERVER=s\n") +
                                 QStringLiteral("|7"));
    ASSERT_TRUE(noLevel);
    EXPECT_EQ(noLevel->accessLevel, 0); // a missing ACCESSLEVEL is 0, not the 7
}

TEST_F(ResolveStartupSettings, AnEmptyServerOrDatabaseStopsNamingTheFileTheKeyAndThePlaces)
{
    struct Case {
        QByteArray text;
        QString emptyKey;
    };
    // A commented-out key and a value of blanks alone both count as empty. When both keys are
    // missing, as in "x=y", the message names SQLSERVER.
    const Case cases[] = {
        {"DATABASENAME=Forst\nSQLSERVER=\n", "SQLSERVER"},
        {"DATABASENAME=Forst\n;SQLSERVER=srv\n", "SQLSERVER"},
        {"SQLSERVER=srv\nDATABASENAME= \n", "DATABASENAME"},
        {"x=y\n", "SQLSERVER"},
    };
    for (const Case& c : cases) {
        // Named on the command line: no place was searched.
        m_messages.texts.clear();
        const QString named = iniFile(c.text);
        // Without a connection text the bar makes the first field empty and puts the path into the
        // second.
        EXPECT_FALSE(resolve("|" + named));
        ASSERT_EQ(m_messages.texts.size(), 1) << c.text.constData();
        const QString text = m_messages.texts[0];
        EXPECT_TRUE(text.contains(named + " ist " + c.emptyKey + " leer")) << text.toStdString();
        EXPECT_TRUE(text.contains("Bitte " + c.emptyKey + " in dieser Datei eintragen"));
        EXPECT_FALSE(text.contains("Gesucht in:"));

        // Found by the search: every place is named.
        m_messages.texts.clear();
        // The same text now lies in the last folder of XDG_CONFIG_DIRS and is found by the search,
        // as nothing was placed in "home" or "etc1".
        const QString found = placedFile("etc2", c.text);
        EXPECT_FALSE(resolve(QString()));
        ASSERT_EQ(m_messages.texts.size(), 1);
        EXPECT_TRUE(m_messages.texts[0].contains(found + " ist " + c.emptyKey + " leer"));
        EXPECT_TRUE(
            m_messages.texts[0].endsWith("\nGesucht in:\n" + kl::configurationPlaces().join('\n')))
            << m_messages.texts[0].toStdString();
        ASSERT_TRUE(QFile::remove(found));
    }
}

TEST_F(ResolveStartupSettings, AnUnreadableFileStopsAfterOneMessageNamingIt)
{
    const QString missing = m_dir.filePath(QStringLiteral("fehlt.ini"));
    EXPECT_FALSE(resolve(QStringLiteral("|") + missing));
    // The whole list is compared, so a second message for the next key of the same file would fail
    // the test.
    EXPECT_EQ(m_messages.texts,
              QStringList{"Brisvane.ini konnte nicht geöffnet werden!\nDatei: " + missing});
}

TEST_F(ResolveStartupSettings, WithoutAFileNamedTheFirstOneFoundIsRead)
{
    if (QFile::exists(kl::defaultIniPath()))
        GTEST_SKIP() << "a brisvane.ini lies beside the test program";
    // The file in "etc2" is written first, so the result below shows that the order of the places
    // decides and not the order of creation.
    const QString second = placedFile("etc2", "DATABASENAME=Zwei\nSQLSERVER=s\nACCESSLEVEL=2\n");
    const QString first = placedFile("etc1", "DATABASENAME=Eins\nSQLSERVER=s\nACCESSLEVEL=1\n");
    EXPECT_EQ(kl::findConfigurationFile(kl::configurationPlaces()), first);
    // The folder "etc1" exists since the call above and must be passed over although its path can
    // be found. The list is then taken in its own order, so the second file wins here.
    EXPECT_EQ(kl::findConfigurationFile({m_dir.filePath("etc1"), second, first}), second)
        << "a folder of the name is no file";

    // The level "hoch" is no number. With a connection text the start still succeeds, as the level
    // is not taken from the file then, but without one the same file must be refused.
    const QString user =
        placedFile("home", "DATABASENAME=Benutzer\nSQLSERVER=s\nACCESSLEVEL=hoch\n");
    const auto fromUser = resolve(QStringLiteral("Provider=SQLite;Data Source=x"));
    ASSERT_TRUE(fromUser);
    EXPECT_EQ(fromUser->iniPath, user) << "later reads (PathTemplates) take the same file";
    try {
        resolve(QString());
        ADD_FAILURE() << "accepted ACCESSLEVEL=hoch";
    } catch (const kl::StartupError& error) {
        EXPECT_TRUE(error.message().endsWith("\nDatei: " + user)) << error.message().toStdString();
    }

    // With the user's file gone the search goes on to "etc1", whose level 1 is valid.
    ASSERT_TRUE(QFile::remove(user));
    const auto fromSystem = resolve(QString());
    ASSERT_TRUE(fromSystem);
    EXPECT_EQ(fromSystem->iniPath, first);
    EXPECT_EQ(fromSystem->databaseName, "Eins");
    EXPECT_EQ(fromSystem->accessLevel, 1);
    EXPECT_TRUE(m_messages.texts.isEmpty());
}

TEST_F(ResolveStartupSettings, NoFileFoundNamesEveryPlaceSearched)
{
    if (QFile::exists(kl::defaultIniPath()))
        GTEST_SKIP() << "a brisvane.ini lies beside the test program";
    // Passes no fields at all, so neither a connection text nor a file is named.
    EXPECT_FALSE(kl::resolveStartupSettings({}, m_messages));
    ASSERT_EQ(m_messages.texts.size(), 1);
    EXPECT_EQ(m_messages.texts[0], "Brisvane.ini konnte nicht geöffnet werden!\nGesucht in:\n" +
                                       kl::configurationPlaces().join('\n'));
    // One place beside the program, "home", "etc1", "etc2" and the shared folder make five.
    EXPECT_EQ(kl::configurationPlaces().size(), 5);

    // With a connection text the file is not needed at start-up.
    m_messages.texts.clear();
    const auto settings = resolve(QStringLiteral("Provider=SQLite;Data Source=x"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->iniPath, "");
    EXPECT_TRUE(m_messages.texts.isEmpty());
}

TEST_F(ResolveStartupSettings, LaterReadsNameTheFileOrThePlacesSearched)
{
    if (QFile::exists(kl::defaultIniPath()))
        GTEST_SKIP() << "a brisvane.ini lies beside the test program";
    const QString missing = m_dir.filePath(QStringLiteral("weg.ini"));
    // The file holds neither database nor server, which does not matter when a single value is
    // read. The blanks around key and value are dropped.
    const QString found = placedFile("etc2", "PathTemplates = /vorlagen \n");
    EXPECT_EQ(kl::readConfigurationValue("pathtemplates", found, m_messages), "/vorlagen");
    EXPECT_EQ(kl::readConfigurationValue("PathTemplates", missing, m_messages), std::nullopt);
    // An empty path does not start a new search: the file in "etc2" exists and holds the key, yet
    // the result is no value and the message lists the places. The path found at the start
    // therefore has to be passed on.
    EXPECT_EQ(kl::readConfigurationValue("PathTemplates", QString(), m_messages), std::nullopt);
    const QString notOpened = "Brisvane.ini konnte nicht geöffnet werden!";
    EXPECT_EQ(m_messages.texts,
              (QStringList{notOpened + "\nDatei: " + missing,
                           notOpened + "\nGesucht in:\n" + kl::configurationPlaces().join('\n')}));
}

TEST_F(ResolveStartupSettings, RefusesBadValuesNamingThem)
{
    struct Case {
        QString commandLine;
        QString named;
    };
    // The fields are checked even when a connection text is given. The column refuses text with
    // blanks, "=" or "]", whereas a name like "Jahr_2" is accepted above. The last case shows that
    // a bad level from the file is refused like one from the command line.
    const Case cases[] = {
        {"conn||sieben", "sieben"},
        {"conn||99999999999", "99999999999"},
        {"conn|||logs.x = 1 --", "logs.x = 1 --"},
        {"conn|||Reltable1]", "Reltable1]"},
        {"|" + iniFile("DATABASENAME=d\nSQLSERVER=s\nACCESSLEVEL=hoch\n"), "hoch"},
    };
    for (const Case& c : cases) {
        try {
            resolve(c.commandLine);
            ADD_FAILURE() << "accepted " << c.commandLine.toStdString();
        } catch (const kl::StartupError& error) {
            // Looks for the bad value itself and not for the whole message, so the wording around
            // it may change.
            EXPECT_TRUE(error.message().contains(c.named)) << error.message().toStdString();
        }
    }
}

} // namespace
