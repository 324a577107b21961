#pragma once

#include "common/PendingCleanup.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace kl {

// True when the file starts like a compound document (the legacy binary
// .xls/.xlt format) rather than a zip package.
bool isLegacyWorkbook(const QString& path);

// An .xlsx converted from a legacy file, in a private temporary folder that
// goes when this object goes.
class ConvertedTemplate {
public:
    ConvertedTemplate(std::unique_ptr<QTemporaryDir> folder, QString path);
    QString path() const { return m_path; }

private:
    // The folder, when the program is ended meanwhile; released after the
    // folder is gone.
    PendingCleanup m_cleanup;
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

// Converts with LibreOffice headless; throws WorkbookError naming the file
// when LibreOffice is missing or the conversion fails.
ConvertedTemplate convertLegacyTemplate(const QString& path);

} // namespace kl
