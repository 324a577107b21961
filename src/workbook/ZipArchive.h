#pragma once

#include "workbook/ZipWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

namespace kl {

// Reading the entries of a zip package. Throws WorkbookError with
// `failureMessage` when the file is no zip archive, and with a message naming
// the entry when a name could reach outside the package ("..", a leading "/",
// a backslash), when a name occurs twice (in any case), or when the entries would unpack to
// more than the limits below allow.
class ZipReader {
public:
    static constexpr quint64 kMaxTotalSize = 256ull * 1024 * 1024;
    static constexpr int kMaxEntries = 10000;
    // Entries above kRatioFloor bytes may unpack to at most kMaxRatio times
    // their packed size; real parts stay well below it.
    static constexpr quint64 kRatioFloor = 1024ull * 1024;
    static constexpr quint64 kMaxRatio = 200;

    ZipReader(const QString& path, const QString& failureMessage);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    QStringList names() const;
    bool contains(const QString& name) const;
    // Throws WorkbookError with the failure message when the entry is
    // missing, and naming it when it is damaged (its checksum differs).
    QByteArray read(const QString& name) const;

private:
    void checkEntries();

    struct zip* m_zip = nullptr;
    QString m_failure;
    QStringList m_names;
};

} // namespace kl
