#pragma once

#include <QString>
#include <QStringList>

namespace kl {

// Where a save writes: the file that gets the new content. For a link to a
// regular file that is the file it points to, so that the link stays.
// Throws WorkbookError when the path may not be written: an existing thing
// that is no regular file (a device, a pipe, a folder), a dangling link, a
// missing folder, or the same file (device and inode, so links count) as one
// of `protectedFiles`.
QString checkedOutputFile(const QString& path, const QStringList& protectedFiles);

} // namespace kl
