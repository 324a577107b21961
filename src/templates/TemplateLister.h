#pragma once

#include <QString>
#include <QStringList>

namespace kl {

// The lister of the template directory: a directory, a file pattern and the
// matching file names. The pattern "Kontrollliste.xlt" matches
// "Kontrollliste.xlt" and "Kontrollliste.xltx" in any letter case.
class TemplateLister {
public:
    // At first the program's working directory.
    TemplateLister();

    // An empty or unusable directory keeps the one the lister had.
    void setPath(const QString& directory);
    QString path() const { return m_path; }

    void setPattern(const QString& pattern);
    void refresh();

    // The matching file names (without directory), sorted by name.
    QStringList entries() const { return m_entries; }
    int listCount() const { return static_cast<int>(m_entries.size()); }

private:
    QString m_path;
    QString m_pattern;
    QStringList m_entries;
};

// A file that the package installs beside the template:
// ../share/tremsil-kontrollliste/NAME from the program's folder.
QString installedDataPath(const QString& name);

// The template that the program ships: beside its executable (a developer
// build), else where the package installs it, there or not.
QString shippedTemplatePath();

// The outcome of looking for the template: the file to use (empty when the
// user must choose or none was found) and the matching names.
struct TemplateChoice {
    QString path;
    QStringList candidates;
};

// Points the lister at the configured directory and looks for
// "Kontrollliste.xlt": exactly one match is the template; two or more are
// the candidates to choose from; none, when no directory is configured,
// gives the shipped template.
TemplateChoice chooseTemplate(const QString& configuredDirectory, TemplateLister& lister);

} // namespace kl
