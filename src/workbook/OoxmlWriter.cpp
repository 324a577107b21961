/*
 * Builds a spreadsheet package from a Workbook and puts it in place of the target file. Part names
 * and relationship ids are fixed first, because the content types, the workbook part and its
 * relationships must agree on them. The sheets are then written one after the other into the open
 * zip, while a style registry and a string table collect what they use; those two parts follow
 * after the last sheet. Parts kept from the source go in unchanged at the end, and the temporary
 * file is committed once the zip is closed.
 */
#include "workbook/OoxmlWriter.h"

#include "workbook/OutputFile.h"
#include "workbook/SheetWriter.h"
#include "workbook/WorkbookData.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"
#include "workbook/XmlOut.h"
#include "workbook/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace kl {

namespace {

const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const QString kRelBase =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
const QString kWorkbookType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString kSheetType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString kStylesType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
const QString kStringsType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");

QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// A target relative to the folder of the main part.
QString relativeTarget(const QString& mainPart, const QString& part)
{
    // With xl/workbook.xml as main part, xl/worksheets/sheet1.xml becomes worksheets/sheet1.xml. A
    // part outside xl/ gets a leading slash, which makes it count from the package root.
    const QString folder = mainPart.left(mainPart.lastIndexOf(u'/') + 1);
    return part.startsWith(folder) ? part.mid(folder.size()) : u'/' + part;
}

struct SheetPart {
    QString path;
    QString relationId;
};

// One object writes one package: assignParts appends to m_sheets, so a second write would add the
// sheets again. The workbook is held by reference and must outlive the writer.
class PackageWriter {
public:
    PackageWriter(const Workbook& workbook, const QString& path)
        : m_data(workbookData(workbook)),
          m_message(QStringLiteral("Die Arbeitsmappe konnte nicht als „%1“ gespeichert werden.")
                        .arg(QDir::toNativeSeparators(path)))
    {
    }

    void write(ZipWriter& zip);

private:
    [[noreturn]] void fail() const { throw WorkbookError(m_message); }
    void assignParts();
    std::string workbookXml() const;
    std::string workbookRelations() const;
    std::string contentTypes() const;

