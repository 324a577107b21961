/*
 * Keeps one workbook in memory and shows it through files: each showing saves a new private copy
 * and opens it in LibreOffice Calc, or failing that copies it to a lasting folder and opens it
 * with xdg-open. The private folder and the Calc profile are made on first need, shared by later
 * showings and removed by quit(), which the destructor calls too.
 */
#include "reports/SpreadsheetApplication.h"

#include "outside/workbook/WorkbookError.h"
#include "reports/ViewerLauncher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace kl {

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

QString privateBaseFolder()
{
    // The runtime folder can be unnamed or absent, for instance outside a login session; the
    // general temporary folder then takes its place.
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::tempPath();
    return base;
}

// The folder lives as long as the returned object, whose destructor deletes it with its contents.
// Gives nullptr when it cannot be made.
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
    // Copies made within one second share the stamp: the second gets "_2" at its end, the third
    // "_3".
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

    QString savePrivateCopy();
    bool showInCalc(const QString& file);
    bool showWithDesktop(const QString& file);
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
    // Loaded before the old workbook is let go, so a throw leaves that one in place. After
    // success, references and pointers to the old one are no longer valid.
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

// Needs a workbook, which show() checks first. An empty path means that no folder could be made; a
// failed save throws instead.
QString SpreadsheetApplication::Impl::savePrivateCopy()
{
    if (!files)
        files = privateFolder(QStringLiteral("kontrollliste-XXXXXX"));
    if (!files)
        return {};
    // A file per showing: the program may still be reading the one before.
    const QString path = files->filePath(QStringLiteral("Kontrollliste-%1.xlsx").arg(++shown));
    workbook->save(path);
    QFile::setPermissions(path, kOwnerOnly);
    return path;
}

bool SpreadsheetApplication::Impl::showInCalc(const QString& file)
{
    const QString soffice = launcher->findProgram(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return false;
    // With a profile of its own Calc runs as a separate instance. With the user's profile it would
    // hand the file to an instance already open, and there would be no process here to track or
    // stop.
    if (!profile)
        profile = privateFolder(QStringLiteral("kontrollliste-profile-XXXXXX"));
    if (!profile)
        return false;
    // "-n" opens the file as a template: a new, untitled document.
    const QStringList arguments = {
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile->path()).toString(),
        QStringLiteral("--nologo"),
        QStringLiteral("--norestore"),
        QStringLiteral("--calc"),
        QStringLiteral("-n"),
        file,
    };
    return launcher->startTracked(soffice, arguments);
}

// The copy lies outside the private folder because a detached program is not followed: quit() may
// delete that folder while the program still reads.
bool SpreadsheetApplication::Impl::showWithDesktop(const QString& file)
{
    const QString opener = launcher->findProgram(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return false;
    if (!QFileInfo(copiesFolder).isDir()) {
        if (!QDir().mkpath(copiesFolder))
            return false;
        // Only a folder made here gets these rights, including the execute right needed to enter
        // it; an existing one keeps its own.
        QFile::setPermissions(copiesFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString copy = uniqueCopyPath(copiesFolder);
    // QFile::copy does not overwrite, so a name taken since the check ends in false.
    if (!QFile::copy(file, copy))
        return false;
    QFile::setPermissions(copy, kOwnerOnly);
    return launcher->startDetached(opener, {copy});
}

bool SpreadsheetApplication::show()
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
    return m_impl->showInCalc(file) || m_impl->showWithDesktop(file);
}

void SpreadsheetApplication::quit()
{
    // Calc is stopped before its profile and the files it may have open are removed. On a second
    // call the resets find nothing left to do.
    try {
        m_impl->workbook.reset();
        if (m_impl->launcher)
            m_impl->launcher->stopTracked();
        m_impl->profile.reset();
        m_impl->files.reset();
    } catch (...) {
        // Shutdown passes over every failing step.
    }
}

} // namespace kl
