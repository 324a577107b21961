// Templates made to break the reader: each is refused with a message naming
// what is wrong, or read into a workbook whose saved file is sound.

#include "workbook/Workbook.h"
#include "workbook/WorkbookError.h"
#include "workbook/XmlWellFormed.h"
#include "workbook/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <zip.h>

namespace kl {
namespace {

using Entries = std::map<QString, QByteArray>;

// Reads the shipped template into a map of part name to content. The call opens the package
// afresh, so a test can change its map without touching the file or another test. A map holds a
// name once, which is why a case needing two equal names must go through the renaming in
// writePackage.
Entries shippedEntries()
{
    const QString path = QStringLiteral(KL_BINARY_DIR "/Kontrollliste.xltx");
    ZipReader zip(path, QStringLiteral("unlesbar"));
    Entries entries;
    for (const QString& name : zip.names())
        entries[name] = zip.read(name);
    return entries;
}

// Entries are stored unpacked when `stored`, so that a test can damage the
// bytes in the file; `rename` changes names in the written file afterwards
// (both headers), for names libzip would not write.
QString writePackage(const QString& path, const Entries& entries, bool stored = false,
                     const std::map<QByteArray, QByteArray>& rename = {})
{
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    for (const auto& [name, content] : entries) {
        // The last argument 0 leaves the buffer with the caller: libzip reads it only when
        // zip_close writes the file, so the contents in `entries` must stay alive and unchanged
        // until then.
        zip_source_t* source = zip_source_buffer(zip, content.constData(),
                                                 static_cast<zip_uint64_t>(content.size()), 0);
        const zip_int64_t index = zip_file_add(zip, name.toUtf8().constData(), source, 0);
        EXPECT_GE(index, 0) << name.toStdString();
        if (stored)
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    EXPECT_EQ(zip_close(zip), 0);
    // The replacement works on the raw file, so a new text must be as long as the old: otherwise
    // the offsets recorded in the package would no longer fit. `xl/styles.xm_` and `xl/styles.xml`
    // both have 13 characters. Content that is stored rather than packed is hit as well, which
    // leaves its recorded checksum as it was.
    if (!rename.empty()) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        for (const auto& [from, to] : rename)
            bytes.replace(from, to);
        file.seek(0);
        file.write(bytes);
    }
    return path;
}

// One way to spoil the shipped template: `change` edits the parts before they are packed, `rename`
// then edits the written bytes, and `messagePart` must appear in the refusal.
struct RefusedCase {
    const char* what;
    std::function<void(Entries&)> change;
    const char* messagePart;
    bool stored = false;
    std::map<QByteArray, QByteArray> rename = {};
};

// Replaces each occurrence of `from` in a part. The check before it makes a case fail when the
// template no longer holds the text, rather than letting an unchanged template through unnoticed.
// It ends this helper only; the calling test goes on.
void replaceIn(Entries& entries, const char* part, const char* from, const QByteArray& to)
{
    QByteArray& content = entries[QString::fromLatin1(part)];
    ASSERT_TRUE(content.contains(from)) << part << " " << from;
    content.replace(from, to);
}

// The workbook of a template with entries, "neu" written into A20 of its
// Kontrollliste and saved in dir; the saved file's path.
QString savedWithNewText(const Entries& entries, const QTemporaryDir& dir)
{
    auto workbook =
        Workbook::fromTemplate(writePackage(dir.filePath(QStringLiteral("t.xltx")), entries));
    workbook->activate(QStringLiteral("Kontrollliste")).setValue(20, 1, QStringLiteral("neu"));
    const QString saved = dir.filePath(QStringLiteral("out.xlsx"));
    workbook->save(saved);
    return saved;
}

TEST(HostileTemplate, UnsoundTemplatesAreRefusedNamingTheFault)
{
    const RefusedCase cases[] = {
        {"unclosed token in the package relationships",
         [](Entries& e) {
             e["_rels/.rels"] = "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas."
                                "openxmlformats.org/package/2006/relationships\"><Relationship";
         },
         "„_rels/.rels“ ist kein wohlgeformtes XML"},
        {"invalid token in an optional part",
         [](Entries& e) { replaceIn(e, "docProps/app.xml", "<Application>", "<Application>&;"); },
         "„docProps/app.xml“ ist kein wohlgeformtes XML"},
        {"NUL in an attribute name",
         [](Entries& e) {
             // The length is passed because a QByteArray made from the literal alone would end at
             // the NUL.
             replaceIn(e, "xl/worksheets/sheet1.xml", "<worksheet ",
                       QByteArray("<worksheet a\0b=\"1\" ", 18));
         },
         "„xl/worksheets/sheet1.xml“ ist kein wohlgeformtes XML"},
        {"backtick in an attribute name",
         [](Entries& e) {
             replaceIn(e, "xl/workbook.xml", "<workbookView ", "<workbookView a`b=\"1\" ");
         },
         "„xl/workbook.xml“ ist kein wohlgeformtes XML"},
        {"a name climbing out of the package", [](Entries& e) { e["../evil.xml"] = "<a/>"; },
         "„../evil.xml“ hat einen unzulässigen"},
        {"an absolute name", [](Entries& e) { e["/etc/evil.xml"] = "<a/>"; },
         "„/etc/evil.xml“ hat einen unzulässigen"},
        {"a backslash in a name", [](Entries& e) { e["xl\\evil.xml"] = "<a/>"; },
         "„xl\\evil.xml“ hat einen unzulässigen"},
        {"two entries of one name",
         [](Entries& e) { e["xl/styles.xm_"] = e["xl/styles.xml"]; },
         "„xl/styles.xml“ kommt zweimal",
         false,
         {{"xl/styles.xm_", "xl/styles.xml"}}},
        {"two entries whose names differ in case only",
         [](Entries& e) { e["xl/worksheets/Sheet1.xml"] = e["xl/worksheets/sheet1.xml"]; },
         "„xl/worksheets/sheet1.xml“ kommt zweimal"},
        {"a damaged entry",
         [](Entries& e) { replaceIn(e, "docProps/app.xml", "Tremsil", "ProbeCRC"); },
         "„docProps/app.xml“ ist beschädigt",
         true,
         {{"ProbeCRC", "ProbeCRD"}}},
        {"an entry packed beyond the ratio",
         [](Entries& e) { e["xl/media/zeros.bin"] = QByteArray(qsizetype{4} * 1024 * 1024, '\0'); },
         "„xl/media/zeros.bin“ ist ungewöhnlich stark gepackt"},
        {"more than the size limit in all",
         [](Entries& e) {
             // 257 parts of 1 MB each go one past the limit of 256 MB. The assignments share one
             // buffer, since QByteArray copies on write, so the map does not hold 257 MB itself.
             const QByteArray megabyte(qsizetype{1024} * 1024, 'x');
             for (int i = 0; i < 257; ++i)
                 e[QStringLiteral("xl/media/part%1.bin").arg(i)] = megabyte;
         },
         "größer als 256 MB"},
    };
    QTemporaryDir dir;
    // Each round starts from fresh entries and overwrites the same t.xltx, which writePackage
    // opens with ZIP_TRUNCATE, so nothing is carried over from the case before.
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        Entries entries = shippedEntries();
        c.change(entries);
        const QString path =
            writePackage(dir.filePath(QStringLiteral("t.xltx")), entries, c.stored, c.rename);
        try {
            Workbook::fromTemplate(path);
            // Reached only when the template was accepted; that fails the case but lets the
            // remaining ones run.
            ADD_FAILURE() << "read";
        } catch (const WorkbookError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.messagePart))) << error.what();
            EXPECT_TRUE(error.message().contains(path)) << error.what();
        }
    }
}

