/*
 * Takes a spreadsheet package apart into Workbook::Data: sheets, styles and names become objects,
 * and the rest stays as raw XML pieces or untouched bytes for the writer to put back. Control runs
 * from the content types over the main part and its relationships to the styles, shared strings
 * and sheets. A set of regenerated part names travels through these steps and must be complete
 * before the remaining parts are kept, or the written file would hold a part twice. Faults end in
 * a WorkbookError, and the workbook may then be partly filled.
 */
#include "workbook/OoxmlReader.h"

#include "workbook/SheetReader.h"
#include "workbook/StylesReader.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"
#include "workbook/XmlScanner.h"
#include "workbook/XmlWellFormed.h"
#include "workbook/ZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace kl {

namespace {

// xl/workbook.xml gives xl/_rels/workbook.xml.rels. Without a slash lastIndexOf returns -1, so the
// folder is empty and the result starts with _rels/.
QString relationsPathOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) +
           QStringLiteral(".rels");
}

// A relationship target, relative to the folder of its source part, as a
// package path without the leading "/".
QString resolveTarget(const QString& sourcePart, const QString& target)
{
    if (target.startsWith(u'/'))
        return QDir::cleanPath(target).mid(1);
    // An empty source part gives an empty folder, so the target counts from the package root, as
    // mainPartName needs. From xl/workbook.xml, the target worksheets/sheet1.xml becomes
    // xl/worksheets/sheet1.xml.
    const qsizetype slash = sourcePart.lastIndexOf(u'/');
    return QDir::cleanPath(sourcePart.left(slash + 1) + target);
}

// Both callers pass text from part(), which has checked it, so no fault is reported here.
std::vector<Relationship> readRelations(const QString& xml)
{
    std::vector<Relationship> relations;
    XmlScanner x(xml);
    if (!x.nextChild())
        return relations;
    while (x.nextChild()) {
        if (x.name() == u"Relationship")
            relations.push_back({x.attribute(u"Id"), x.attribute(u"Type"), x.attribute(u"Target"),
                                 x.attribute(u"TargetMode")});
        x.skip();
    }
    return relations;
}

struct SheetEntry {
    QString name;
    QString relationId;
    QString state;
};

class PackageReader {
public:
    PackageReader(const QString& path, const QString& shownName, Workbook::Data& workbook)
        : m_message(QStringLiteral("Die Datei „%1“ ist keine lesbare Arbeitsmappe.")
                        .arg(QDir::toNativeSeparators(shownName))),
          m_zip(path, m_message), m_workbook(workbook)
    {
    }

    void read();

private:
    [[noreturn]] void fail() const { throw WorkbookError(m_message); }
    // A missing part is an error here, so code for which a part is optional asks m_zip.contains
    // first, as readStrings does.
    QString part(const QString& name) const
    {
        if (!m_zip.contains(name))
            fail();
        const QByteArray content = m_zip.read(name);
        checkWellFormed(name, content);
        return QString::fromUtf8(content);
    }
    // Qt's reader is more lenient than the spreadsheet: a fault it lets
    // through would reach the written file, in a kept part or a kept piece.
    void checkWellFormed(const QString& name, const QByteArray& content) const
    {
        const QString fault = xmlWellFormednessFault(content);
        if (!fault.isEmpty())
            throw WorkbookError(
                m_message + u' ' +
                QStringLiteral("Der Teil „%1“ ist kein wohlgeformtes XML: %2.").arg(name, fault));
    }
    QString contentTypeOf(const QString& name) const;
    void keepParts(const QSet<QString>& regenerated);
    void readContentTypes();
    QString mainPartName() const;
    std::vector<SheetEntry> readWorkbookPart(const QString& xml);
    // The styles' and the shared strings' parts; the parts of other roles
    // that the writer makes anew go into regenerated, the others are kept.
    std::pair<QString, QString> sortWorkbookRelations(const QString& mainPart,
                                                      const std::vector<Relationship>& relations,
                                                      QSet<QString>& regenerated);
    // The cell formats, the first one the default; one default format
    // without a styles part.
    std::vector<CellStyle> readCellStyles(const QString& stylesPart);
    QStringList readStrings(const QString& stringsPart) const;
    void readSheets(const std::vector<SheetEntry>& entries,
                    const std::vector<Relationship>& relations, const QString& mainPart,
                    const std::vector<CellStyle>& styles, const QStringList& strings,
                    QSet<QString>& regenerated);

