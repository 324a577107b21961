/*
 * Finds the LibreOffice start program and derives the paths of its pipe from the profile folder.
 * The folder becomes a file URL, the URL an MD5 text, and that text with the user id a socket
 * name. Nothing is stored between calls, so a start and the later removal must pass the folder in
 * the same spelling: another spelling gives another hash.
 */
#include "office/OfficeProgram.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>
#include <sys/stat.h>
#include <unistd.h>

namespace kl {

QString findOffice(const std::function<QString(const QString& name)>& findProgram)
{
    for (const char* name : {"soffice", "libreoffice"}) {
        const QString text = QString::fromLatin1(name);
        QString program = findProgram ? findProgram(text) : QStandardPaths::findExecutable(text);
        if (!program.isEmpty())
            return program;
    }
    return QString();
}

bool officeShowsWindows(const QString& program)
{
    // The link is resolved first, since the plugins lie beside the real program; a dangling link
    // gives an empty path and so false.
    const QFileInfo start(QFileInfo(program).canonicalFilePath());
    if (!start.exists())
        return false;
    return !start.dir()
                .entryList({QStringLiteral("libvclplug_*")}, QDir::Files | QDir::System)
                .isEmpty();
}

QString officeProfileUrl(const QString& folder)
{
    return QUrl::fromLocalFile(folder).toString();
}

QString officePipeHash(const QString& url)
{
    const QByteArray utf16(reinterpret_cast<const char*>(url.utf16()),
                           url.size() * qsizetype(sizeof(char16_t)));
    // LibreOffice writes each byte of the digest as a number in base 16,
    // without a leading zero: a byte below 0x10 is one digit.
    QString hash;
    // The cast keeps the byte 0xF3 at 243, which gives "f3"; 0x0A gives just "a".
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
        hash += QString::number(static_cast<unsigned char>(byte), 16);
    return hash;
}

QStringList officePipePaths(const QString& profileFolder)
{
    // In the first of these folders that is writable.
    const QString name = QStringLiteral("OSL_PIPE_%1_SingleOfficeIPC_%2")
                             .arg(::getuid())
                             .arg(officePipeHash(officeProfileUrl(profileFolder)));
    return {QStringLiteral("/tmp/") + name, QStringLiteral("/var/tmp/") + name};
}

void removeOfficePipe(const QString& profileFolder)
{
    for (const QString& path : officePipePaths(profileFolder)) {
        const QByteArray name = QFile::encodeName(path);
        struct stat status {};
        // lstat() looks at a link itself, so a symbolic link under this name is no socket and
        // stays.
        if (::lstat(name.constData(), &status) == 0 && S_ISSOCK(status.st_mode) &&
            status.st_uid == ::getuid())
            ::unlink(name.constData());
    }
}

} // namespace kl
