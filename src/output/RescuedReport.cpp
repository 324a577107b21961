/*
 * Ties a report file to a shared File object whose destructor deletes it, so copies of a
 * RescuedReport refer to one file.
 */
#include "output/RescuedReport.h"

#include "workbook/WorkbookError.h"

#include <QFile>

namespace kl {

struct RescuedReport::File {
    explicit File(QString name) : path(std::move(name)) {}
    ~File() { QFile::remove(path); }
    // A copied File would delete the same path while the other still needs it; sharing goes
    // through the shared_ptr.
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    QString path;
};

RescuedReport::RescuedReport(const QString& path, ReportLabel label)
    : m_file(std::make_shared<File>(path)), m_label(std::move(label))
{
}

QByteArray RescuedReport::contents() const
{
    QFile file(m_file->path);
    if (!file.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("Der Bericht „%1“ kann nicht mehr gelesen werden: %2")
                                .arg(m_label.description, file.errorString()));
    return file.readAll();
}

} // namespace kl