    // Declared before m_zip, since members are initialised in this order and m_zip is built with
    // the message.
    QString m_message;
    ZipReader m_zip;
    Workbook::Data& m_workbook;
};

void PackageReader::readContentTypes()
{
    XmlScanner x(part(QStringLiteral("[Content_Types].xml")));
    if (!x.nextChild() || x.name() != u"Types")
        fail();
    while (x.nextChild()) {
        // Override names lose their leading slash, so /xl/workbook.xml is found under
        // xl/workbook.xml, the form that resolved targets have too.
        if (x.name() == u"Default")
            m_workbook.defaults.emplace_back(x.attribute(u"Extension"),
                                             x.attribute(u"ContentType"));
        else if (x.name() == u"Override")
            m_workbook.overrides[x.attribute(u"PartName").mid(1)] = x.attribute(u"ContentType");
        x.skip();
    }
    if (x.failed())
        fail();
}

// Splits the workbook part into pieces that the writer joins again in the same order: raw XML
// before the sheets, the sheet list, function groups and external references, defined names,
// calculation attributes, raw XML after them. The format fixes this order of elements, so a piece
// must not move to another member.
std::vector<SheetEntry> PackageReader::readWorkbookPart(const QString& xml)
{
    std::vector<SheetEntry> sheets;
    XmlScanner x(xml);
    if (!x.nextChild() || x.name() != u"workbook")
        fail();
    // The raw pieces may use prefixes declared on the root, so its attributes go back onto the
    // written root.
    m_workbook.workbookNamespaces = x.rootAttributes();
    bool afterSheets = false;
    bool afterCalc = false;
    while (x.nextChild()) {
        const QStringView n = x.name();
        if (n == u"sheets") {
            while (x.nextChild()) {
                if (x.name() == u"sheet") {
                    SheetEntry entry{x.attribute(u"name"), {}, x.attribute(u"state")};
                    // The prefix of the relationship id is the file's choice, so the attribute is
                    // found by its local name; sheetId has another local name and does not match.
                    for (const QXmlStreamAttribute& a : x.reader().attributes())
                        if (a.name() == u"id")
                            entry.relationId = a.value().toString();
                    sheets.push_back(entry);
                }
                x.skip();
            }
            afterSheets = true;
        } else if (n == u"definedNames") {
            while (x.nextChild()) {
                DefinedName name;
                // The attributes have to be read before text() moves the reader past the start
                // tag. Those without a field of their own stay as XML text and are written back
                // that way.
                for (const QXmlStreamAttribute& a : x.reader().attributes()) {
                    if (a.name() == u"name")
                        name.name = a.value().toString();
                    else if (a.name() == u"localSheetId")
                        name.localSheetId = a.value().toInt();
                    else
                        name.otherAttributes += attributeXml(a);
                }
                name.text = x.text();
                m_workbook.definedNames.push_back(name);
            }
        } else if (n == u"calcPr") {
            // fullCalcOnLoad is left out because the writer adds its own; the attribute twice
            // would make the part malformed.
            for (const QXmlStreamAttribute& a : x.reader().attributes())
                if (a.name() != u"fullCalcOnLoad")
                    m_workbook.calcAttributes += attributeXml(a);
            x.skip();
            afterCalc = true;
        } else if (!afterSheets) {
            m_workbook.workbookXmlBeforeSheets += x.raw();
        } else if (!afterCalc && (n == u"functionGroups" || n == u"externalReferences")) {
            // These two need a place of their own because they must stand before the defined
            // names, while other elements after the sheets go behind the calculation settings.
            m_workbook.workbookXmlBeforeNames += x.raw();
        } else {
            m_workbook.workbookXmlAfterCalc += x.raw();
        }
    }
    if (x.failed() || sheets.empty())
        fail();
    return sheets;
}

// Falls back to the usual name when the package relationships are absent or name no main part; of
// several, the last wins. Types are compared by their ending, since the transitional and strict
// forms of the format differ in what comes before it.
QString PackageReader::mainPartName() const
{
    QString mainPart = QStringLiteral("xl/workbook.xml");
    const QString packageRels = QStringLiteral("_rels/.rels");
    if (m_zip.contains(packageRels))
        for (const Relationship& r : readRelations(part(packageRels)))
            if (r.type.endsWith(u"/officeDocument"))
                mainPart = resolveTarget(QString(), r.target);
    return mainPart;
}

