#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <vector>

namespace kl {

// Writes a zip package entry by entry, as it goes: a big part streams through
// in chunks and never stands in memory as a whole. Chunks are compressed on a
// few threads of the writer's own while the caller produces the next ones;
// the bytes written do not depend on the number of threads. Entries over
// 4 GiB or more than 65,535 entries (ZIP64) are refused. Every failure throws
// WorkbookError with `failureMessage`; a full disk is named in it.
class ZipWriter {
public:
    struct Options {
        int threads = 0;    // compressing threads; 0 picks by the usable cores, 1 works alone
        QDateTime modified; // the entries' time; invalid: now
    };

    ZipWriter(const QString& path, const QString& failureMessage);
    ZipWriter(const QString& path, const QString& failureMessage, const Options& options);
    ~ZipWriter(); // leaves an archive that was not closed incomplete; the caller removes it
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // A later entry of a name replaces the earlier one.
    void addBuffer(const QString& name, QByteArray content);
    // One entry in pieces: begin, append any number of times, end.
    void beginEntry(const QString& name);
    void append(const char* data, size_t size);
    void endEntry();
    void close();

private:
    struct Entry {
        QByteArray name; // UTF-8
        uint64_t offset = 0;
        uint32_t crc = 0;
        uint64_t size = 0;
        uint64_t compressedSize = 0;
        uint16_t method = 0;
    };
    struct Piece {
        size_t entry = 0;
        bool first = false;
        bool last = false;
        std::future<QByteArray> data;
    };

    [[noreturn]] void fail() const;
    // A write that the system refused: its cause named where it is known.
    [[noreturn]] void failWriting() const;
    void submit(bool last);
    void drainOne();
    void drainAll();
    void writeBytes(const void* data, size_t size);
    void writeCentralDirectory();

    std::FILE* m_file = nullptr;
    QString m_failure;
    int m_threads = 1;
    uint16_t m_dosTime = 0;
    uint16_t m_dosDate = 0;
    uint64_t m_written = 0;
    std::vector<Entry> m_entries;
    bool m_inEntry = false;
    int m_chunks = 0;      // chunks submitted of the open entry
    QByteArray m_chunk;    // the open entry's bytes not yet submitted
    QByteArray m_previous; // the chunk before: the next one's dictionary
    std::deque<Piece> m_pending;
};

} // namespace kl
