#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <deque>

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

// Writing a zip package; entries are compressed when close() runs.
class ZipWriter {
public:
    ZipWriter(const QString& path, const QString& failureMessage);
    ~ZipWriter(); // discards an archive that was not closed
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    void addBuffer(const QString& name, QByteArray content);
    // The file is read during close(); it must exist until then.
    void addFile(const QString& name, const QString& filePath);
    void close();

private:
    void fail() const;

    struct zip* m_zip = nullptr;
    QString m_failure;
    std::deque<QByteArray> m_buffers;
};

} // namespace kl
