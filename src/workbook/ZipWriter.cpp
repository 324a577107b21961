#include "workbook/ZipWriter.h"

#include "common/ProcessCores.h"
#include "workbook/WorkbookError.h"
#include "workbook/WriteFailure.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <libdeflate.h>
#include <stdexcept>
#include <system_error>
#include <zlib.h>

namespace kl {

namespace {

// The usual level of spreadsheet writers: the highest levels take several
// times as long for a few per cent of size. zlib's level 5 packs sheet XML
// as small as its 6 in a little over half the time.
constexpr int kLevel = 6;
constexpr int kChunkLevel = 5;
// A part is cut into chunks of this size; each chunk is compressed on its own
// with the end of the one before as its dictionary.
constexpr qsizetype kChunk = qsizetype{256} * 1024;
constexpr qsizetype kDictionary = qsizetype{32} * 1024;
// Deflating a chunk takes about four times as long as writing its XML; with
// a few threads more than that the writer seldom waits for them.
constexpr int kMaxThreads = 8;
constexpr uint64_t kZip32Limit = 0xFFFFFFFFu; // the value itself announces ZIP64
constexpr size_t kMaxEntries = 0xFFFF;

constexpr uint16_t kVersion = 20; // 2.0: deflate
constexpr uint16_t kMadeByUnix = (3 << 8) | kVersion;
constexpr uint16_t kUtf8Name = 1 << 11;
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint32_t kRegularFile = 0100644u << 16;

void put16(QByteArray& out, uint16_t v)
{
    out.append(static_cast<char>(v & 0xFF));
    out.append(static_cast<char>(v >> 8));
}

void put32(QByteArray& out, uint32_t v)
{
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// A whole part in one go: libdeflate is several times as fast as zlib, but
// takes its input only whole.
QByteArray deflateWhole(const QByteArray& input)
{
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
    if (!compressor)
        throw std::bad_alloc();
    QByteArray out(static_cast<qsizetype>(libdeflate_deflate_compress_bound(
                       compressor, static_cast<size_t>(input.size()))),
                   Qt::Uninitialized);
    const size_t written = libdeflate_deflate_compress(compressor, input.constData(),
                                                       static_cast<size_t>(input.size()),
                                                       out.data(), static_cast<size_t>(out.size()));
    libdeflate_free_compressor(compressor);
    if (written == 0)
        throw std::runtime_error("deflate");
    out.truncate(static_cast<qsizetype>(written));
    out.squeeze();
    return out;
}

// One chunk of a part as a piece of a single deflate stream: every chunk but
// the last ends on a byte boundary without closing the stream, so that the
// pieces join by concatenation.
QByteArray deflateChunk(const QByteArray& input, const QByteArray& previous, bool last)
{
    z_stream z{};
    if (deflateInit2(&z, kChunkLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    if (!previous.isEmpty()) {
        const qsizetype n = std::min(previous.size(), kDictionary);
        const auto* tail =
            reinterpret_cast<const Bytef*>(previous.constData() + previous.size() - n);
        if (deflateSetDictionary(&z, tail, static_cast<uInt>(n)) != Z_OK)
            throw std::runtime_error("deflate");
    }
    QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(input.size()))) + 64,
                   Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.constData()));
    z.avail_in = static_cast<uInt>(input.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.data()) + z.total_out;
        z.avail_out = static_cast<uInt>(out.size() - static_cast<qsizetype>(z.total_out));
        const int result = deflate(&z, flush);
        if (result == Z_STREAM_ERROR)
            throw std::runtime_error("deflate");
        if (last ? result == Z_STREAM_END : (z.avail_in == 0 && z.avail_out > 0))
            break;
        out.resize(out.size() + out.size() / 2 + 64);
    }
    out.truncate(static_cast<qsizetype>(z.total_out));
    out.squeeze();
    return out;
}

QByteArray nothing()
{
    return {};
}

} // namespace

ZipWriter::ZipWriter(const QString& path, const QString& failureMessage)
    : ZipWriter(path, failureMessage, Options{})
{
}

