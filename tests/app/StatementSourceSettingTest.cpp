/*
 * Checks how the text of the statement-source setting becomes a StatementSource, first by calling
 * the parser directly, then by resolving start-up settings from a configuration file written to a
 * temporary folder. Both tests pass in a message sink that records texts, so silence can be
 * asserted as well as a warning. The second test uses one sink for three resolutions, and its last
 * check therefore covers all of them.
 */
#include "app/MessageSink.h"
#include "app/StartupSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kl::StatementSource;

// Drops the icon and keeps the texts in order of arrival, so a test can count and search them.
class CapturedMessages : public kl::MessageSink {
public:
    void showMessage(const QString& text, Icon) override { texts.append(text); }
    QStringList texts;
};

TEST(StatementSourceSetting, EinzelnChoosesTheExactStatementsAnythingElseTheBatched)
{
    const struct {
        const char* value;
        StatementSource source;
        bool warned;
    } cases[] = {
        {"einzeln", StatementSource::Exact, false},
        {"EINZELN", StatementSource::Exact, false},
        {"", StatementSource::Batched, false},
        {"gebündelt", StatementSource::Batched, false},
        {"Gebuendelt", StatementSource::Batched, false},
        {"einzel", StatementSource::Batched, true},
        {"exact", StatementSource::Batched, true},
    };
    for (const auto& c : cases) {
        CapturedMessages messages;
        EXPECT_EQ(kl::parseStatementSource(QString::fromUtf8(c.value), messages), c.source)
            << c.value;
        // Fatal on a mismatch, because first() below needs a list that is not empty.
        ASSERT_EQ(messages.texts.size(), c.warned ? 1 : 0) << c.value;
        if (c.warned) {
            EXPECT_TRUE(messages.texts.first().contains(QString::fromUtf8(c.value)));
        }
    }
}

// The key is read from the configuration file whether or not the connection
// comes from the command line; without a file the batched statements hold
// and nothing is said.
TEST(StatementSourceSetting, ReadFromTheConfigurationFileAtStartUp)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("brisvane.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The key is indented and its value padded with blanks, yet it must still be read as einzeln.
    file.write("[Datenbank]\nDATABASENAME=holz\nSQLSERVER=srv\nACCESSLEVEL=3\n"
               "[Berichte]\n abfragen = einzeln \n");
    // Closing writes out what QFile still buffers, so the resolver finds the whole text.
    file.close();

    CapturedMessages messages;
    const auto fromFile = kl::resolveStartupSettings({"", ini}, messages);
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(fromFile->statements, StatementSource::Exact);
    const auto withConnection =
        kl::resolveStartupSettings({"Provider=SQLite;Data Source=x.sqlite", ini}, messages);
    ASSERT_TRUE(withConnection.has_value());
    EXPECT_EQ(withConnection->statements, StatementSource::Exact);
    const auto withoutFile = kl::resolveStartupSettings(
        {"Provider=SQLite;Data Source=x.sqlite", dir.filePath("fehlt.ini")}, messages);
    ASSERT_TRUE(withoutFile.has_value());
    EXPECT_EQ(withoutFile->statements, StatementSource::Batched);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
}

} // namespace
