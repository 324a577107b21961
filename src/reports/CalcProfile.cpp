#include "reports/CalcProfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>
#include <unistd.h>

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

QString calcProfileUrl(const QString& folder)
{
    return QUrl::fromLocalFile(folder).toString();
}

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

QString calcPipeHash(const QString& url)
{
    const QByteArray utf16(reinterpret_cast<const char*>(url.utf16()),
                           url.size() * qsizetype(sizeof(char16_t)));
    // LibreOffice writes each byte of the digest as a number in base 16,
    // without a leading zero: a byte below 0x10 is one digit.
    QString hash;
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
        hash += QString::number(static_cast<unsigned char>(byte), 16);
    return hash;
}

QStringList calcPipePaths(const QString& folder)
{
    // Named by the digest of the profile's URL, in the first of these
    // folders that is writable.
    const QString name = QStringLiteral("OSL_PIPE_%1_SingleOfficeIPC_%2")
                             .arg(::getuid())
                             .arg(calcPipeHash(calcProfileUrl(folder)));
    return {QStringLiteral("/tmp/") + name, QStringLiteral("/var/tmp/") + name};
}

} // namespace kl
