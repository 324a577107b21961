/*
 * Reads entries of a zip file through libzip, with one archive handle held from the constructor to
 * the destructor. Failures in opening or reading become a WorkbookError with the message given at
 * construction.
 */
#include "outside/workbook/ZipArchive.h"

#include "outside/workbook/WorkbookError.h"

#include <QFile>
#include <zip.h>

namespace kl {

ZipReader::ZipReader(const QString& path, const QString& failureMessage) : m_failure(failureMessage)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip)
        throw WorkbookError(m_failure);
}

ZipReader::~ZipReader()
{
    // Discarding closes the archive without writing anything back.
    if (m_zip)
        zip_discard(m_zip);
}

QStringList ZipReader::names() const
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    // An entry whose name cannot be had is skipped, so the list may be shorter than the count.
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char* name = zip_get_name(m_zip, static_cast<zip_uint64_t>(i), 0))
            names << QString::fromUtf8(name);
    return names;
}

bool ZipReader::contains(const QString& name) const
{
    return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
}

QByteArray ZipReader::read(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size must be known beforehand, because it sets the buffer's length.
    if (zip_stat(m_zip, utf8.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw WorkbookError(m_failure);
    // A damaged entry could claim any size; packages of this kind stay small.
    if (stat.size > 1024ull * 1024 * 1024)
        throw WorkbookError(m_failure);
    zip_file_t* file = zip_fopen(m_zip, utf8.constData(), 0);
    if (!file)
        throw WorkbookError(m_failure);
    QByteArray content(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, content.data(), stat.size);
    // Closed before the result is checked, so that the throw leaves no open entry. A short read
    // counts as damage, since the rest of the buffer would be uninitialised.
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
        throw WorkbookError(m_failure);
    return content;
}

} // namespace kl