TEST(HostileTemplate, ForbiddenSheetNamesAreRefusedWhenTheTemplateIsRead)
{
    // `name` goes into the XML as it stands, so `&apos;` reaches the reader as an apostrophe at
    // the start of the name. The long name has 37 characters. The last case differs from the sheet
    // NutzungsnachweisWO in letter case only and still counts as a duplicate, reported with the
    // spelling of the sheet that has it.
    const struct {
        const char* name;
        const char* messagePart;
    } cases[] = {
        {"Kontroll:liste", "unerlaubte Zeichen „:“"},
        {"Kontroll/liste", "unerlaubte Zeichen „/“"},
        {"Kontroll[liste", "unerlaubte Zeichen „[“"},
        {"Kontrollliste-mit-mehr-als-31-Zeichen", "länger als 31 Zeichen"},
        {"&apos;Kontrollliste", "Apostroph"},
        {"", "braucht einen Namen"},
        {"nutzungsnachweiswo", "„NutzungsnachweisWO“ gibt es schon"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Entries entries = shippedEntries();
        replaceIn(entries, "xl/workbook.xml", "name=\"Kontrollliste\"",
                  QByteArray("name=\"") + c.name + '"');
        const QString path = writePackage(dir.filePath(QStringLiteral("t.xltx")), entries);
        try {
            Workbook::fromTemplate(path);
            ADD_FAILURE() << "read";
        } catch (const WorkbookError& error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Die Vorlage „%1“").arg(path)))
                << error.what();
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.messagePart))) << error.what();
        }
    }
}

