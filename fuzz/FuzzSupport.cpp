/*
 * Common ground of the fuzz harnesses: it sets up Qt, turns raw input into a zip package on disk
 * and checks what the program saved from it. Files live in one temporary folder per process, so
 * the same name gives the same path for every input and is written over.
 */
#include "FuzzSupport.h"

#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlWellFormed.h"
#include "workbook/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <zip.h>

namespace kl::fuzz {

void startQt()
{
    // QCoreApplication keeps referring to argc and argv, so they are static and live as long as
    // the process.
    static int argc = 1;
    static char name[] = "kl-fuzz";
    static char* argv[] = {name, nullptr};
    static const auto app = std::make_unique<QCoreApplication>(argc, argv);
}

QString scratchPath(const QString& name)
{
    static QTemporaryDir dir;
    return dir.filePath(name);
}

void finding(const QString& what)
{
    std::fprintf(stderr, "FINDING: %s\n", what.toLocal8Bit().constData());
    // abort raises a signal that libFuzzer records as a crash, together with the input; an
    // exception could be caught on the way.
    std::abort();
}

bool writePackage(const uint8_t* data, size_t size, const QString& path)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A zip file as it is, for the checks of the archive itself.
    if (input.startsWith("PK\x03\x04")) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               file.write(input) == input.size();
    }
    // For example "a.xml\n<a/>\n--KL-PART--\nb.xml\n<b/>" splits into two parts, which become the
    // entries a.xml and b.xml. Input without a divider is one part.
    QList<QByteArray> parts;
    qsizetype from = 0;
    const QByteArray divider(kPartDivider);
    for (;;) {
        const qsizetype at = input.indexOf(divider, from);
        parts << input.mid(from, at < 0 ? -1 : at - from);
        if (at < 0)
            break;
        from = at + divider.size();
    }
    // Removes the package of an earlier input, so that a failure below does not leave it to be
    // taken for this one.
    QFile::remove(path);
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    // The buffers must live until zip_close.
    std::vector<QByteArray> contents;
    contents.reserve(static_cast<size_t>(parts.size()));
    int added = 0;
    for (const QByteArray& part : parts) {
        const qsizetype newline = part.indexOf('\n');
        // A part without a line break, or with an empty first line, has no name and is skipped.
        if (newline <= 0)
            continue;
        const QByteArray name = part.left(newline);
        contents.push_back(part.mid(newline + 1));
        const QByteArray& content = contents.back();
        zip_source_t* source = zip_source_buffer(zip, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        if (!source)
            continue;
        // On success the archive takes over the source; on failure it still belongs to this
        // function and is freed below. Without the overwrite flag a name already added fails, so
        // the first part of that name wins.
        const zip_int64_t index = zip_file_add(zip, name.constData(), source, 0);
        if (index < 0) {
            zip_source_free(source);
            continue;
        }
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        ++added;
    }
    // A failed zip_close leaves the archive open, so both cases need zip_discard, which frees it
    // without writing.
    if (added == 0 || zip_close(zip) != 0) {
        zip_discard(zip);
        return false;
    }
    return true;
}

void checkSavedPackage(const QString& path)
{
    try {
        ZipReader zip(path, QStringLiteral("saved package unreadable"));
        for (const QString& name : zip.names()) {
            // Kept binary parts (pictures, printer settings) are no XML.
            if (!name.endsWith(u".xml") && !name.endsWith(u".rels"))
                continue;
            const QString fault = xmlWellFormednessFault(zip.read(name));
            if (!fault.isEmpty())
                finding(QStringLiteral("written part %1 is not well-formed: %2").arg(name, fault));
        }
        // The workbook itself is not used; only a WorkbookError thrown while reading counts.
        Workbook::fromTemplate(path);
    } catch (const WorkbookError& error) {
        finding(QStringLiteral("the saved workbook does not read back: ") + error.message());
    }
}

} // namespace kl::fuzz
