/*
 * Asks stat for the device and inode behind a path, following symbolic links, and gives none when
 * the lookup fails.
 */
#include "database/FileIdentity.h"

#include <QFile>
#include <sys/stat.h>

namespace kl {

std::optional<FileIdentity> FileIdentity::of(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<unsigned long long>(info.st_dev),
                        static_cast<unsigned long long>(info.st_ino)};
}

} // namespace kl
