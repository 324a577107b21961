/*
 * Finds the workbook template by matching file names in one directory. chooseTemplate() drives the
 * lister in a fixed order, directory and pattern first and then refresh(), because the entries
 * change only in refresh(). Its result goes back as a path, as candidates, or with both empty.
 */
#include "templates/TemplateLister.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace kl {

TemplateLister::TemplateLister() : m_path(QDir::currentPath()) {}

void TemplateLister::setPath(const QString& directory)
{
    if (directory.isEmpty())
        return;
    const QFileInfo info(directory);
    if (!info.isDir() || !info.isReadable())
        return;
    // Stored as an absolute path, so a later change of the working directory does not move the
    // lister.
    m_path = QDir::cleanPath(info.absoluteFilePath());
}

void TemplateLister::setPattern(const QString& pattern)
{
    m_pattern = pattern;
}

void TemplateLister::refresh()
{
    // Cleared before the pattern check, so an empty pattern leaves no old entries.
    m_entries.clear();
    if (m_pattern.isEmpty())
        return;
    // The older template name also finds its newer form with the trailing "x".
    const QString wildcard = QRegularExpression::wildcardToRegularExpression(m_pattern);
    // Both texts go in with one arg() call, so a percent sign in the pattern is not taken for a
    // placeholder.
    const QRegularExpression match(
        QStringLiteral("(?:%1)|(?:%2)")
            .arg(wildcard,
                 QRegularExpression::wildcardToRegularExpression(m_pattern + QLatin1Char('x'))),
        QRegularExpression::CaseInsensitiveOption);
    const QDir dir(m_path);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
        if (match.match(name).hasMatch())
            m_entries << name;
    }
}

QString installedDataPath(const QString& name)
{
    // Relative to the program, so that the installed program never looks in
    // a folder of the machine that built it.
    const QDir programDir(QCoreApplication::applicationDirPath());
    return QDir::cleanPath(
        programDir.filePath(QStringLiteral("../share/tremsil-kontrollliste/") + name));
}

QString shippedTemplatePath()
{
    const QString name = QStringLiteral("Kontrollliste.xltx");
    QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    return installedDataPath(name);
}

TemplateChoice chooseTemplate(const QString& configuredDirectory, TemplateLister& lister)
{
    lister.setPath(configuredDirectory);
    lister.setPattern(QStringLiteral("Kontrollliste.xlt"));
    lister.refresh();
    TemplateChoice choice;
    choice.candidates = lister.entries();
    // Built from the lister's path, since setPath() may have kept an earlier directory. With both
    // an .xlt and an .xltx file there are two candidates and the path stays empty.
    if (choice.candidates.size() == 1)
        choice.path = QDir(lister.path()).filePath(choice.candidates.first());
    else if (choice.candidates.isEmpty() && configuredDirectory.isEmpty())
        choice.path = shippedTemplatePath();
    return choice;
}

} // namespace kl