// Worksheet relationships go neither into the kept ones nor into regenerated here: readSheets
// looks them up by id, and the writer makes new ones.
std::pair<QString, QString> PackageReader::sortWorkbookRelations(
    const QString& mainPart, const std::vector<Relationship>& relations, QSet<QString>& regenerated)
{
    QString stylesPart;
    QString stringsPart;
    for (const Relationship& r : relations) {
        const QString target = resolveTarget(mainPart, r.target);
        if (r.type.endsWith(u"/styles")) {
            stylesPart = target;
            regenerated << target;
        } else if (r.type.endsWith(u"/sharedStrings")) {
            stringsPart = target;
            regenerated << target;
        } else if (r.type.endsWith(u"/calcChain")) {
            // Cell changes make the calculation chain stale; the spreadsheet
            // builds it again on load.
            regenerated << target;
        } else if (r.type.endsWith(u"/vbaProject")) {
            // A macro template's macros cannot go into an .xlsx: the
            // spreadsheet would refuse the whole file.
            regenerated << target << relationsPathOf(target);
        } else if (!r.type.endsWith(u"/worksheet")) {
            // Kept with its id, because raw workbook XML such as externalReferences refers to it;
            // the writer numbers its own ids above these.
            m_workbook.keptWorkbookRelations.push_back(r);
        }
    }
    return {stylesPart, stringsPart};
}

std::vector<CellStyle> PackageReader::readCellStyles(const QString& stylesPart)
{
    std::vector<CellStyle> styles;
    if (!stylesPart.isEmpty() && m_zip.contains(stylesPart)) {
        bool ok = false;
        styles = readStyles(part(stylesPart), m_workbook, ok);
        if (!ok)
            fail();
    }
    // After this the list is never empty, and its first entry equals the workbook's default style
    // on both paths.
    if (!styles.empty())
        m_workbook.defaultStyle = styles.front();
    else
        styles.push_back(m_workbook.defaultStyle);
    return styles;
}

QStringList PackageReader::readStrings(const QString& stringsPart) const
{
    QStringList strings;
    if (!stringsPart.isEmpty() && m_zip.contains(stringsPart)) {
        bool ok = false;
        strings = readSharedStrings(part(stringsPart), ok);
        if (!ok)
            fail();
    }
    return strings;
}

void PackageReader::readSheets(const std::vector<SheetEntry>& entries,
                               const std::vector<Relationship>& relations, const QString& mainPart,
                               const std::vector<CellStyle>& styles, const QStringList& strings,
                               QSet<QString>& regenerated)
{
    for (const SheetEntry& entry : entries) {
        const auto rel =
            std::find_if(relations.begin(), relations.end(),
                         [&](const Relationship& r) { return r.id == entry.relationId; });
        if (rel == relations.end())
            fail();
        if (!rel->type.endsWith(u"/worksheet")) // a chart sheet or a dialog sheet
            continue;
        const QString sheetPart = resolveTarget(mainPart, rel->target);
        auto sheet = std::make_unique<Worksheet>(entry.name);
        Worksheet::Data& d = sheetData(*sheet);
        d.styles.assign(styles);
        // The writer puts the sheet back at this path, so the sheet's own relationships part,
        // which is kept, still belongs to it.
        d.partName = sheetPart;
        d.state = entry.state;
        if (!readSheet(part(sheetPart), strings, d))
            fail();
        regenerated << sheetPart;
        m_workbook.adoptSheet(std::move(sheet));
    }
    // Reached when the list held nothing but chart or dialog sheets. It also ensures that the
    // clamp in read() has an upper bound of at least 0.
    if (m_workbook.sheets.empty())
        fail();
}

