/*
 * Writes zip files with ZipWriter and reads them back with libzip, an independent reader, so that
 * an error shared by the project's own writer and reader cannot hide. The same list of entries is
 * written with different thread counts, both as whole buffers and in pieces, and must give equal
 * contents and equal bytes. The remaining tests cover repeated names, calls in the wrong order and
 * failing writes.
 */
#include "workbook/WorkbookError.h"
#include "workbook/ZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace kl {
namespace {

// Sheet-like text of about `size` bytes that compresses as sheets do.
QByteArray sheetText(qsizetype size, uint32_t seed)
{
    QByteArray text;
    // The last row may run past the size before it is cut off; a row is shorter than 100 bytes, so
    // the reserve covers it.
    text.reserve(size + 100);
    for (int r = 1; text.size() < size; ++r) {
        // Unsigned arithmetic wraps, so a given seed yields the same text on each run.
        seed = seed * 1664525u + 1013904223u;
        text += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\"><v>" + QByteArray::number(seed % 100000) + "</v></c></row>";
    }
    // May cut a row in the middle, which is fine because the tests compare bytes and do not parse
    // the text.
    text.truncate(size);
    return text;
}

struct Entry {
    QString name;
    QByteArray content;
    bool streamed; // in pieces of changing sizes rather than as one buffer
};

const qsizetype kChunk = qsizetype{256} * 1024; // the writer's chunk

std::vector<Entry> entries()
{
    // The sizes probe the chunk edges: 2 * kChunk ends exactly on one, kChunk + 1 leaves a single
    // byte over, and sheet1 fills twelve chunks and part of a thirteenth. Empty content goes
    // through both ways of adding.
    return {
        {QStringLiteral("[Content_Types].xml"), "<Types/>", false},
        {QStringLiteral("leer.xml"), {}, false},
        {QStringLiteral("leer gestreamt.xml"), {}, true},
        {QStringLiteral("xl/Prüfung/Übersicht ä€.xml"), "<x>Grüße</x>", false},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheetText(3 * 1024 * 1024 + 12345, 1), true},
        {QStringLiteral("xl/worksheets/sheet2.xml"), sheetText(2 * kChunk, 2), true},
        {QStringLiteral("xl/worksheets/sheet3.xml"), sheetText(100, 3), true},
        {QStringLiteral("xl/media/image1.bin"), sheetText(kChunk + 1, 4), false},
    };
}

void write(const QString& path, const std::vector<Entry>& list, int threads)
{
    ZipWriter::Options options;
    options.threads = threads;
    // A fixed time keeps the files comparable byte for byte, whenever they are written.
    options.modified = QDateTime(QDate(2026, 12, 22), QTime(8, 15, 30));
    ZipWriter zip(path, QStringLiteral("nicht schreibbar"), options);
    for (const Entry& e : list) {
        if (!e.streamed) {
            zip.addBuffer(e.name, e.content);
            continue;
        }
        zip.beginEntry(e.name);
        qsizetype at = 0;
        // Piece sizes run 1, 8, 57, 400, 2801, 19608, 37254 and so on. They stay between 1 and
        // 100003, so the loop always advances. For empty content it does not run at all, and the
        // entry is begun and ended with nothing in between.
        for (qsizetype piece = 1; at < e.content.size(); piece = piece * 7 % 100003 + 1) {
            const qsizetype n = std::min(piece, e.content.size() - at);
            zip.append(e.content.constData() + at, static_cast<size_t>(n));
            at += n;
        }
        zip.endEntry();
    }
    zip.close();
}

// Reads every entry with libzip's consistency checks, which compare the
// local headers with the central directory; each read checks the CRC.
std::vector<std::pair<QString, QByteArray>> readBack(const QString& path)
{
    int error = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    EXPECT_NE(archive, nullptr) << "libzip error " << error;
    std::vector<std::pair<QString, QByteArray>> read;
    // The empty list then fails the caller's check of the entry count.
    if (!archive)
        return read;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        EXPECT_EQ(zip_stat_index(archive, index, 0, &stat), 0);
        QByteArray content(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        zip_file_t* file = zip_fopen_index(archive, index, 0);
        EXPECT_NE(file, nullptr);
        if (!file)
            continue;
        EXPECT_EQ(zip_fread(file, content.data(), stat.size), static_cast<zip_int64_t>(stat.size));
        // Asks for one byte beyond the expected size: 0 means a proper end of the entry, while a
        // CRC error found there gives -1.
        char extra = 0;
        EXPECT_EQ(zip_fread(file, &extra, 1), 0) << "CRC or size mismatch in " << stat.name;
        zip_fclose(file);
        read.emplace_back(QString::fromUtf8(zip_get_name(archive, index, ZIP_FL_ENC_GUESS)),
                          content);
    }
    // Closes the archive without writing. Names belong to the archive, so they are copied into the
    // list before this.
    zip_discard(archive);
    return read;
}

