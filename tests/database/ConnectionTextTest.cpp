/*
 * Follows a connection text from parse() to its uses: the kind of database, the ODBC text or
 * SQLite file to open, the login timeout, and the forms fit for messages. The mapping cases are a
 * table run as one test each, the others loop over small tables of their own. Two ways of hiding
 * passwords are told apart: masking rewrites the connection text itself, while scrub() takes the
 * secrets of a parsed text out of a message that came from elsewhere.
 */
#include "database/ConnectionText.h"
#include "database/DatabaseError.h"

#include <gtest/gtest.h>

namespace kl {
namespace {

// One text with both of its expected forms. The name becomes part of the test's name, so it must
// be unique and made of letters and digits only.
struct MappingCase {
    const char* name;
    const char* text;
    const char* odbc;
    const char* masked;
};

class ConnectionTextMapping : public testing::TestWithParam<MappingCase> {};

TEST_P(ConnectionTextMapping, MapsToOdbcAndMasksSecrets)
{
    const MappingCase& c = GetParam();
    const ConnectionText parsed = ConnectionText::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(parsed.kind(), ConnectionText::Kind::Odbc);
    // Compared as std::string, because GoogleTest prints that legibly when a case fails.
    EXPECT_EQ(parsed.odbcText().toStdString(), c.odbc);
    EXPECT_EQ(parsed.masked().toStdString(), c.masked);
}

// The ODBC parts come in a fixed order whatever the order of the input: driver, server, port,
// database, TDS version, login, encryption. Keys match in any letter case, and a port after a
// comma becomes a part of its own: "db.example.org,1433" gives "Server=db.example.org;Port=1433".
INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectionTextMapping,
    testing::Values(
        // The text that start-up builds from the configuration file.
        MappingCase{"ConfigurationFileText",
                    "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                    "Initial Catalog=Forst;Data Source=SRV01",
                    "Driver={FreeTDS};Server=SRV01;Database=Forst;TDS_Version=7.4;"
                    "Trusted_Connection=Yes;",
                    "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
                    "Initial Catalog=Forst;Data Source=SRV01"},
        MappingCase{"UserAndPort",
                    "provider=sqloledb;data source=db.example.org,1433;initial catalog=Holz;"
                    "user id=leser;password=geheim",
                    "Driver={FreeTDS};Server=db.example.org;Port=1433;Database=Holz;"
                    "TDS_Version=7.4;UID=leser;PWD=geheim;",
                    "provider=sqloledb;data source=db.example.org,1433;initial catalog=Holz;"
                    "user id=leser;password=***"},
        // A value with ";" and "}" is braced, "}" doubled; a quoted OLE DB
        // value keeps its ";" and is masked whole.
        MappingCase{"BracedSecretAndInstance",
                    "Provider=MSOLEDBSQL19;Data Source=SRV\\FORST;User ID=a;Password=\"p;w}d\"",
                    "Driver={FreeTDS};Server=SRV\\FORST;TDS_Version=7.4;UID=a;PWD={p;w}}d};",
                    "Provider=MSOLEDBSQL19;Data Source=SRV\\FORST;User ID=a;Password=***"},
        MappingCase{"NativeClientLocalTrusted",
                    "Provider=SQLNCLI11;Server=tcp:(local),1500;Database=Forst;"
                    "Trusted_Connection=yes",
                    "Driver={FreeTDS};Server=localhost;Port=1500;Database=Forst;TDS_Version=7.4;"
                    "Trusted_Connection=Yes;",
                    "Provider=SQLNCLI11;Server=tcp:(local),1500;Database=Forst;"
                    "Trusted_Connection=yes"},
        // An ODBC text goes on as it is; only its message form is masked.
        MappingCase{"OdbcDriverText", "Driver={FreeTDS};Server=s;UID=u;PWD={a;b}",
                    "Driver={FreeTDS};Server=s;UID=u;PWD={a;b}",
                    "Driver={FreeTDS};Server=s;UID=u;PWD=***"},
        MappingCase{"OdbcDsnText", "DSN=forst;Pwd=x1", "DSN=forst;Pwd=x1", "DSN=forst;Pwd=***"},
        // Asked-for encryption is required of FreeTDS, so that the password
        // never crosses the network in the clear.
        MappingCase{"OleDbEncryptionAskedFor",
                    "Provider=SQLOLEDB;Data Source=s;User ID=u;Password=p;"
                    "Use Encryption for Data=Mandatory",
                    "Driver={FreeTDS};Server=s;TDS_Version=7.4;UID=u;PWD=p;Encryption=require;",
                    "Provider=SQLOLEDB;Data Source=s;User ID=u;Password=***;"
                    "Use Encryption for Data=Mandatory"},
        MappingCase{"OleDbEncryptYes", "Provider=MSOLEDBSQL;Data Source=s;Encrypt=yes",
                    "Driver={FreeTDS};Server=s;TDS_Version=7.4;Encryption=require;",
                    "Provider=MSOLEDBSQL;Data Source=s;Encrypt=yes"},
        MappingCase{"OleDbEncryptionOff", "Provider=SQLOLEDB;Data Source=s;Encrypt=no",
                    "Driver={FreeTDS};Server=s;TDS_Version=7.4;",
                    "Provider=SQLOLEDB;Data Source=s;Encrypt=no"}),
    [](const testing::TestParamInfo<MappingCase>& test) { return std::string(test.param.name); });

TEST(ConnectionText, SqliteNamesItsFile)
{
    // The blank in the path belongs to the value and must survive without quotes.
    const ConnectionText parsed =
        ConnectionText::parse(QStringLiteral("Provider=SQLite;Data Source=/tmp/a b/demo.sqlite"));
    EXPECT_EQ(parsed.kind(), ConnectionText::Kind::Sqlite);
    EXPECT_EQ(parsed.sqliteFile(), QStringLiteral("/tmp/a b/demo.sqlite"));
}

TEST(ConnectionText, OleDbTextMayGiveItsLoginTimeout)
{
    struct Case {
        const char* text;
        int seconds;
    };
    // Two spellings of the key count, also with blanks around the equals sign. A value that is no
    // number gives 0, the same as a text without the key.
    for (const Case& c : {Case{"Provider=SQLOLEDB;Data Source=s;Connect Timeout=30", 30},
                          Case{"Provider=SQLOLEDB;Data Source=s;connection timeout = 5", 5},
                          Case{"Provider=SQLOLEDB;Data Source=s;Connect Timeout=soon", 0},
                          Case{"Provider=SQLOLEDB;Data Source=s", 0}}) {
        EXPECT_EQ(ConnectionText::parse(QString::fromUtf8(c.text)).loginTimeoutSeconds(), c.seconds)
            << c.text;
    }
}

TEST(ConnectionText, OtherTextsAreErrorsWithMaskedText)
{
    // In turn: nothing at all, a provider that is not supported, a text with neither provider nor
    // driver, SQLite without a file, and words without a key.
    for (const char* text :
         {"",
          "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=x.mdb;"
          "Jet OLEDB:Database Password=topsecret",
          "Server=s;Password=topsecret", "Provider=SQLite;Password=topsecret", "just some words"}) {
        SCOPED_TRACE(text);
        try {
            ConnectionText::parse(QString::fromUtf8(text));
            // Reached only if parse() accepted the text. ADD_FAILURE records that and lets the
            // loop go on to the next text.
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& e) {
            EXPECT_FALSE(e.description().isEmpty());
            // The error may describe the text, but only in its masked form.
            EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("topsecret")));
        }
    }
}