    const Workbook::Data& m_data;
    QString m_message;
    // Runs parallel to m_data.sheets: both are read with the same index.
    std::vector<SheetPart> m_sheets;
    QString m_stylesId, m_stringsId;
    QString m_stylesPart, m_stringsPart;
};

void PackageWriter::assignParts()
{
    // Holds the names of kept parts and of sheets that already have one, so that a new sheet gets
    // no path in use.
    QSet<QString> taken;
    for (const auto& [name, content] : m_data.keptParts)
        taken << name;
    for (const auto& sheet : m_data.sheets)
        if (!sheetData(*sheet).partName.isEmpty())
            taken << sheetData(*sheet).partName;
    // Kept relationships retain their ids, since raw XML refers to them, so new ids start above
    // the highest: after rId7 the first sheet gets rId8. Ids of another form cannot equal a new
    // one.
    int highest = 0;
    static const QRegularExpression numbered(QStringLiteral("^rId(\\d+)$"));
    for (const Relationship& r : m_data.keptWorkbookRelations) {
        const auto m = numbered.match(r.id);
        if (m.hasMatch())
            highest = std::max(highest, m.captured(1).toInt());
    }
    auto nextId = [&] { return QStringLiteral("rId%1").arg(++highest); };
    int n = 0;
    for (const auto& sheet : m_data.sheets) {
        QString path = sheetData(*sheet).partName;
        // A sheet with a part name of its own passes at once. For new ones n goes on from sheet to
        // sheet: with sheet1 and sheet3 taken, two new sheets get sheet2 and sheet4.
        while (path.isEmpty() || (sheetData(*sheet).partName.isEmpty() && taken.contains(path))) {
            path = QStringLiteral("xl/worksheets/sheet%1.xml").arg(++n);
        }
        taken << path;
        m_sheets.push_back({path, nextId()});
    }
    const QString folder = m_data.mainPart.left(m_data.mainPart.lastIndexOf(u'/') + 1);
    // The reader keeps no part under these two names, so they are free whatever the source called
    // its own.
    m_stylesPart = folder + QStringLiteral("styles.xml");
    m_stringsPart = folder + QStringLiteral("sharedStrings.xml");
    m_stylesId = nextId();
    m_stringsId = nextId();
}

// Joins the pieces in the order the format fixes for the workbook element. Needs assignParts
// first, for the relationship ids of the sheets.
std::string PackageWriter::workbookXml() const
{
    std::string xml = kXmlHead;
    xml += "<workbook";
    QString ns = m_data.workbookNamespaces;
    if (ns.isEmpty())
        ns = QStringLiteral(" xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"");
    // The sheet elements below use the prefix r, so it has to be declared.
    if (!ns.contains(QLatin1String("xmlns:r=")))
        ns += QStringLiteral(
            " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");
    xml += ns.toStdString() + ">";
    QString before = m_data.workbookXmlBeforeSheets;
    // Only the attribute of a workbookView element itself: a longer element
    // or attribute name that begins alike is kept as it is.
    static const QRegularExpression activeTab(
        QStringLiteral("(<workbookView\\s[^>]*?)(?<=\\s)activeTab\\s*=\\s*(?:\"[^\"]*\"|'[^']*')"));
    static const QRegularExpression viewTag(QStringLiteral("<workbookView(?=[\\s/>])"));
    const QString tab = QStringLiteral("activeTab=\"%1\"").arg(m_data.active);
    // An existing activeTab is replaced, as a second one would make the element malformed: 2
    // becomes 0 when the first sheet is active. A view without the attribute gets it right after
    // the element name. Without a view, bookViews is added at the end of this piece, directly
    // before the sheets, where the format wants it.
    if (before.contains(activeTab))
        before.replace(activeTab, QStringLiteral("\\1") + tab);
    else if (before.contains(viewTag))
        before.replace(viewTag, QStringLiteral("<workbookView ") + tab);
    else
        before += QStringLiteral("<bookViews><workbookView %1/></bookViews>").arg(tab);
    xml += before.toStdString();
    xml += "<sheets>";
    for (size_t i = 0; i < m_data.sheets.size(); ++i) {
        const Worksheet::Data& d = sheetData(*m_data.sheets[i]);
        // Sheet ids are numbered anew from 1; what links the entry to its part is the relationship
        // id.
        xml += "<sheet" + attr("name", d.name) + " sheetId=\"" + std::to_string(i + 1) + "\"";
        if (!d.state.isEmpty())
            xml += attr("state", d.state);
        xml += attr("r:id", m_sheets[i].relationId) + "/>";
    }
    xml += "</sheets>";
    xml += m_data.workbookXmlBeforeNames.toStdString();
    if (!m_data.definedNames.empty()) {
        xml += "<definedNames>";
        for (const DefinedName& name : m_data.definedNames) {
            xml += "<definedName" + attr("name", name.name);
            // A negative index marks a name that holds for the whole workbook, which the format
            // expresses by leaving the attribute out.
            if (name.localSheetId >= 0)
                xml += " localSheetId=\"" + std::to_string(name.localSheetId) + "\"";
            // otherAttributes is XML text already and must not be escaped again, unlike the name's
            // text.
            xml += name.otherAttributes.toStdString() + ">" + escapedUtf8(name.text) +
                   "</definedName>";
        }
        xml += "</definedNames>";
    }
    // The engine stores no computed values: the spreadsheet computes on load.
    xml += "<calcPr" + m_data.calcAttributes.toStdString() + " fullCalcOnLoad=\"1\"/>";
    xml += m_data.workbookXmlAfterCalc.toStdString();
    xml += "</workbook>";
    return xml;
}

std::string PackageWriter::workbookRelations() const
{
    std::string xml = kXmlHead;
    xml += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    auto relation = [&](const QString& id, const QString& type, const QString& target,
                        const QString& mode) {
        xml += "<Relationship" + attr("Id", id) + attr("Type", type) + attr("Target", target);
        if (!mode.isEmpty())
            xml += attr("TargetMode", mode);
        xml += "/>";
    };
    for (const SheetPart& sheet : m_sheets)
        relation(sheet.relationId, kRelBase + QStringLiteral("worksheet"),
                 relativeTarget(m_data.mainPart, sheet.path), {});
    // Kept targets are relative to the main part, whose path does not change, so they go back just
    // as they were read.
    for (const Relationship& r : m_data.keptWorkbookRelations)
        relation(r.id, r.type, r.target, r.targetMode);
    relation(m_stylesId, kRelBase + QStringLiteral("styles"),
             relativeTarget(m_data.mainPart, m_stylesPart), {});
    relation(m_stringsId, kRelBase + QStringLiteral("sharedStrings"),
             relativeTarget(m_data.mainPart, m_stringsPart), {});
    xml += "</Relationships>";
    return xml;
}

std::string PackageWriter::contentTypes() const
{
    std::vector<std::pair<QString, QString>> defaults = m_data.defaults;
    // Macros are never written (see the reader); neither is their type.
    std::erase_if(defaults, [](const auto& d) { return d.second.contains(u"vbaProject"); });
    auto ensureDefault = [&](const QString& ext, const QString& type) {
        for (const auto& [e, t] : defaults)
            if (e.compare(ext, Qt::CaseInsensitive) == 0)
                return;
        defaults.emplace_back(ext, type);
    };
    // The relationship parts written here get no override, so their type rests on this default.
    ensureDefault(QStringLiteral("rels"),
                  QStringLiteral("application/vnd.openxmlformats-package.relationships+xml"));
    ensureDefault(QStringLiteral("xml"), QStringLiteral("application/xml"));
    // The map holds one entry for each part, so the assignments below replace a type taken from
    // the source.
    std::map<QString, QString> overrides;
    // Only parts that are in the package keep their override.
    for (const auto& [part, type] : m_data.overrides)
        if (m_data.keptParts.count(part))
            overrides[part] = type;
    // The template's main part becomes a workbook's.
    overrides[m_data.mainPart] = kWorkbookType;
    for (const SheetPart& sheet : m_sheets)
        overrides[sheet.path] = kSheetType;
    overrides[m_stylesPart] = kStylesType;
    overrides[m_stringsPart] = kStringsType;
    std::string xml = kXmlHead;
    xml += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">";
    for (const auto& [ext, type] : defaults)
        xml += "<Default" + attr("Extension", ext) + attr("ContentType", type) + "/>";
    // Part names start with a slash here, which the reader took off.
    for (const auto& [part, type] : overrides)
        xml += "<Override" + attr("PartName", u'/' + part) + attr("ContentType", type) + "/>";
    xml += "</Types>";
    return xml;
}

void PackageWriter::write(ZipWriter& zip)
{
    for (const auto& sheet : m_data.sheets) {
        QStringList others;
        // Compared by pointer, so two sheets of one name still see each other.
        for (const auto& other : m_data.sheets)
            if (other != sheet)
                others << other->name();
        checkSheetName(sheet->name(), others);
    }
    // Has to run before contentTypes, workbookXml and workbookRelations, which use the names and
    // ids it sets.
    assignParts();
    zip.addBuffer(QStringLiteral("[Content_Types].xml"), bytes(contentTypes()));
    // Kept package relationships still lead to the main part, as it stays at its path.
    if (!m_data.keptParts.count(QStringLiteral("_rels/.rels"))) {
        std::string rels = kXmlHead;
        rels += "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                "relationships\"><Relationship Id=\"rId1\"" +
                attr("Type", kRelBase + QStringLiteral("officeDocument")) +
                attr("Target", m_data.mainPart) + "/></Relationships>";
        zip.addBuffer(QStringLiteral("_rels/.rels"), bytes(rels));
    }
    StyleRegistry styles(m_data.defaultStyle);
    SharedStrings strings;
    // Each sheet streams into the package as it is written; the shared
    // strings and styles it uses are complete after the last sheet.
    const ByteSink sink = [&zip](const char* data, size_t size) { zip.append(data, size); };
    for (size_t i = 0; i < m_data.sheets.size(); ++i) {
        zip.beginEntry(m_sheets[i].path);
        writeSheet(sheetData(*m_data.sheets[i]), static_cast<int>(i) == m_data.active, styles,
                   strings, sink);
        zip.endEntry();
    }
    zip.addBuffer(m_data.mainPart, bytes(workbookXml()));
    const QString mainRels =
        m_data.mainPart.left(m_data.mainPart.lastIndexOf(u'/') + 1) + QStringLiteral("_rels/") +
        m_data.mainPart.mid(m_data.mainPart.lastIndexOf(u'/') + 1) + QStringLiteral(".rels");
    zip.addBuffer(mainRels, bytes(workbookRelations()));
    zip.addBuffer(m_stylesPart, bytes(styles.stylesXml(m_data)));
    zip.addBuffer(m_stringsPart, bytes(strings.xml()));
    // The reader left out the parts that are written above, and assignParts gave new sheets unused
    // paths, so these add no second entry of one name.
    for (const auto& [name, content] : m_data.keptParts)
        zip.addBuffer(name, content);
}

} // namespace

void writeWorkbookPackage(const Workbook& workbook, const QString& path)
{
    const QString message = QStringLiteral("Die Arbeitsmappe konnte nicht als „%1“ gespeichert "
                                           "werden.")
                                .arg(QDir::toNativeSeparators(path));
    ReplacementFile replacement(checkedOutputFile(path, workbookData(workbook).protectedFiles),
                                message);
    {
        // The scope ends the zip's life before commit, so it no longer holds the temporary file
        // when that takes the target's place. An exception on the way skips commit.
        ZipWriter zip(replacement.temporaryPath(), message);
        PackageWriter(workbook, path).write(zip);
        zip.close();
    }
    replacement.commit();
}

} // namespace kl