// A part of a regenerated role that no relationship names must not reach the
// file beside (or instead of) the part the writer makes.
TEST(HostileTemplate, StalePartsOfARegeneratedRoleAreLeftOut)
{
    const QByteArray type = "application/vnd.openxmlformats-officedocument.spreadsheetml.";
    Entries entries = shippedEntries();
    // The old string table holds `alt`, under the very name the writer uses for its own. The text
    // `neu` written later tells the two tables apart.
    entries["xl/sharedStrings.xml"] =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>alt</t>"
        "</si></sst>";
    entries["xl/stale/styles.xml"] =
        "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"/>";
    entries["xl/stale/_rels/styles.xml.rels"] =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>";
    replaceIn(entries, "[Content_Types].xml", "</Types>",
              "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"" + type +
                  "sharedStrings+xml\"/><Override PartName=\"/xl/stale/styles.xml\" "
                  "ContentType=\"" +
                  type + "styles+xml\"/></Types>");
    QTemporaryDir dir;
    const QString saved = savedWithNewText(entries, dir);

    ZipReader zip(saved, QStringLiteral("unlesbar"));
    const QStringList names = zip.names();
    EXPECT_FALSE(names.contains(QStringLiteral("xl/stale/styles.xml")));
    EXPECT_FALSE(names.contains(QStringLiteral("xl/stale/_rels/styles.xml.rels")));
    // Counted rather than looked up: a package can hold two entries of one name, and that is what
    // must not happen here.
    EXPECT_EQ(names.count(QStringLiteral("xl/sharedStrings.xml")), 1);
    const QByteArray strings = zip.read(QStringLiteral("xl/sharedStrings.xml"));
    EXPECT_TRUE(strings.contains(">neu<"));
    EXPECT_FALSE(strings.contains(">alt<"));
    // The entry in the content types must go along with the part, or it would declare a part the
    // package does not have.
    EXPECT_FALSE(zip.read(QStringLiteral("[Content_Types].xml")).contains("stale"));
    for (const QString& name : names)
        EXPECT_EQ(xmlWellFormednessFault(zip.read(name)), QString()) << name.toStdString();
    auto back = Workbook::fromTemplate(saved);
    EXPECT_EQ(back->activate(QStringLiteral("Kontrollliste")).value(20, 1).toString(),
              QStringLiteral("neu"));
}

// Part names that differ in case only name one part: a kept part must not
// stand beside a written one under such a name.
TEST(HostileTemplate, NoKeptPartSharesANameWithAWrittenOneInAnyCase)
{
    Entries entries = shippedEntries();
    // Moves the real style sheet to another name and points the relationship there, which frees
    // `xl/styles.xml` for the writer and lets an unrelated part sit at `xl/Styles.xml`. Without
    // the erase the template would hold two names that differ in case only and be refused on
    // reading.
    entries["xl/st.xml"] = entries["xl/styles.xml"];
    entries.erase("xl/styles.xml");
    replaceIn(entries, "xl/_rels/workbook.xml.rels", "Target=\"styles.xml\"", "Target=\"st.xml\"");
    entries["xl/Styles.xml"] = "<a/>";
    entries["xl/SharedStrings.XML"] = "<a/>";
    // The same for the package relationships: the part is found under an odd spelling, and the
    // saved file must carry the usual one alone.
    entries["_rels/.reLs"] = entries["_rels/.rels"];
    entries.erase("_rels/.rels");
    QTemporaryDir dir;
    const QString saved = savedWithNewText(entries, dir);

    ZipReader zip(saved, QStringLiteral("unlesbar"));
    const QStringList names = zip.names();
    EXPECT_TRUE(names.contains(QStringLiteral("xl/styles.xml")));
    EXPECT_TRUE(names.contains(QStringLiteral("xl/sharedStrings.xml")));
    EXPECT_FALSE(names.contains(QStringLiteral("xl/Styles.xml")));
    EXPECT_FALSE(names.contains(QStringLiteral("xl/SharedStrings.XML")));
    EXPECT_TRUE(names.contains(QStringLiteral("_rels/.rels")));
    EXPECT_FALSE(names.contains(QStringLiteral("_rels/.reLs")));
    EXPECT_EQ(Workbook::fromTemplate(saved)
                  ->activate(QStringLiteral("Kontrollliste"))
                  .value(20, 1)
                  .toString(),
              QStringLiteral("neu"));
}