ZipWriter::ZipWriter(const QString& path, const QString& failureMessage, const Options& options)
    : m_failure(failureMessage)
{
    // Beside the caller, who writes the next chunks, as many as the
    // process's cores allow; on two cores or fewer it works alone.
    m_threads = options.threads > 0 ? options.threads : std::max(1, helperThreads(kMaxThreads));
    QDateTime modified =
        options.modified.isValid() ? options.modified : QDateTime::currentDateTime();
    const QDate date = modified.date();
    const QTime time = modified.time();
    if (date.year() >= 1980 && date.year() <= 2107) {
        m_dosDate =
            static_cast<uint16_t>(((date.year() - 1980) << 9) | (date.month() << 5) | date.day());
        m_dosTime =
            static_cast<uint16_t>((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    } else {
        m_dosDate = (1 << 5) | 1; // 1980-01-01, the format's first day
    }
    m_file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!m_file)
        failWriting();
}

ZipWriter::~ZipWriter()
{
    // Compressing threads still running finish before the buffers go.
    m_pending.clear();
    if (m_file)
        std::fclose(m_file);
}

void ZipWriter::fail() const
{
    throw WorkbookError(m_failure);
}

void ZipWriter::failWriting() const
{
    throw writeFailure(m_failure, errno);
}

void ZipWriter::addBuffer(const QString& name, QByteArray content)
{
    beginEntry(name);
    // The content is the chunk: no copy, whatever its size.
    m_chunk = std::move(content);
    endEntry();
}

void ZipWriter::beginEntry(const QString& name)
{
    if (!m_file || m_inEntry)
        fail();
    Entry entry;
    entry.name = name.toUtf8();
    if (entry.name.size() > 0xFFFF)
        fail();
    m_entries.push_back(entry);
    m_inEntry = true;
    m_chunks = 0;
    m_chunk.clear();
    m_previous.clear();
}

void ZipWriter::append(const char* data, size_t size)
{
    if (!m_inEntry)
        fail();
    while (size > 0) {
        if (m_chunk.capacity() < kChunk)
            m_chunk.reserve(kChunk);
        const size_t room = static_cast<size_t>(kChunk - m_chunk.size());
        const size_t n = std::min(room, size);
        m_chunk.append(data, static_cast<qsizetype>(n));
        data += n;
        size -= n;
        if (m_chunk.size() >= kChunk)
            submit(false);
    }
}

void ZipWriter::endEntry()
{
    if (!m_inEntry)
        fail();
    submit(true);
    m_inEntry = false;
    m_previous.clear();
}

void ZipWriter::submit(bool last)
{
    const size_t index = m_entries.size() - 1;
    Entry& entry = m_entries.back();
    const QByteArray input = std::move(m_chunk);
    m_chunk = QByteArray();
    entry.crc = static_cast<uint32_t>(
        libdeflate_crc32(entry.crc, input.constData(), static_cast<size_t>(input.size())));
    entry.size += static_cast<uint64_t>(input.size());
    if (entry.size >= kZip32Limit)
        fail();
    const bool first = m_chunks == 0;
    Piece piece{index, first, last, {}};
    const bool whole = first && last;
    entry.method = whole && input.isEmpty() ? kStored : kDeflated;
    const auto start = [&](std::launch launch) {
        if (whole)
            return input.isEmpty() ? std::async(std::launch::deferred, nothing)
                                   : std::async(launch, deflateWhole, input);
        return std::async(launch, deflateChunk, input, m_previous, last);
    };
    try {
        piece.data = start(m_threads > 1 ? std::launch::async : std::launch::deferred);
    } catch (const std::system_error&) {
        // No thread to be had: this one compresses when the piece is written.
        piece.data = start(std::launch::deferred);
    }
    m_pending.push_back(std::move(piece));
    m_previous = last ? QByteArray() : input;
    ++m_chunks;
    while (m_pending.size() > static_cast<size_t>(m_threads))
        drainOne();
}

void ZipWriter::writeBytes(const void* data, size_t size)
{
    if (size && std::fwrite(data, 1, size, m_file) != size)
        failWriting();
    m_written += size;
}

void ZipWriter::drainOne()
{
    Piece piece = std::move(m_pending.front());
    m_pending.pop_front();
    QByteArray data;
    try {
        data = piece.data.get();
    } catch (const std::exception&) {
        fail();
    }
    Entry& entry = m_entries[piece.entry];
    if (piece.first) {
        entry.offset = m_written;
        if (entry.offset >= kZip32Limit)
            fail();
        // Sizes and checksum are filled in once the entry is complete.
        QByteArray header;
        put32(header, 0x04034b50);
        put16(header, kVersion);
        put16(header, kUtf8Name);
        put16(header, entry.method);
        put16(header, m_dosTime);
        put16(header, m_dosDate);
        put32(header, 0);
        put32(header, 0);
        put32(header, 0);
        put16(header, static_cast<uint16_t>(entry.name.size()));
        put16(header, 0);
        header += entry.name;
        writeBytes(header.constData(), static_cast<size_t>(header.size()));
    }
    writeBytes(data.constData(), static_cast<size_t>(data.size()));
    entry.compressedSize += static_cast<uint64_t>(data.size());
    if (!piece.last)
        return;
    if (entry.compressedSize >= kZip32Limit)
        fail();
    QByteArray sizes;
    put32(sizes, entry.crc);
    put32(sizes, static_cast<uint32_t>(entry.compressedSize));
    put32(sizes, static_cast<uint32_t>(entry.size));
    if (fseeko(m_file, static_cast<off_t>(entry.offset + 14), SEEK_SET) != 0 ||
        std::fwrite(sizes.constData(), 1, 12, m_file) != 12 || fseeko(m_file, 0, SEEK_END) != 0)
        failWriting();
}

void ZipWriter::drainAll()
{
    while (!m_pending.empty())
        drainOne();
}

void ZipWriter::writeCentralDirectory()
{
    // Of entries with one name only the last is listed; the earlier ones'
    // bytes stay unreferenced in the file.
    QSet<QByteArray> seen;
    std::vector<const Entry*> listed;
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (!seen.contains(it->name)) {
            seen.insert(it->name);
            listed.push_back(&*it);
        }
    std::reverse(listed.begin(), listed.end());
    if (listed.size() > kMaxEntries)
        fail();
    const uint64_t start = m_written;
    QByteArray directory;
    for (const Entry* entry : listed) {
        put32(directory, 0x02014b50);
        put16(directory, kMadeByUnix);
        put16(directory, kVersion);
        put16(directory, kUtf8Name);
        put16(directory, entry->method);
        put16(directory, m_dosTime);
        put16(directory, m_dosDate);
        put32(directory, entry->crc);
        put32(directory, static_cast<uint32_t>(entry->compressedSize));
        put32(directory, static_cast<uint32_t>(entry->size));
        put16(directory, static_cast<uint16_t>(entry->name.size()));
        put16(directory, 0); // extra field
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, kRegularFile);
        put32(directory, static_cast<uint32_t>(entry->offset));
        directory += entry->name;
    }
    const auto size = static_cast<uint32_t>(directory.size());
    if (start + size >= kZip32Limit)
        fail();
    put32(directory, 0x06054b50);
    put16(directory, 0);
    put16(directory, 0);
    put16(directory, static_cast<uint16_t>(listed.size()));
    put16(directory, static_cast<uint16_t>(listed.size()));
    put32(directory, size);
    put32(directory, static_cast<uint32_t>(start));
    put16(directory, 0);
    writeBytes(directory.constData(), static_cast<size_t>(directory.size()));
}

void ZipWriter::close()
{
    if (!m_file || m_inEntry)
        fail();
    drainAll();
    writeCentralDirectory();
    std::FILE* file = m_file;
    m_file = nullptr;
    if (std::fclose(file) != 0)
        failWriting();
}

} // namespace kl
