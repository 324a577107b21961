/*
 * Opens a zip package read-only through libzip and judges its whole directory before anything is
 * read. The constructor walks the entries once, and a refusal closes the handle and leaves as a
 * WorkbookError, so an object that exists has passed that walk. The walk also fills the name list
 * handed out later. Reads go back to libzip by name and compare length and checksum here.
 */
#include "workbook/ZipArchive.h"

#include "workbook/WorkbookError.h"

#include <QFile>
#include <QSet>
#include <algorithm>
#include <array>
#include <zip.h>

namespace kl {

namespace {

quint32 crc32Of(const QByteArray& bytes)
{
    // Built once, on the first call: the remainder for each byte value, lowest bit first. For 128,
    // seven shifts bring the bit down to 1 and the eighth step gives 0xEDB88320.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(c)) & 0xFF] ^ (crc >> 8);
    // Starting from all ones and inverting at the end is the zip convention; empty input gives 0.
    return crc ^ 0xFFFFFFFFu;
}

// A name that a careless unpacker would write outside its folder.
bool isUnsafeName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'/') || name.contains(u'\\') || name.contains(QChar(0)))
        return true;
    // Whole segments are compared: "a/../b" is refused, "a..b/c" passes.
    const QStringList segments = name.split(u'/');
    return std::any_of(segments.begin(), segments.end(),
                       [](const QString& segment) { return segment == u".."; });
}

} // namespace

ZipReader::ZipReader(const QString& path, const QString& failureMessage) : m_failure(failureMessage)
{
    int error = 0;
    m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!m_zip)
        throw WorkbookError(m_failure);
    // The destructor does not run when a constructor throws, so the handle has to be released
    // here.
    try {
        checkEntries();
    } catch (...) {
        zip_discard(m_zip);
        m_zip = nullptr;
        throw;
    }
}

ZipReader::~ZipReader()
{
    if (m_zip)
        zip_discard(m_zip);
}

void ZipReader::checkEntries()
{
    const auto refuse = [this](const QString& why) { throw WorkbookError(m_failure + u' ' + why); };
    const zip_int64_t count = zip_get_num_entries(m_zip, 0);
    if (count > kMaxEntries)
        refuse(QStringLiteral("Sie hat mehr als %1 Einträge.").arg(kMaxEntries));
    QSet<QString> seen;
    quint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        // A field of the stat means something only when its valid bit is set, and the limits below
        // need both sizes.
        if (zip_stat_index(m_zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE) ||
            !(stat.valid & ZIP_STAT_COMP_SIZE))
            throw WorkbookError(m_failure);
        const QString name = QString::fromUtf8(stat.name);
        if (isUnsafeName(name))
            refuse(QStringLiteral("Der Eintrag „%1“ hat einen unzulässigen Namen.").arg(name));
        // Part names that differ in case only name the same part.
        const QString folded = name.toLower();
        if (seen.contains(folded))
            refuse(QStringLiteral("Der Eintrag „%1“ kommt zweimal vor.").arg(name));
        seen << folded;
        total += stat.size;
        if (total > kMaxTotalSize)
            refuse(QStringLiteral("Entpackt wäre sie größer als %1 MB.")
                       .arg(kMaxTotalSize / (zip_uint64_t{1024} * 1024)));
        // The quotient is rounded down: 2 MiB packed into 10,000 bytes gives 209 and is refused,
        // into 10,450 bytes 200 and passes. The max keeps a packed size of 0 from dividing by
        // zero.
        if (stat.size > kRatioFloor &&
            stat.size / std::max<zip_uint64_t>(stat.comp_size, 1) > kMaxRatio)
            refuse(QStringLiteral("Der Eintrag „%1“ ist ungewöhnlich stark gepackt.").arg(name));
        m_names << name;
    }
}

QStringList ZipReader::names() const
{
    return m_names;
}

bool ZipReader::contains(const QString& name) const
{
    // Flags 0 match the case exactly, although checkEntries takes names differing only in case as
    // one.
    return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0;
}

QByteArray ZipReader::read(const QString& name) const
{
    const QByteArray utf8 = name.toUtf8();
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(m_zip, utf8.constData(), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        throw WorkbookError(m_failure);
    // The sizes were checked when the archive was opened.
    if (stat.size > kMaxTotalSize)
        throw WorkbookError(m_failure);
    zip_file_t* file = zip_fopen(m_zip, utf8.constData(), 0);
    if (!file)
        throw WorkbookError(m_failure);
    QByteArray content(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    const zip_int64_t got = zip_fread(file, content.data(), stat.size);
    // Closed before the result is judged, so that the throws below leave no open entry.
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size)
        throw WorkbookError(m_failure);
    // Reading the declared size never reaches libzip's own check at the end.
    if ((stat.valid & ZIP_STAT_CRC) && crc32Of(content) != stat.crc)
        throw WorkbookError(
            m_failure + u' ' +
            QStringLiteral("Der Eintrag „%1“ ist beschädigt (falsche Prüfsumme).").arg(name));
    return content;
}

} // namespace kl
