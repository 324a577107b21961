#include "output/CalcProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kl {

namespace {

// Window state "x,y,width,height;state;maximised area;": state 5 is normal
// and maximised, so the window comes up maximised and a restore gives the
// area before it.
const char* const kSettings =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/Office/Factories/org.openoffice.Setup:Factory['com.sun.star.sheet.SpreadsheetDocument']"><prop oor:name="ooSetupFactoryWindowAttributes" oor:op="fuse"><value>40,40,1024,700;5;0,0,0,0;</value></prop></item>
</oor:items>
)";

} // namespace

QString calcProfileSettingsPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("user/registrymodifications.xcu"));
}

bool seedCalcProfile(const QString& folder)
{
    const QString path = calcProfileSettingsPath(folder);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray text(kSettings);
    return file.write(text) == text.size();
}

} // namespace kl