TEST(ConnectionText, MaskingCoversEverySecretForm)
{
    struct Case {
        const char* text;
        const char* masked;
    };
    for (const Case& c : {
             // The cases turn on where a value ends. In 'it''s;x' the doubled quote is part of the
             // value, so the semicolon is too, and the mask covers it up to the closing quote. In
             // {a}}b;c} the doubled brace does the same. An empty password stays empty, as there
             // is nothing to hide.
             Case{"PWD=abc", "PWD=***"},
             Case{"Password = 'it''s;x' ; UID=u", "Password = ***; UID=u"},
             Case{"Pwd={a}}b;c};Server=s", "Pwd=***;Server=s"},
             Case{"AccessToken=t0k;x=1", "AccessToken=***;x=1"},
             // An unclosed quote hides the rest of the text.
             Case{"Password=\"abc;Server=s", "Password=***"},
             Case{"Password=;Server=s", "Password=;Server=s"},
             // Texts that do not parse: every value after a secret key is
             // hidden, even one swallowed by an unclosed brace or quote.
             Case{"Driver={FreeTDS;Server=s;PWD=secret", "Driver={FreeTDS;Server=s;PWD=***"},
             Case{"Data Source=\"x;Password=secret", "Data Source=\"x;Password=***"},
             Case{"Provider=SQLOLEDB;Data Source='s;User ID=u;Pwd=se;cret;UID=x",
                  "Provider=SQLOLEDB;Data Source='s;User ID=u;Pwd=***"},
             Case{"PWD=a;Server={x", "PWD=***;Server={x"},
             // Found by fuzzing: a braced secret holding a secret key of its own.
             Case{"Server=s;PWD={a;x;PWD={b}}c}:x=y", "Server=s;PWD=***"},
             Case{"Data Source=\"x;Password=p\";UID=u", "Data Source=\"x;Password=***"},
         }) {
        EXPECT_EQ(maskConnectionText(QString::fromUtf8(c.text)).toStdString(), c.masked);
    }
}

