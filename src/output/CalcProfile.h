#pragma once

#include <QString>

namespace kl {

// The private LibreOffice profile that the report viewer runs with.

// Writes the settings the viewer starts with into a new profile: Calc's
// document window opens maximised. False when the file cannot be written.
bool seedCalcProfile(const QString& folder);

// The settings file that seedCalcProfile() writes.
QString calcProfileSettingsPath(const QString& folder);

} // namespace kl
