/*
 * Checks how the statement time limit is read: the parser alone is run over a table of texts, then
 * the start-up resolver over a real file and over a path where none exists. A recording message
 * sink shows for each case whether a warning was given.
 */
#include "app/MessageSink.h"
#include "app/StartupSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class CapturedMessages : public kl::MessageSink {
public:
    void showMessage(const QString& text, Icon) override { texts.append(text); }
    QStringList texts;
};

// Unusable texts are compared with the program's own constant, so a changed default needs no
// change in the table.
constexpr int kDefault = kl::Database::kDefaultStatementTimeoutSeconds;

TEST(StatementTimeoutSetting, WholeSecondsOrZeroElseTheDefaultWithAWarning)
{
    const struct {
        const char* value;
        int seconds;
        bool warned;
    } cases[] = {
        {"", kDefault, false},  {"0", 0, false},           {"45", 45, false},
        {"-1", kDefault, true}, {"2 min", kDefault, true}, {"1.5", kDefault, true},
    };
    for (const auto& c : cases) {
        CapturedMessages messages;
        // A number at the start is not enough: "2 min" gives the default, not 2, while "0" is a
        // valid value of its own and warns of nothing.
        EXPECT_EQ(kl::parseStatementTimeout(QString::fromUtf8(c.value), messages), c.seconds)
            << c.value;
        ASSERT_EQ(messages.texts.size(), c.warned ? 1 : 0) << c.value;
        if (c.warned) {
            EXPECT_TRUE(messages.texts.first().contains(QString::fromUtf8(c.value)));
        }
    }
    // No sound report of a budget year comes near the default.
    EXPECT_GE(kDefault, 300);
}

TEST(StatementTimeoutSetting, ReadFromTheConfigurationFileAtStartUp)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("brisvane.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 90 lies below the smallest default allowed above (300), so reading it back proves that the
    // file was used.
    file.write("[Berichte]\n ABFRAGEZEITLIMIT = 90 \n");
    file.close();

    CapturedMessages messages;
    const auto fromFile =
        kl::resolveStartupSettings({"Provider=SQLite;Data Source=x.sqlite", ini}, messages);
    ASSERT_TRUE(fromFile.has_value());
    EXPECT_EQ(fromFile->statementTimeoutSeconds, 90);
    const auto withoutFile = kl::resolveStartupSettings(
        {"Provider=SQLite;Data Source=x.sqlite", dir.filePath("fehlt.ini")}, messages);
    ASSERT_TRUE(withoutFile.has_value());
    EXPECT_EQ(withoutFile->statementTimeoutSeconds, kDefault);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
}

} // namespace
