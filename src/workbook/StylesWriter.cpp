/*
 * Builds the styles part from the distinct cell formats of the workbook. StyleRegistry numbers
 * whole CellStyle values, and stylesXml() passes them through a fresh StyleParts, which breaks
 * each one into number format, font, fill and border and numbers those in turn. The part lists
 * fill as a side effect of making the xf elements, so these are made first although they stand
 * later in the output. The registry must know every format before stylesXml() runs, because the
 * sheets refer to the indices that xfIndex() returned.
 */
#include "workbook/StylesWriter.h"

#include "workbook/StylesReader.h"
#include "workbook/XmlOut.h"

#include <QHash>

namespace kl {

// Interning the default first gives it index 0, the format of a cell without an s attribute. Its
// font and border thereby become entry 0 of their lists too, which the cellStyleXfs entry relies
// on.
StyleRegistry::StyleRegistry(const CellStyle& defaultStyle)
{
    xfIndex(defaultStyle);
}

int StyleRegistry::xfIndex(const CellStyle& style)
{
    return m_xfs.intern(style);
}

namespace {

std::string number(double value)
{
    // QString::number() ignores the locale, so 10.5 is written with a point on a German system
    // too. Fifteen digits hide binary rounding: 0.1 + 0.2 comes out as 0.3.
    return QString::number(value, 'g', 15).toStdString();
}

// The result is also the key under which the font is interned, so two fonts share an entry exactly
// when their XML is the same.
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
    if (!side.colorXml.isEmpty())
        return side.colorXml.toStdString();
    // The range gives indexed 8 to 63, the span that readSide() turns back into a ColorIndex; 3,
    // for example, is written as 10.
    if (side.colorIndex >= 1 && side.colorIndex <= 56)
        return "<color indexed=\"" + std::to_string(side.colorIndex + 7) + "\"/>";
    // 0 and xlColorIndexAutomatic both draw in the automatic colour.
    return "<color auto=\"1\"/>";
}

std::string borderXml(const CellStyle& s)
{
    QString diagonalAttrs;
    QString diagonal;
    if (!s.diagonalXml.isEmpty()) {
        // Undoes the joining in readBorder(): the part before the separator goes into the <border>
        // tag, the part after it becomes the last child.
        const qsizetype sep = s.diagonalXml.indexOf(u'\x1f');
        diagonalAttrs = s.diagonalXml.left(sep);
        diagonal = s.diagonalXml.mid(sep + 1);
    }
    std::string xml = "<border" + diagonalAttrs.toStdString() + ">";
    // The schema fixes the order of these children, with the diagonal after the four sides.
    xml += borderSideXml("left", s.left);
    xml += borderSideXml("right", s.right);
    xml += borderSideXml("top", s.top);
    xml += borderSideXml("bottom", s.bottom);
    xml += diagonal.isEmpty() ? std::string("<diagonal/>") : diagonal.toStdString();
    xml += "</border>";
    return xml;
}

} // namespace

std::string borderSideXml(const char* element, const BorderSide& side)
{
    // A side without a line is written as an empty element, and a colour it may hold is dropped.
    if (side.isNone())
        return std::string("<") + element + "/>";
    return std::string("<") + element + attr("style", side.style) + ">" + colorXml(side) + "</" +
           element + ">";
}

namespace {

// What the cell formats refer to by index: number formats, fonts, fills and
// borders, each distinct one once, in the order the formats first use them.
class StyleParts {
public:
    StyleParts()
    {
        // Turns the id table around for lookups by code. The highest id in it is 49, and the lower
        // id would be kept if two had the same code.
        for (int id = 0; id < 50; ++id) {
            const QString code = builtinNumberFormat(id);
            if (!code.isEmpty() && !m_builtin.contains(code))
                m_builtin.insert(code, id);
        }
        // The format reserves fills 0 and 1 for these two. Interned first, they push the
        // workbook's own fills to 2 and up, and xfXml() can use 0 for no fill.
        m_fills.intern("<fill><patternFill patternType=\"none\"/></fill>");
        m_fills.intern("<fill><patternFill patternType=\"gray125\"/></fill>");
    }

    // The format's <xf> of cellXfs.
    std::string xfXml(const CellStyle& s);
    // This and the next method list only what earlier xfXml() calls have collected, so they come
    // after the last of those.
    std::string numberFormatsXml() const;
    std::string fontsFillsBordersXml() const;

private:
    int numberFormatId(const QString& code);