TEST(ZipWriterTest, EntriesReadBackWithLibzipWhateverTheirSizeAndName)
{
    QTemporaryDir dir;
    const std::vector<Entry> list = entries();
    for (int threads : {1, 4}) {
        const QString path = dir.filePath(QStringLiteral("t%1.zip").arg(threads));
        write(path, list, threads);
        const auto read = readBack(path);
        ASSERT_EQ(read.size(), list.size()) << threads;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(read[i].first, list[i].name) << threads;
            // Compares inside EXPECT_TRUE so that a failure prints the two sizes and not megabytes
            // of content.
            EXPECT_TRUE(read[i].second == list[i].content)
                << list[i].name.toStdString() << ": " << read[i].second.size() << " bytes read of "
                << list[i].content.size();
        }
        // The big sheet is compressed, not stored.
        EXPECT_LT(QFileInfo(path).size(), 2 * 1024 * 1024);
    }
}

TEST(ZipWriterTest, ThreadsGiveTheSameBytesAsOneThread)
{
    QTemporaryDir dir;
    const std::vector<Entry> list = entries();
    const QString serial = dir.filePath(QStringLiteral("serial.zip"));
    write(serial, list, 1);
    QFile a(serial);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    // Two empty files would also be equal, so the reference must hold something.
    EXPECT_GT(bytes.size(), 0);
    // A few threads, the most the writer picks by itself, and more.
    for (int threads : {3, 8, 16}) {
        const QString parallel = dir.filePath(QStringLiteral("parallel%1.zip").arg(threads));
        write(parallel, list, threads);
        QFile b(parallel);
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        EXPECT_TRUE(bytes == b.readAll()) << threads;
    }
}

TEST(ZipWriterTest, ALaterEntryOfANameReplacesTheEarlier)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("twice.zip"));
    {
        ZipWriter zip(path, QStringLiteral("nicht schreibbar"));
        zip.addBuffer(QStringLiteral("a.xml"), "alt");
        zip.addBuffer(QStringLiteral("b.xml"), "b");
        zip.addBuffer(QStringLiteral("a.xml"), "neu");
        zip.close();
    }
    const auto read = readBack(path);
    // The replaced entry is gone from the directory, and the new "a.xml" stands at its own later
    // place, after "b.xml".
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].first, QStringLiteral("b.xml"));
    EXPECT_EQ(read[1].first, QStringLiteral("a.xml"));
    EXPECT_EQ(read[1].second, QByteArray("neu"));
}

TEST(ZipWriterTest, FailuresThrowTheGivenMessage)
{
    QTemporaryDir dir;
    try {
        // The constructor itself must throw, since the folder "fehlt" does not exist; FAIL is
        // reached only if it does not.
        ZipWriter zip(dir.filePath(QStringLiteral("fehlt/x.zip")), QStringLiteral("nicht da"));
        FAIL() << "opened a file in a missing folder";
    } catch (const WorkbookError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("nicht da"));
    }
    ZipWriter zip(dir.filePath(QStringLiteral("y.zip")), QStringLiteral("falsch benutzt"));
    EXPECT_THROW(zip.append("x", 1), WorkbookError); // no entry begun
    // Left open on purpose: close() has to refuse while an entry is unfinished.
    zip.beginEntry(QStringLiteral("a.xml"));
    EXPECT_THROW(zip.close(), WorkbookError); // entry not ended
}

// /dev/full refuses every write as a full disk does.
TEST(ZipWriterTest, AFullDiskIsNamedInTheMessage)
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    // The failure may surface in any of these calls, depending on when data reaches the disk, so
    // all of them are inside the try block.
    try {
        ZipWriter zip(QStringLiteral("/dev/full"), QStringLiteral("nicht gespeichert."));
        zip.addBuffer(QStringLiteral("a.xml"), QByteArray(100000, 'x'));
        zip.close();
        FAIL() << "written to a full disk";
    } catch (const WorkbookError& e) {
        // The reason is appended to the caller's message after a space.
        EXPECT_EQ(e.message(), QStringLiteral("nicht gespeichert. Der Datenträger ist voll."));
    }
}

} // namespace
} // namespace kl