// The order matters: the content types come first because keepParts asks for them, and styles and
// strings precede the sheets, which are read with them. keepParts comes after the steps that add
// to regenerated, and after mainPart is set, from which it takes the folder of the styles and
// strings.
void PackageReader::read()
{
    readContentTypes();
    const QString mainPart = mainPartName();
    const std::vector<SheetEntry> entries = readWorkbookPart(part(mainPart));
    const QString mainRels = relationsPathOf(mainPart);
    const std::vector<Relationship> relations =
        m_zip.contains(mainRels) ? readRelations(part(mainRels)) : std::vector<Relationship>{};

    // Parts the writer makes anew; everything else is kept.
    QSet<QString> regenerated = {QStringLiteral("[Content_Types].xml"), mainPart, mainRels};
    const auto [stylesPart, stringsPart] = sortWorkbookRelations(mainPart, relations, regenerated);
    const std::vector<CellStyle> styles = readCellStyles(stylesPart);
    const QStringList strings = readStrings(stringsPart);
    readSheets(entries, relations, mainPart, styles, strings, regenerated);

    m_workbook.mainPart = mainPart;
    static const QRegularExpression activeTab(QStringLiteral("activeTab=\"(\\d+)\""));
    // Without the attribute the active index stays as it was. The clamp covers an index past the
    // end, as can happen when chart sheets were left out: 5 with 3 sheets gives 2.
    const auto match = activeTab.match(m_workbook.workbookXmlBeforeSheets);
    if (match.hasMatch())
        m_workbook.active = std::clamp(match.captured(1).toInt(), 0,
                                       static_cast<int>(m_workbook.sheets.size()) - 1);

    keepParts(regenerated);
    // Only now, because keepParts still looks up types in the overrides. The writer enters its own
    // types for the parts it makes.
    for (const QString& name : std::as_const(regenerated))
        m_workbook.overrides.erase(name);
}

// An override for the very name wins over the default for its extension, which is compared without
// case: xl/media/image1.PNG takes the type given for png. The result is empty when neither
// applies.
QString PackageReader::contentTypeOf(const QString& name) const
{
    const auto override = m_workbook.overrides.find(name);
    if (override != m_workbook.overrides.end())
        return override->second;
    const QString extension = name.mid(name.lastIndexOf(u'.') + 1);
    for (const auto& [e, type] : m_workbook.defaults)
        if (e.compare(extension, Qt::CaseInsensitive) == 0)
            return type;
    return {};
}

// A part of a role that the writer makes anew (a workbook, a sheet, the
// styles, the shared strings) is never kept, even when no relationship names
// it: beside the new part it would leave the file with two of one kind, or
// two entries of one name.
void PackageReader::keepParts(const QSet<QString>& regenerated)
{
    const QString folder = m_workbook.mainPart.left(m_workbook.mainPart.lastIndexOf(u'/') + 1);
    QSet<QString> dropped = regenerated;
    // The writer uses these two names whatever the source called its parts, so a part kept there
    // would clash with the new one.
    dropped << folder + QStringLiteral("styles.xml")
            << folder + QStringLiteral("sharedStrings.xml");
    for (const QString& name : m_zip.names()) {
        const QString type = contentTypeOf(name);
        const bool regeneratedRole =
            type.endsWith(u".main+xml") || type.endsWith(u".styles+xml") ||
            type.endsWith(u".sharedStrings+xml") || type.endsWith(u".worksheet+xml") ||
            type.endsWith(u".calcChain+xml") || type.contains(u"vbaProject");
        // A regenerated sheet keeps its own relationships (drawings, print
        // settings); a stale part's go with it.
        if (regeneratedRole && !regenerated.contains(name))
            dropped << name << relationsPathOf(name);
    }
    // Part names that differ in case only name one part.
    QSet<QString> droppedFolded;
    for (const QString& name : std::as_const(dropped))
        droppedFolded << name.toLower();
    const QString packageRels = QStringLiteral("_rels/.rels");
    for (const QString& name : m_zip.names()) {
        const QString folded = name.toLower();
        // The package relationships are written anew unless kept under their
        // very name.
        if (name.endsWith(u'/') || droppedFolded.contains(folded) ||
            (folded == packageRels && name != packageRels))
            continue;
        const QByteArray content = m_zip.read(name);
        const QString type = contentTypeOf(name);
        // Either the extension or the type marks a part as XML. Images match neither and are kept
        // without the check.
        const bool xml = name.endsWith(u".xml", Qt::CaseInsensitive) ||
                         name.endsWith(u".rels", Qt::CaseInsensitive) || type.endsWith(u"+xml") ||
                         type.endsWith(u"/xml");
        if (xml)
            checkWellFormed(name, content);
        m_workbook.keptParts[name] = content;
    }
}

} // namespace

void readWorkbookPackage(const QString& path, const QString& shownName, Workbook::Data& workbook)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw WorkbookError(QStringLiteral("Die Datei „%1“ gibt es nicht.")
                                .arg(QDir::toNativeSeparators(shownName)));
    if (!info.isFile() || !info.isReadable())
        throw WorkbookError(QStringLiteral("Die Datei „%1“ ist keine lesbare Arbeitsmappe.")
                                .arg(QDir::toNativeSeparators(shownName)));
    PackageReader reader(path, shownName, workbook);
    reader.read();
}

} // namespace kl
