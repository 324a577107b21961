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
    if (m_zip)
        zip_discard(m_zip);
}

QStringList ZipReader::names() const
{
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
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
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
        throw WorkbookError(m_failure);
    return content;
}

ZipWriter::ZipWriter(const QString& path, const QString& failureMessage) : m_failure(failureMessage)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip)
        throw WorkbookError(m_failure);
}

ZipWriter::~ZipWriter()
{
    if (m_zip)
        zip_discard(m_zip);
}

void ZipWriter::fail() const
{
    throw WorkbookError(m_failure);
}

namespace {

// libzip deflates at its highest level by default, which triples the time of
// a big sheet for a few per cent of size; the usual level 6 is what other
// spreadsheet writers use.
void useNormalCompression(zip_t* archive, zip_int64_t index)
{
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
}

} // namespace

void ZipWriter::addBuffer(const QString& name, QByteArray content)
{
    m_buffers.push_back(std::move(content));
    const QByteArray& data = m_buffers.back();
    zip_source_t* source =
        zip_source_buffer(m_zip, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
    if (!source)
        fail();
    const zip_int64_t index =
        zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        fail();
    }
    useNormalCompression(m_zip, index);
}

void ZipWriter::addFile(const QString& name, const QString& filePath)
{
    zip_source_t* source = zip_source_file(m_zip, QFile::encodeName(filePath).constData(), 0, -1);
    if (!source)
        fail();
    const zip_int64_t index =
        zip_file_add(m_zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        fail();
    }
    useNormalCompression(m_zip, index);
}

void ZipWriter::close()
{
    if (zip_close(m_zip) != 0)
        fail();
    m_zip = nullptr;
}

} // namespace kl