// The active sheet is written into the workbook view only: an element or an
// attribute whose name merely begins alike stays as it was.
TEST(HostileTemplate, TheActiveSheetGoesIntoTheWorkbookViewOnly)
{
    // The first two views have no attribute that is really `activeTab`, though the letters occur
    // in or across the names; the third has one with another value, which must be replaced and not
    // joined by a second.
    const struct {
        const char* what;
        QByteArray view;
    } cases[] = {
        {"longer element name", "<workbookViewa ctiveTab=\"0\"/>"},
        {"longer attribute name", "<workbookView xactiveTab=\"0\"/>"},
        {"view with its tab", "<workbookView firstSheet=\"0\" activeTab=\"2\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Entries entries = shippedEntries();
        QByteArray& workbookXml = entries["xl/workbook.xml"];
        // The view is cut out from its start tag up to and including the next `/>`; the + 2 counts
        // those two characters.
        const qsizetype from = workbookXml.indexOf("<workbookView");
        ASSERT_GE(from, 0);
        workbookXml.replace(from, workbookXml.indexOf("/>", from) + 2 - from, c.view);
        QTemporaryDir dir;
        auto workbook =
            Workbook::fromTemplate(writePackage(dir.filePath(QStringLiteral("t.xltx")), entries));
        // The second sheet, so its tab index counted from 0 is 1, the value expected below.
        workbook->activate(QStringLiteral("NutzungsnachweisWO"));
        const QString saved = dir.filePath(QStringLiteral("out.xlsx"));
        workbook->save(saved);
        const QByteArray written =
            ZipReader(saved, QStringLiteral("unlesbar")).read(QStringLiteral("xl/workbook.xml"));
        EXPECT_EQ(xmlWellFormednessFault(written), QString()) << written.toStdString();
        // Exactly one: a view with two such attributes would not be well-formed, and with none the
        // first sheet would open, 0 being the default.
        EXPECT_EQ(written.count("activeTab=\"1\""), 1) << written.toStdString();
    }
}

TEST(XmlWellFormed, TheStrictCheckFollowsTheRules)
{
    // The sound cases go through references, CDATA, comments, processing instructions, a byte
    // order mark and prefixes that are declared. Among the faulty ones, an undeclared prefix shows
    // that namespaces are checked too, and `&e;` is refused although the document type declares
    // it. An empty text is faulty as it has no root element.
    const struct {
        const char* xml;
        bool sound;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\" y='&lt;&#65;&#x42;'><b/>t<!--c-->"
         "<![CDATA[<&]]><?pi d?></a>",
         true},
        {"\xEF\xBB\xBF<p:a xmlns:p=\"u\"><p:b p:c=\"1\"/></p:a>", true},
        {"<a\xF0\x90\x80\x80 b=\"\xF0\x9F\x8C\xB2\"/>", true},
        {"<a>\xEF\xBF\xBE</a>", false},
        {"<a>", false},
        {"<a></b>", false},
        {"<a x=\"1\" x=\"2\"/>", false},
        {"<a x=1/>", false},
        {"<a>&nbsp;</a>", false},
        {"<a>&#0;</a>", false},
        {"<a>\x01</a>", false},
        {"<a/><b/>", false},
        {"<p:a/>", false},
        {"<a p:x=\"1\"/>", false},
        {"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", false},
        {"<a><!-- x -- y --></a>", false},
        {"<a>]]></a>", false},
        {"<a>\xC3</a>", false},
        {"<a/><?xml version=\"1.0\"?>", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(xmlWellFormednessFault(QByteArray(c.xml)).isEmpty(), c.sound);
    }
}

} // namespace
} // namespace kl
