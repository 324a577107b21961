/*
 * Turns the cell formats met while writing sheets into the styles part of a workbook. Callers
 * trade each CellStyle for an xf index; stylesXml() later walks the collected formats in that same
 * order, so an index handed out earlier is the position of its xf in cellXfs. For each format it
 * looks up or adds a number format, font, fill and border, and the xf refers to these by their
 * position in the lists. Formats must therefore be registered before stylesXml() runs, since one
 * added afterwards has no xf in the text already made.
 */
#include "outside/workbook/StylesWriter.h"

#include "outside/workbook/StylesReader.h"
#include "outside/workbook/XmlOut.h"

#include <QHash>

namespace kl {

// The default format is registered first and so takes xf 0. Its font and border also become entry
// 0 of their lists, which the apply flags in stylesXml() rely on.
StyleRegistry::StyleRegistry(const CellStyle& defaultStyle)
{
    xfIndex(defaultStyle);
}

int StyleRegistry::xfIndex(const CellStyle& style)
{
    // The hash only narrows the search. Different formats may share one, so sameAs() decides, and
    // the multimap keeps the colliding entries side by side.
    const size_t hash = style.hash();
    const auto [first, last] = m_index.equal_range(hash);
    for (auto it = first; it != last; ++it)
        if (m_xfs[static_cast<size_t>(it->second)].sameAs(style))
            return it->second;
    // Formats are only appended, so an index already given out stays valid.
    m_xfs.push_back(style);
    const int index = static_cast<int>(m_xfs.size() - 1);
    m_index.emplace(hash, index);
    return index;
}

namespace {

std::string attr(const char* name, const QString& value)
{
    return std::string(" ") + name + "=\"" + escapedUtf8(value) + "\"";
}

// Up to 15 significant digits without trailing zeros: 11.0 becomes 11 and 10.5 stays 10.5.
std::string number(double value)
{
    return QString::number(value, 'g', 15).toStdString();
}

// The result is both the output and the key by which indexIn() recognises an equal font, so equal
// fonts must give identical text. The name is escaped, while extraXml goes in as it is and must
// already be well-formed XML.
std::string fontXml(const FontStyle& font)
{
    std::string xml = "<font>";
    if (font.bold)
        xml += "<b/>";
    xml += "<sz val=\"" + number(font.size) + "\"/>";
    xml += "<name" + attr("val", font.name) + "/>";
    xml += font.extraXml.toStdString();
    xml += "</font>";
    return xml;
}

// Uses the palette: ColorIndex n is the indexed colour n + 7.
std::string colorXml(const BorderSide& side)
{
    // Colour XML held by the side wins over its palette index. Without it, index 1 gives indexed 8
    // and index 56 gives 63.
    if (!side.colorXml.isEmpty())
        return side.colorXml.toStdString();
    if (side.colorIndex >= 1 && side.colorIndex <= 56)
        return "<color indexed=\"" + std::to_string(side.colorIndex + 7) + "\"/>";
    // 0 and xlColorIndexAutomatic both draw in the automatic colour.
    return "<color auto=\"1\"/>";
}

std::string borderXml(const CellStyle& s)
{
    QString diagonalAttrs;
    QString diagonal;
    // diagonalXml packs two parts around a U+001F separator: first the attributes of the border
    // element itself, then the complete diagonal element.
    if (!s.diagonalXml.isEmpty()) {
        const qsizetype sep = s.diagonalXml.indexOf(u'\x1f');
        diagonalAttrs = s.diagonalXml.left(sep);
        diagonal = s.diagonalXml.mid(sep + 1);
    }
    std::string xml = "<border" + diagonalAttrs.toStdString() + ">";
    // The format prescribes this order of the child elements: left, right, top, bottom, diagonal.
    xml += borderSideXml("left", s.left);
    xml += borderSideXml("right", s.right);
    xml += borderSideXml("top", s.top);
    xml += borderSideXml("bottom", s.bottom);
    xml += diagonal.isEmpty() ? std::string("<diagonal/>") : diagonal.toStdString();
    xml += "</border>";
    return xml;
}

// Returns the position of an equal entry, or appends the key and returns its new position. The
// hash and the list must grow together: with two entries in the list, a new key gets 2 in both.
template <typename Key> int indexIn(QHash<Key, int>& index, std::vector<Key>& list, const Key& key)
{
    const auto it = index.constFind(key);
    if (it != index.constEnd())
        return it.value();
    list.push_back(key);
    const int i = static_cast<int>(list.size() - 1);
    index.insert(key, i);
    return i;
}

} // namespace

std::string borderSideXml(const char* element, const BorderSide& side)
{
    // A side without a line still gets its empty element, with neither style nor colour.
    if (side.isNone())
        return std::string("<") + element + "/>";
    return std::string("<") + element + attr("style", side.style) + ">" + colorXml(side) + "</" +
           element + ">";
}

std::string StyleRegistry::stylesXml(const Workbook::Data& workbook) const
{
    // Number format codes are looked up among the built-in ids 0 to 49 first. Where two ids share
    // a code, the lower one is kept, because later duplicates are not inserted.
    QHash<QString, int> formatIds;
    std::vector<std::pair<int, QString>> customFormats;
    QHash<QString, int> builtin;
    for (int id = 0; id < 50; ++id) {
        const QString code = builtinNumberFormat(id);
        if (!code.isEmpty() && !builtin.contains(code))
            builtin.insert(code, id);
    }
    QHash<std::string, int> fontIndex, fillIndex, borderIndex;
    std::vector<std::string> fonts, fills, borders;
    // The format reserves fills 0 and 1 for these two patterns, so they are placed before the
    // fills of the cells. The first other fill gets id 2, and a style without fill XML uses 0.
    fills.push_back("<fill><patternFill patternType=\"none\"/></fill>");
    fills.push_back("<fill><patternFill patternType=\"gray125\"/></fill>");
    fillIndex.insert(fills[0], 0);
    fillIndex.insert(fills[1], 1);

    std::string xfs;
    for (const CellStyle& s : m_xfs) {
        // A code that is not built in gets its own id, starting at 164, as lower ids are reserved
        // for built-in formats. The first two distinct custom codes get 164 and 165, and a
        // repeated code finds its id in formatIds.
        int numFmtId = builtin.value(s.numberFormat, -1);
        if (numFmtId < 0) {
            numFmtId = formatIds.value(s.numberFormat, -1);
            if (numFmtId < 0) {
                numFmtId = 164 + static_cast<int>(customFormats.size());
                formatIds.insert(s.numberFormat, numFmtId);
                customFormats.emplace_back(numFmtId, s.numberFormat);
            }
        }
        const int fontId = indexIn(fontIndex, fonts, fontXml(s.font));
        const int fillId =
            s.fillXml.isEmpty() ? 0 : indexIn(fillIndex, fills, s.fillXml.toStdString());
        const int borderId = indexIn(borderIndex, borders, borderXml(s));
        xfs += "<xf numFmtId=\"" + std::to_string(numFmtId) + "\" fontId=\"" +
               std::to_string(fontId) + "\" fillId=\"" + std::to_string(fillId) + "\" borderId=\"" +
               std::to_string(borderId) + "\" xfId=\"0\"";
        // Each flag tells the reader to use the xf's own part. Id 0 needs none, being what the
        // single cellStyleXfs entry refers to as well.
        if (numFmtId != 0)
            xfs += " applyNumberFormat=\"1\"";
        if (fontId != 0)
            xfs += " applyFont=\"1\"";
        if (fillId != 0)
            xfs += " applyFill=\"1\"";
        if (borderId != 0)
            xfs += " applyBorder=\"1\"";
        // Wrapping is kept apart from the other alignment attributes, so either of them calls for
        // an alignment element.
        const bool aligned = s.wrap || !s.alignmentAttrs.isEmpty();
        if (aligned)
            xfs += " applyAlignment=\"1\"";
        // Without child elements the xf closes itself. Otherwise alignment comes before
        // protection, as the format's order demands.
        if (!aligned && s.protectionXml.isEmpty()) {
            xfs += "/>";
            continue;
        }
        xfs += ">";
        if (aligned)
            xfs += "<alignment" + s.alignmentAttrs.toStdString() +
                   (s.wrap ? " wrapText=\"1\"" : "") + "/>";
        xfs += s.protectionXml.toStdString();
        xfs += "</xf>";
    }

    // The xf texts are finished before the document starts, because the lists they point into must
    // stand ahead of cellXfs and are complete only after the loop.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet";
    // The workbook's own namespace text replaces the default declaration entirely. It follows the
    // element name directly, so it has to begin with a space and declare the main namespace
    // itself.
    xml += workbook.stylesNamespaces.isEmpty()
               ? std::string(" xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"")
               : workbook.stylesNamespaces.toStdString();
    xml += ">";
    // The numFmts element is left out when there are no custom codes.
    if (!customFormats.empty()) {
        xml += "<numFmts count=\"" + std::to_string(customFormats.size()) + "\">";
        for (const auto& [id, code] : customFormats)
            xml +=
                "<numFmt numFmtId=\"" + std::to_string(id) + "\"" + attr("formatCode", code) + "/>";
        xml += "</numFmts>";
    }
    auto list = [&](const char* name, const std::vector<std::string>& items) {
        xml += std::string("<") + name + " count=\"" + std::to_string(items.size()) + "\">";
        for (const std::string& item : items)
            xml += item;
        xml += std::string("</") + name + ">";
    };
    list("fonts", fonts);
    list("fills", fills);
    list("borders", borders);
    // Every xf above names this one entry through xfId 0, and so does the Normal cell style below.
    xml += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>";
    xml += "<cellXfs count=\"" + std::to_string(m_xfs.size()) + "\">" + xfs + "</cellXfs>";
    xml += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
           "builtinId=\"0\"/></cellStyles>";
    // The workbook's differential formats, table styles and colours are inserted unescaped. The
    // first two have an empty or default element as replacement, while absent colours add nothing.
    xml += workbook.stylesDxfs.isEmpty() ? std::string("<dxfs count=\"0\"/>")
                                         : workbook.stylesDxfs.toStdString();
    xml += workbook.stylesTableStyles.isEmpty()
               ? std::string("<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium9\" "
                             "defaultPivotStyle=\"PivotStyleLight16\"/>")
               : workbook.stylesTableStyles.toStdString();
    xml += workbook.stylesColors.toStdString();
    xml += "</styleSheet>";
    return xml;
}

} // namespace kl
