#pragma once

#include "output/ReportLabel.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace kl {

// A shown report that no program showed, or whose program failed: its file
// stays until the last copy of this object has gone, that is until the
// user has saved it or declined to.
class RescuedReport {
public:
    RescuedReport(const QString& path, ReportLabel label);

    const ReportLabel& label() const { return m_label; }
    // The workbook's bytes. Throws WorkbookError when the file cannot be
    // read.
    QByteArray contents() const;

private:
    struct File;
    std::shared_ptr<File> m_file;
    ReportLabel m_label;
};

} // namespace kl
