/*
 * Carries a report run from the template lookup to a saved or shown workbook. A front end with a
 * viewer can take the steps one by one: find the template, open it, write the reports, show the
 * workbook. run() goes through a whole run into files in one call and turns workbook and database
 * errors into ReportError. Both ways share the settings, the callbacks and the list of files that
 * no output may replace. The database pointer is dereferenced only while reports are written.
 */
#include "app/ReportService.h"

#include "app/IniFile.h"
#include "app/MessageSink.h"
#include "database/ConnectionText.h"
#include "database/DatabaseError.h"
#include "output/PdfExport.h"
#include "output/RescuedReport.h"
#include "output/SpreadsheetApplication.h"
#include "reports/ReportRun.h"
#include "selection/BudgetYear.h"
#include "templates/TemplateLister.h"
#include "workbook/LegacyTemplateConverter.h"
#include "workbook/OutputFile.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

namespace kl {

namespace {

// ConversionScope tells the front end that a legacy template is being
// converted, and that it ended, however the opening ends.
class ConversionScope {
public:
    ConversionScope(const RunCallbacks& callbacks, const QString& path)
        // Only a regular file is looked into: reading a pipe would hang,
        // and the opening refuses anything else anyway.
        : m_callbacks(callbacks), m_converting(QFileInfo(path).isFile() && isLegacyWorkbook(path))
    {
        // The defaults in RunCallbacks are lambdas that do nothing, so the call needs no test
        // here. A front end must not put an empty std::function in their place: calling one
        // throws.
        if (m_converting)
            m_callbacks.conversion(true);
    }
    // Also runs while an exception unwinds, so a failed opening still ends the notice. The
    // callback must not throw here, because a destructor is noexcept and the program would end.
    ~ConversionScope()
    {
        if (m_converting)
            m_callbacks.conversion(false);
    }
    // A copy would announce the end of the conversion twice.
    ConversionScope(const ConversionScope&) = delete;
    ConversionScope& operator=(const ConversionScope&) = delete;

private:
    const RunCallbacks& m_callbacks;
    bool m_converting;
};

// Holds the messages of the template lookup: a configuration file that
// cannot be read then ends the run as an error like any other, and what a
// lookup that succeeded said is passed on.
class HeldMessages : public MessageSink {
public:
    void showMessage(const QString& text, Icon icon) override { m_held.emplace_back(text, icon); }
    // Replays the messages in the order they came, each with its icon; the held list stays as it
    // is.
    void passOn(MessageSink& messages) const
    {
        for (const auto& [text, icon] : m_held)
            messages.showMessage(text, icon);
    }
    QString text() const
    {
        QStringList texts;
        for (const auto& held : m_held)
            texts << held.first;
        return texts.join(QLatin1Char('\n'));
    }

private:
    std::vector<std::pair<QString, Icon>> m_held;
};

// The SQLite file behind the connection text, when there is one.
QString databaseFile(const QString& connectionText)
{
    const ConnectionText connection = ConnectionText::parse(connectionText);
    // The empty text tells protectedInputs() that there is no database file to protect.
    return connection.kind() == ConnectionText::Kind::Sqlite ? connection.sqliteFile() : QString();
}

} // namespace

// The settings are copied, but the database and the message sink are only referred to, so both
// must outlive the service.
ReportService::ReportService(const StartupSettings& settings, Database* database,
                             MessageSink& messages, RunCallbacks callbacks)
    : m_settings(settings), m_database(database), m_messages(messages),
      m_callbacks(std::move(callbacks))
{
}

std::optional<QString> ReportService::findTemplate(const TemplateRequest& request,
                                                   TemplateLister& lister) const
{
    return findTemplate(request, lister, m_messages);
}

// Does the lookup for both callers: the public overload passes the service's own sink,
// runIntoFiles() one that holds the messages back.
std::optional<QString> ReportService::findTemplate(const TemplateRequest& request,
                                                   TemplateLister& lister,
                                                   MessageSink& messages) const
{
    // A named path is returned unchecked and lister is left alone; a file that is missing shows up
    // only at the opening.
    if (!request.path.isEmpty())
        return request.path;
    QString folder;
    const bool hasFile = !m_settings.iniPath.isEmpty() || QFileInfo::exists(defaultIniPath());
    if (!request.configurationOptional || hasFile) {
        const std::optional<QString> configured =
            readConfigurationValue(QStringLiteral("PathTemplates"), m_settings.iniPath, messages);
        if (!configured)
            return std::nullopt;
        folder = *configured;
    }
    if (request.folderMustExist && !folder.isEmpty() &&
        !(QFileInfo(folder).isDir() && QFileInfo(folder).isReadable()))
        throw ReportError(QStringLiteral("Der Vorlagenordner „%1“ (PathTemplates) ist kein "
                                         "lesbarer Ordner.")
                              .arg(QDir::toNativeSeparators(folder)),
                          QString());
    // The choice holds either a path, which settles the matter, or the candidates to ask about.
    const TemplateChoice choice = chooseTemplate(folder, lister);
    if (!choice.path.isEmpty())
        return choice.path;
    // Two or more candidates go to choose, none or a single one to noneFound. Whichever is needed
    // must be set by the caller.
    const QString picked = choice.candidates.size() > 1
                               ? request.choose(choice.candidates, lister.path())
                               : request.noneFound(lister.path());
    // filePath() joins a bare name to the folder but returns an absolute path unchanged: "a.xlt"
    // in "/srv/t" gives "/srv/t/a.xlt", while "/home/b.xlt" stays.
    return QDir(lister.path()).filePath(picked);
}

void ReportService::openTemplate(SpreadsheetApplication& viewer, const QString& path) const
{
    const ConversionScope conversion(m_callbacks, path);
    viewer.addWorkbook(path);
}

std::unique_ptr<Workbook> ReportService::open(const QString& path) const
{
    // The workbook is built before this local is destroyed, so the end is announced only after the
    // opening.
    const ConversionScope conversion(m_callbacks, path);
    return Workbook::fromTemplate(path);
}

void ReportService::writeReports(Workbook* workbook, const ReportSelection& selection) const
{
    if (workbook) {
        runReports(*m_database, *workbook, selection, Clock::today(), m_callbacks.status,
                   m_callbacks.warning);
        return;
    }
    // Goes away with the return; its contents are never saved.
    auto scratch = Workbook::createEmpty({QStringLiteral("Kontrollliste")});
    runReports(*m_database, *scratch, selection, Clock::today(), m_callbacks.status,
               m_callbacks.warning);
}

void ReportService::showWorkbook(
    SpreadsheetApplication& viewer, const ReportLabel& label,
    const std::function<QString(const ReportLabel&)>& askSavePath) const
{
    Workbook* workbook = viewer.activeWorkbook();
    // No workbook means there is nothing to show or rescue, so this ends without a message.
    if (!workbook || viewer.show(label))
        return;
    m_messages.showMessage(QStringLiteral("Excel konnte nicht gestartet werden."));
    const QString path = askSavePath(label);
    if (path.isEmpty())
        return;
    // Must come before save(), which is given only the target path. The template is not in this
    // list.
    for (const QString& input : protectedInputs(QString()))
        workbook->protectFile(input);
    workbook->save(path);
}

void ReportService::saveRescued(const RescuedReport& report, const QString& path) const
{
    const QString failure =
        QStringLiteral("Die Arbeitsmappe konnte nicht als „%1“ gespeichert werden.").arg(path);
    // The target is checked before anything is written, and the contents go to the temporary path
    // until commit().
    ReplacementFile replacement(checkedOutputFile(path, protectedInputs(QString())), failure);
    QFile file(replacement.temporaryPath());
    const QByteArray contents = report.contents();
    // A short write, as on a full disk, counts as a failure, and flush() brings out errors that
    // buffering would hide. commit() is then not reached.
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() ||
        !file.flush())
        throw WorkbookError(failure);
    file.close();
    replacement.commit();
}