TEST(ConnectionText, ScrubRemovesSecretsFromDriverMessages)
{
    // A driver's message can repeat a password in any place, without its key, so the parsed text
    // has to remember the values to look for.
    const ConnectionText parsed = ConnectionText::parse(
        QStringLiteral("Provider=SQLOLEDB;Data Source=s;User ID=u;Password=pa55"));
    EXPECT_EQ(parsed.scrub(QStringLiteral("login u/pa55 failed")),
              QStringLiteral("login u/*** failed"));
    // Only the secret values are replaced, never a piece of another word,
    // and a password equal to the user id is not told by its mask.
    const struct {
        // With the password "a", only the lone word in "a bad password" is replaced, not the
        // letter inside "failed" or "bad". With "ein", the words "Keine" and "einem" stay whole.
        // With "sa" for both user and password nothing is replaced, since stars in place of the
        // known user would give the password away.
        const char* text;
        const char* message;
        const char* scrubbed;
    } cases[] = {
        {"Provider=SQLOLEDB;Data Source=s;User ID=u;Password=a", "Login failed: a bad password",
         "Login failed: *** bad password"},
        {"Provider=SQLOLEDB;Data Source=s;User ID=sa;Password=sa", "Login failed for user 'sa'",
         "Login failed for user 'sa'"},
        {"Provider=SQLOLEDB;Data Source=s;User ID=u;Password=ein",
         "Keine Verbindung zu einem Server", "Keine Verbindung zu einem Server"},
        {"Provider=SQLOLEDB;Data Source=s;User ID=u;Password=p@ss!", "pwd p@ss! rejected",
         "pwd *** rejected"},
        // A secret swallowed by an unclosed brace or quote, as a driver
        // echoes the value it could not use.
        {"Driver={FreeTDS;Server=s;PWD=secret",
         "Can't open lib 'FreeTDS;Server=s;PWD=secret' : file not found",
         "Can't open lib 'FreeTDS;Server=s;PWD=***' : file not found"},
        {"Driver={FreeTDS};Server=s;UID=u;PWD={x;y", "bad password x", "bad password ***"},
        {"Provider=SQLOLEDB;Data Source=\"x;Password=geheim;UID=u",
         "unknown host x;Password=geheim;UID=u", "unknown host x;Password=***"},
    };
    // Texts with an unclosed brace or quote must get through parse() here as well: the driver is
    // the one to complain about them. For "{x;y" the piece before the semicolon counts as a secret
    // too, so a message that echoes only "x" is scrubbed.
    for (const auto& c : cases) {
        const ConnectionText text = ConnectionText::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(text.scrub(QString::fromUtf8(c.message)).toStdString(), c.scrubbed) << c.text;
    }
}

TEST(ConnectionText, OdbcValueBracesWhereNeeded)
{
    EXPECT_EQ(odbcValue(QStringLiteral("plain")), QStringLiteral("plain"));
    // A bare semicolon would end the value and start a new key.
    EXPECT_EQ(odbcValue(QStringLiteral("a;b")), QStringLiteral("{a;b}"));
    // The inner brace is doubled so that it does not close the value: a}b becomes a}}b between the
    // outer braces.
    EXPECT_EQ(odbcValue(QStringLiteral("a}b")), QStringLiteral("{a}}b}"));
    // A leading blank could be lost without the braces.
    EXPECT_EQ(odbcValue(QStringLiteral(" lead")), QStringLiteral("{ lead}"));
}

} // namespace
} // namespace kl
