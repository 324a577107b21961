#pragma once

#include "outside/workbook/ZipWriter.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct zip;

namespace kl {

// Reading the entries of a zip package. Throws WorkbookError with
// `failureMessage` when the file is no zip archive.
class ZipReader {
public:
    ZipReader(const QString& path, const QString& failureMessage);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    QStringList names() const;
    bool contains(const QString& name) const;
    // Throws WorkbookError with the failure message when the entry is
    // missing or damaged.
    QByteArray read(const QString& name) const;

private:
    struct zip* m_zip = nullptr;
    QString m_failure;
};

} // namespace kl