    QHash<QString, int> m_builtin;
    QHash<QString, int> m_formatIds;
    std::vector<std::pair<int, QString>> m_customFormats;
    Interner<std::string, int> m_fonts, m_fills, m_borders;
};

int StyleParts::numberFormatId(const QString& code)
{
    int id = m_builtin.value(code, -1);
    if (id >= 0)
        return id;
    id = m_formatIds.value(code, -1);
    if (id < 0) {
        // Custom ids count up from 164, clear of the built-in ones: the first new code gets 164,
        // the second 165. The id a code had in the template is not kept.
        id = 164 + static_cast<int>(m_customFormats.size());
        m_formatIds.insert(code, id);
        m_customFormats.emplace_back(id, code);
    }
    return id;
}

std::string StyleParts::xfXml(const CellStyle& s)
{
    const int numFmtId = numberFormatId(s.numberFormat);
    const int fontId = m_fonts.intern(fontXml(s.font));
    const int fillId = s.fillXml.isEmpty() ? 0 : m_fills.intern(s.fillXml.toStdString());
    const int borderId = m_borders.intern(borderXml(s));
    std::string xf = "<xf numFmtId=\"" + std::to_string(numFmtId) + "\" fontId=\"" +
                     std::to_string(fontId) + "\" fillId=\"" + std::to_string(fillId) +
                     "\" borderId=\"" + std::to_string(borderId) + "\" xfId=\"0\"";
    // An apply flag is set only where the index differs from the 0 that the single cellStyleXfs
    // entry uses throughout.
    if (numFmtId != 0)
        xf += " applyNumberFormat=\"1\"";
    if (fontId != 0)
        xf += " applyFont=\"1\"";
    if (fillId != 0)
        xf += " applyFill=\"1\"";
    if (borderId != 0)
        xf += " applyBorder=\"1\"";
    const bool aligned = s.wrap || !s.alignmentAttrs.isEmpty();
    if (aligned)
        xf += " applyAlignment=\"1\"";
    // Without alignment or protection the element has no children and closes itself.
    if (!aligned && s.protectionXml.isEmpty())
        return xf + "/>";
    xf += ">";
    if (aligned)
        xf += "<alignment" + s.alignmentAttrs.toStdString() + (s.wrap ? " wrapText=\"1\"" : "") +
              "/>";
    xf += s.protectionXml.toStdString();
    xf += "</xf>";
    return xf;
}

std::string StyleParts::numberFormatsXml() const
{
    if (m_customFormats.empty())
        return {};
    std::string xml = "<numFmts count=\"" + std::to_string(m_customFormats.size()) + "\">";
    for (const auto& [id, code] : m_customFormats)
        xml += "<numFmt numFmtId=\"" + std::to_string(id) + "\"" + attr("formatCode", code) + "/>";
    xml += "</numFmts>";
    return xml;
}

std::string StyleParts::fontsFillsBordersXml() const
{
    std::string xml;
    // Writes the items in index order, so that an item's position is the id the xf elements use.
    const auto list = [&xml](const char* name, const Interner<std::string, int>& interned) {
        const std::vector<std::string>& items = interned.values();
        xml += std::string("<") + name + " count=\"" + std::to_string(items.size()) + "\">";
        for (const std::string& item : items)
            xml += item;
        xml += std::string("</") + name + ">";
    };
    list("fonts", m_fonts);
    list("fills", m_fills);
    list("borders", m_borders);
    return xml;
}

} // namespace

std::string StyleRegistry::stylesXml(const Workbook::Data& workbook) const
{
    StyleParts parts;
    std::string xfs;
    // The order of m_xfs is kept, so the position of each xf is the index xfIndex() gave out.
    for (const CellStyle& s : m_xfs.values())
        xfs += parts.xfXml(s);

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet";
    // The kept raw pieces may use prefixes declared on the template's root element, so its
    // attributes go before the plain default namespace.
    xml += workbook.stylesNamespaces.isEmpty()
               ? std::string(" xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"")
               : workbook.stylesNamespaces.toStdString();
    xml += ">";
    xml += parts.numberFormatsXml();
    xml += parts.fontsFillsBordersXml();
    // The xf elements above all carry xfId="0" and so refer to this one entry.
    xml += "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
           "borderId=\"0\"/></cellStyleXfs>";
    xml += "<cellXfs count=\"" + std::to_string(m_xfs.size()) + "\">" + xfs + "</cellXfs>";
    xml += "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
           "builtinId=\"0\"/></cellStyles>";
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
