#pragma once

#include <QString>
#include <QStringList>

namespace kl {

// The private LibreOffice profile that the report viewer runs with.

// The profile folder as LibreOffice's -env:UserInstallation takes it.
QString calcProfileUrl(const QString& folder);

// Writes the settings the viewer starts with into a new profile: Calc's
// document window opens maximised. False when the file cannot be written.
bool seedCalcProfile(const QString& folder);

// The settings file that seedCalcProfile() writes.
QString calcProfileSettingsPath(const QString& folder);

// The pipe through which a second start of the viewer hands its document to
// the running one. LibreOffice leaves it behind when it is ended.
QStringList calcPipePaths(const QString& folder);

// The part of the pipe's name that LibreOffice derives from the profile's
// URL: the MD5 of its UTF-16 text, a hex number per byte.
QString calcPipeHash(const QString& url);

} // namespace kl