QStringList ReportService::protectedInputs(const QString& templatePath) const
{
    QStringList files;
    if (!templatePath.isEmpty())
        files << templatePath;
    // The run's database is open, so its text parses.
    const QString database = databaseFile(m_settings.connectionText);
    if (!database.isEmpty())
        files << database;
    // The configuration file too: a report saved over it would lose it.
    const QString ini = m_settings.iniPath.isEmpty() ? defaultIniPath() : m_settings.iniPath;
    // Only a file that exists needs protection; a start with a connection text may have none.
    if (QFileInfo::exists(ini))
        files << ini;
    return files;
}

void ReportService::run(const ReportSelection& selection, const TemplateRequest& templates,
                        const FileTarget& target) const
{
    // Only these two types are translated; anything else passes through unchanged.
    try {
        runIntoFiles(selection, templates, target);
    } catch (const WorkbookError& error) {
        throw ReportError(error.message(), QString());
    } catch (const DatabaseError& error) {
        throw ReportError(QStringLiteral("Datenbankfehler: ") + error.message(), QString());
    }
}

void ReportService::runIntoFiles(const ReportSelection& selection, const TemplateRequest& templates,
                                 const FileTarget& target) const
{
    TemplateLister lister;
    HeldMessages held;
    const std::optional<QString> templatePath = findTemplate(templates, lister, held);
    if (!templatePath)
        throw ReportError(held.text(), QString());
    held.passOn(m_messages);
    const QStringList inputs = protectedInputs(*templatePath);
    // Refused before the run, not after it.
    if (!target.output.isEmpty())
        checkedOutputFile(target.output, inputs);
    // Nor may the PDF replace the workbook just written, through a link.
    if (!target.pdf.isEmpty())
        PdfExport::checkTarget(target.pdf, inputs + QStringList{target.output});
    const std::unique_ptr<Workbook> workbook = open(*templatePath);
    // Registered before the reports are written, so that the list is in place for the save below.
    for (const QString& input : inputs)
        workbook->protectFile(input);
    writeReports(workbook.get(), selection);
    // The PDF is made and written beside its target first and put in place
    // last, so that a failed conversion or write leaves neither file behind.
    std::unique_ptr<ReplacementFile> stagedPdf;
    if (!target.pdf.isEmpty())
        stagedPdf = PdfExport::convert(*workbook).stage(target.pdf);
    // With both targets the order is: stage the PDF, save the workbook, commit the PDF. If this
    // save throws, the commit is never reached.
    if (!target.output.isEmpty())
        workbook->save(target.output);
    if (stagedPdf)
        PdfExport::commit(*stagedPdf);
}

} // namespace kl
