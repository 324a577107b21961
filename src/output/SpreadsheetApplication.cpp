#include "output/SpreadsheetApplication.h"

#include "office/OfficeProgram.h"
#include "output/CalcProfile.h"
#include "output/ViewerLauncher.h"
#include "workbook/WorkbookError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

namespace kl {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;
// A Calc that ends with success this soon, with no instance of ours to hand
// its document to, has shown nothing: no one reads a report that quickly.
constexpr qint64 kNothingShownMilliseconds = 5000;

QString privateBaseFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    return base;
}

std::unique_ptr<QTemporaryDir> privateFolder(const QString& prefix)
{
    // QTemporaryDir makes its folder readable by the user alone.
    auto dir = std::make_unique<QTemporaryDir>(QDir(privateBaseFolder()).filePath(prefix));
    if (!dir->isValid())
        return nullptr;
    return dir;
}

QString defaultCopiesFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Tremsil-Kontrollliste/Berichte"));
}

// A name that no earlier copy has, so nothing the user saved is replaced.
QString uniqueCopyPath(const QString& folder)
{
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    QDir dir(folder);
    QString path = dir.filePath(QStringLiteral("Kontrollliste_%1.xlsx").arg(stamp));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("Kontrollliste_%1_%2.xlsx").arg(stamp).arg(n));
    return path;
}

} // namespace

struct SpreadsheetApplication::Impl {
    std::unique_ptr<ViewerLauncher> launcher;
    QString copiesFolder;
    std::unique_ptr<Workbook> workbook;
    std::unique_ptr<QTemporaryDir> files;
    std::unique_ptr<QTemporaryDir> profile;
    int shown = 0;
    ViewerFailure onViewerFailure;
    // A file that a running Calc may still read or show.
    struct Handed {
        QString file;
        ReportLabel label;
        // No instance of ours ran to take it over.
        bool alone = false;
    };
    std::vector<Handed> handedToCalc;
    int runningCalcs = 0;

    QString savePrivateCopy();
    QString calcTempFolder() const { return files->filePath(QStringLiteral("tmp")); }
    bool showInCalc(const QString& file, const ReportLabel& label);
    void calcEnded(const QString& file, bool normalEnd, qint64 ranMilliseconds);
    void removeCalcLeftovers();
    bool showWithDesktop(const QString& file, const ReportLabel& label);
    void reportFailure(const std::vector<RescuedReport>& reports) const;
};

SpreadsheetApplication::SpreadsheetApplication()
    : SpreadsheetApplication(std::make_unique<ViewerLauncher>())
{
}

SpreadsheetApplication::SpreadsheetApplication(std::unique_ptr<ViewerLauncher> launcher,
                                               const QString& copiesFolder)
    : m_impl(std::make_unique<Impl>())
{
    m_impl->launcher = std::move(launcher);
    m_impl->copiesFolder = copiesFolder.isEmpty() ? defaultCopiesFolder() : copiesFolder;
}

SpreadsheetApplication::~SpreadsheetApplication()
{
    quit();
}

int SpreadsheetApplication::workbooksCount() const
{
    return m_impl->workbook ? 1 : 0;
}

Workbook& SpreadsheetApplication::addWorkbook(const QString& templatePath)
{
    auto workbook = Workbook::fromTemplate(templatePath);
    m_impl->workbook = std::move(workbook);
    return *m_impl->workbook;
}

Workbook* SpreadsheetApplication::activeWorkbook()
{
    return m_impl->workbook.get();
}

void SpreadsheetApplication::closeWorkbook()
{
    m_impl->workbook.reset();
}

QString SpreadsheetApplication::Impl::savePrivateCopy()
{
    if (!files)
        files = privateFolder(QStringLiteral("kontrollliste-XXXXXX"));
    if (!files)
        return {};
    // A file per showing: the program may still be reading the one before.
    QString path = files->filePath(QStringLiteral("Kontrollliste-%1.xlsx").arg(++shown));
    workbook->save(path);
    QFile::setPermissions(path, kOwnerOnly);
    return path;
}

