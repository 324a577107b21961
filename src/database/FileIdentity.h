#pragma once

#include <QString>
#include <optional>

namespace kl {

// Which file a path names: device and inode. A file renamed onto the path
// is another file.
struct FileIdentity {
    unsigned long long device = 0;
    unsigned long long inode = 0;
    bool operator==(const FileIdentity&) const = default;
    // None when the path cannot be looked up.
    static std::optional<FileIdentity> of(const QString& path);
};

} // namespace kl
