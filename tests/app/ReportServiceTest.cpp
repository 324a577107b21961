/*
 * Checks the service that picks a report template and runs a report into a file, without any
 * window. Each case builds its own folder and settings, and the questions a front end would put to
 * the user are callbacks that record being asked. The first test compares the path found, the
 * callback used and the messages shown. The second expects failures to arrive as an exception,
 * with nothing sent to the message sink.
 */
#include "app/ReportService.h"
#include "app/MessageSink.h"
#include "templates/TemplateLister.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace kl;

class CapturedMessages : public MessageSink {
public:
    // Collects the texts so that a test can demand exactly one message or none.
    void showMessage(const QString& text, Icon) override { texts.append(text); }
    QStringList texts;
};

// Creates an empty file. A failed assertion here leaves only this helper and not the calling test,
// though the test is still marked as failed.
void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The template rule both front ends go through: a named file, one match,
// several, none in a configured folder, and a start without a readable
// configuration file.
TEST(ReportService, FindsTheTemplateByTheSameRuleForEveryFrontEnd)
{
    struct Case {
        const char* what;
        QStringList templates; // files in the configured folder
        const char* named;     // --template
        // When false, the path in the settings stays empty, and the result then depends on
        // configurationOptional: true leads to the shipped template, false to one message and no
        // template.
        bool iniThere;
        bool configurationOptional;
        const char* expected; // "<folder>/" is the folder, "<shipped>" the shipped one
        const char* asked;    // "choose", "none" or ""
    };
    // Names match without regard to case and for both extensions, so "KONTROLLLISTE.XLT" counts
    // beside "Kontrollliste.xltx" while "Anderes.xltx" does not. The named file need not exist for
    // this lookup: "/elsewhere/Mine.xlsx" is handed back as it is, even with no configuration
    // file.
    const Case cases[] = {
        {"a named file wins",
         {"Kontrollliste.xltx"},
         "/elsewhere/Mine.xlsx",
         false,
         false,
         "/elsewhere/Mine.xlsx",
         ""},
        {"one match",
         {"Kontrollliste.xltx", "Anderes.xltx"},
         "",
         true,
         false,
         "<folder>/Kontrollliste.xltx",
         ""},
        {"two matches ask",
         {"KONTROLLLISTE.XLT", "Kontrollliste.xltx"},
         "",
         true,
         false,
         "<folder>/Kontrollliste.xltx",
         "choose"},
        {"none in the folder", {"Anderes.xltx"}, "", true, false, "<folder>/Ersatz.xltx", "none"},
        {"no file, shipped template", {}, "", false, true, "<shipped>", ""},
        {"no file, reported", {}, "", false, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("Vorlagen"));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& name : c.templates)
            touch(QDir(folder).filePath(name));
        StartupSettings settings;
        settings.iniPath = dir.filePath(QStringLiteral("brisvane.ini"));
        if (c.iniThere) {
            QFile ini(settings.iniPath);
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            // The folder's path is different in each round, so the file is written from it and not
            // kept as fixed text.
            ini.write("PathTemplates=" + folder.toUtf8() + "\r\n");
        } else {
            // Nothing on the command line and none beside the program.
            settings.iniPath.clear();
        }

        CapturedMessages messages;
        const ReportService service(settings, nullptr, messages);
        // Stays empty unless a callback runs, which is what the cases with an empty third text
        // demand.
        QString asked;
        TemplateRequest request;
        request.path = QString::fromUtf8(c.named);
        request.configurationOptional = c.configurationOptional;
        // Gets the two matching names in a fixed order and picks the last, "Kontrollliste.xltx".
        // Taking the last shows that the answer is used and not simply the first match.
        request.choose = [&](const QStringList& names, const QString& in) {
            asked = QStringLiteral("choose");
            EXPECT_EQ(names, QStringList({"KONTROLLLISTE.XLT", "Kontrollliste.xltx"}));
            EXPECT_EQ(QDir(in), QDir(folder));
            return names.last();
        };
        // The answer is a bare file name, and the service must join it to the folder:
        // "Ersatz.xltx" becomes "<folder>/Ersatz.xltx". The file is not created, so its existence
        // is not asked for here.
        request.noneFound = [&](const QString& in) {
            asked = QStringLiteral("none");
            EXPECT_EQ(QDir(in), QDir(folder));
            return QStringLiteral("Ersatz.xltx");
        };
        TemplateLister lister;
        const std::optional<QString> found = service.findTemplate(request, lister);

        QString expected = QString::fromUtf8(c.expected);
        // Puts the real places in for the marks, as they are known only at run time. A text
        // without a mark, such as "/elsewhere/Mine.xlsx", passes through unchanged.
        expected.replace(QStringLiteral("<folder>/"), QDir(folder).path() + QLatin1Char('/'));
        expected.replace(QStringLiteral("<shipped>"), shippedTemplatePath());
        // An empty expectation stands for failure, which must come with exactly one message.
        // Success must come with none.
        if (expected.isEmpty()) {
            EXPECT_FALSE(found);
            EXPECT_EQ(messages.texts.size(), 1);
        } else {
            ASSERT_TRUE(found);
            // Both sides are cleaned, so a doubled slash or a "." in the path makes no difference.
            EXPECT_EQ(QDir::cleanPath(*found), QDir::cleanPath(expected));
            EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
        }
        EXPECT_EQ(asked, QString::fromUtf8(c.asked));
    }
}

// The run into files has one way to fail: an unreadable configuration file
// is an error like a refused output, with its message, and nothing of it is
// shown beside the error.
TEST(ReportService, TheRunIntoFilesFailsWithAReportErrorOnly)
{
    QTemporaryDir dir;
    const QString template_ = dir.filePath(QStringLiteral("Vorlage.xlsx"));
    touch(template_);
    struct Case {
        const char* what;
        QString iniPath;
        QString templatePath;
        QString output;
        const char* message;
    };
    // The first case names a configuration file that does not exist and no template, so the
    // template cannot be looked up. The second names the same file as template and output, and its
    // error must mention "Vorlage.xlsx".
    const Case cases[] = {
        {"configuration file missing", dir.filePath(QStringLiteral("fehlt.ini")), QString(),
         dir.filePath(QStringLiteral("Bericht.xlsx")),
         "Brisvane.ini konnte nicht geöffnet werden!"},
        {"output is the template", QString(), template_, template_, "Vorlage.xlsx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartupSettings settings;
        settings.iniPath = c.iniPath;
        // The connection text is filled in for both cases, and the database file it names is not
        // created by the test. The errors expected here concern the configuration file and the
        // output, not the database.
        settings.connectionText =
            QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("db"));
        CapturedMessages messages;
        const ReportService service(settings, nullptr, messages);
        TemplateRequest request;
        request.path = c.templatePath;
        try {
            // Must throw. Coming back normally is recorded as a failure, and an exception of
            // another type is not caught here, so it fails the test too.
            service.run(ReportSelection{}, request, {c.output, QString()});
            ADD_FAILURE() << "no error";
        } catch (const ReportError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message)))
                << error.message().toStdString();
        }
        EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
        // A refused run may not leave an output behind. This is the target of the first case, and
        // the second does not write there either.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("Bericht.xlsx"))));
    }
}

} // namespace