bool SpreadsheetApplication::Impl::showInCalc(const QString& file, const ReportLabel& label)
{
    const QString officeProgram =
        findOffice([this](const QString& name) { return launcher->findProgram(name); });
    // The build without windows would end at once with success, having
    // shown nothing.
    if (officeProgram.isEmpty() || !launcher->canShowWindows(officeProgram))
        return false;
    if (!profile) {
        profile = privateFolder(QStringLiteral("kontrollliste-profile-XXXXXX"));
        // Without its settings Calc still shows the report, in a window of
        // its own default size.
        if (profile)
            seedCalcProfile(profile->path());
    }
    if (!profile)
        return false;
    // LibreOffice's own temporary files, copies of the document among them,
    // stay in our private folder and go when Calc has ended.
    if (!QDir().mkpath(calcTempFolder()))
        return false;
    // "-n" opens the file as a template: a new, untitled document.
    const QStringList arguments = {
        QStringLiteral("-env:UserInstallation=") + officeProfileUrl(profile->path()),
        QStringLiteral("--nologo"),
        QStringLiteral("--norestore"),
        QStringLiteral("--calc"),
        QStringLiteral("-n"),
        file,
    };
    const bool started = launcher->startTracked(
        officeProgram, arguments, {QStringLiteral("TMPDIR=") + calcTempFolder()},
        [this, file](bool normalEnd, qint64 ranMilliseconds) {
            calcEnded(file, normalEnd, ranMilliseconds);
        });
    if (started) {
        handedToCalc.push_back({file, label, runningCalcs == 0});
        ++runningCalcs;
    }
    return started;
}

void SpreadsheetApplication::Impl::calcEnded(const QString& file, bool normalEnd,
                                             qint64 ranMilliseconds)
{
    --runningCalcs;
    const auto ended = std::find_if(handedToCalc.begin(), handedToCalc.end(),
                                    [&file](const Handed& handed) { return handed.file == file; });
    const bool showedNothing = normalEnd && ended != handedToCalc.end() && ended->alone &&
                               runningCalcs == 0 && ranMilliseconds < kNothingShownMilliseconds;
    const bool failed = !normalEnd || showedNothing;
    std::vector<RescuedReport> reports;
    if (failed) {
        // A start that failed loses its own report; the last instance that
        // fails loses every report handed over to it as well. Their files
        // stay with the rescued reports.
        for (auto handed = handedToCalc.begin(); handed != handedToCalc.end();) {
            if (runningCalcs > 0 && handed->file != file) {
                ++handed;
                continue;
            }
            reports.emplace_back(handed->file, handed->label);
            handed = handedToCalc.erase(handed);
        }
    }
    // A start that hands its document to the running instance ends at once
    // with success; the files stay until that instance has ended too.
    if (runningCalcs == 0)
        removeCalcLeftovers();
    if (failed)
        reportFailure(reports);
}

void SpreadsheetApplication::Impl::reportFailure(const std::vector<RescuedReport>& reports) const
{
    if (onViewerFailure)
        onViewerFailure(reports);
}

void SpreadsheetApplication::Impl::removeCalcLeftovers()
{
    for (const Handed& handed : handedToCalc)
        QFile::remove(handed.file);
    handedToCalc.clear();
    if (files)
        QDir(calcTempFolder()).removeRecursively();
    if (profile)
        removeOfficePipe(profile->path());
}

bool SpreadsheetApplication::Impl::showWithDesktop(const QString& file, const ReportLabel& label)
{
    const QString opener = launcher->findProgram(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    if (!QFileInfo(copiesFolder).isDir()) {
        if (!QDir().mkpath(copiesFolder))
            return false;
        QFile::setPermissions(copiesFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString copy = uniqueCopyPath(copiesFolder);
    if (!QFile::copy(file, copy))
        return false;
    QFile::setPermissions(copy, kOwnerOnly);
    // The copy that nothing showed goes once the user has saved it or
    // declined to; a shown one stays.
    const bool started =
        launcher->startOpener(opener, {copy}, copy, [this, copy, label](bool wasShown) {
            if (!wasShown)
                reportFailure({RescuedReport(copy, label)});
        });
    if (!started)
        QFile::remove(copy);
    return started;
}

bool SpreadsheetApplication::show(const ReportLabel& label)
{
    if (!m_impl->workbook)
        return false;
    QString file;
    try {
        file = m_impl->savePrivateCopy();
    } catch (const WorkbookError&) {
        // The caller offers to save the workbook elsewhere.
        return false;
    }
    if (file.isEmpty())
        return false;
    return m_impl->showInCalc(file, label) || m_impl->showWithDesktop(file, label);
}

void SpreadsheetApplication::setViewerFailureHandler(ViewerFailure handler)
{
    m_impl->onViewerFailure = std::move(handler);
}

void SpreadsheetApplication::quit()
{
    try {
        m_impl->workbook.reset();
        if (m_impl->launcher)
            m_impl->launcher->stopTracked();
        m_impl->runningCalcs = 0;
        m_impl->removeCalcLeftovers();
        m_impl->profile.reset();
        m_impl->files.reset();
    } catch (...) {
        // Shutdown passes over every failing step.
    }
}

} // namespace kl
