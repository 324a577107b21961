/*
 * Translates border sides between style names and line constants, and numbers cell styles so that
 * equal ones can share an index. CellStyle::key flattens a style into one string, by which
 * StyleTable finds its position in the list. Both the constructor and assign leave at least one
 * style in the table, so index 0 exists.
 */
#include "outside/workbook/CellStyle.h"

namespace kl {

BorderLine BorderSide::line() const
{
    if (style.isEmpty())
        return {};
    BorderLine line;
    line.lineStyle = xl::xlContinuous;
    // Weights are coarser than style names: "mediumDashed" reads as medium, "dashed" and "double"
    // as thin.
    if (style == u"thick")
        line.weight = xl::xlThick;
    else if (style == u"hair")
        line.weight = xl::xlHairline;
    else
        line.weight = style.startsWith(u"medium") ? xl::xlMedium : xl::xlThin;
    line.colorIndex = colorIndex;
    return line;
}

void BorderSide::setLine(const BorderLine& line)
{
    if (line.lineStyle == xl::xlNone) {
        *this = {};
        return;
    }
    QString wanted = QStringLiteral("thin");
    if (line.weight == xl::xlMedium)
        wanted = QStringLiteral("medium");
    else if (line.weight == xl::xlThick)
        wanted = QStringLiteral("thick");
    else if (line.weight == xl::xlHairline)
        wanted = QStringLiteral("hair");
    // A template's dashed or double line stays as it is while its weight class
    // is unchanged.
    if (style.isEmpty() || this->line().weight != line.weight)
        style = wanted;
    // The kept colour markup belongs to the old index, so it goes only when the index changes.
    if (colorIndex != line.colorIndex) {
        colorIndex = line.colorIndex;
        colorXml.clear();
    }
}

BorderSide& CellStyle::side(int edgeIndex)
{
    // The cast is sound because this object is not const here; it keeps the choice of edge in one
    // place.
    return const_cast<BorderSide&>(std::as_const(*this).side(edgeIndex));
}

const BorderSide& CellStyle::side(int edgeIndex) const
{
    switch (edgeIndex) {
    case xl::xlEdgeLeft:
        return left;
    case xl::xlEdgeTop:
        return top;
    case xl::xlEdgeBottom:
        return bottom;
    // Any index other than the three above gives the right side.
    default:
        return right;
    }
}

namespace {

QString sideKey(const BorderSide& s)
{
    return s.style + u',' + QString::number(s.colorIndex) + u',' + s.colorXml;
}

} // namespace

// intern takes two styles with the same key for one, so a new field that affects the look must be
// added here too.
QString CellStyle::key() const
{
    // Without the separator, font "Arial1" in size 0 and "Arial" in size 10 would both read
    // "Arial10".
    const QChar sep(0x1f);
    return numberFormat + sep + font.name + sep + QString::number(font.size) + sep +
           (font.bold ? u'b' : u'-') + sep + font.extraXml + sep + fillXml + sep + sideKey(left) +
           sep + sideKey(right) + sep + sideKey(top) + sep + sideKey(bottom) + sep + diagonalXml +
           sep + alignmentAttrs + sep + (wrap ? u'w' : u'-') + sep + protectionXml;
}

StyleTable::StyleTable(const CellStyle& defaultStyle)
{
    assign({defaultStyle});
}

uint32_t StyleTable::intern(const CellStyle& style)
{
    const QString key = style.key();
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
        return it.value();
    m_styles.push_back(style);
    const auto index = static_cast<uint32_t>(m_styles.size() - 1);
    m_index.insert(key, index);
    return index;
}

void StyleTable::assign(const std::vector<CellStyle>& styles)
{
    m_styles = styles.empty() ? std::vector<CellStyle>{CellStyle{}} : styles;
    m_index.clear();
    // Duplicates in a template keep their own index; the first one is found.
    for (uint32_t i = 0; i < m_styles.size(); ++i) {
        const QString key = m_styles[i].key();
        if (!m_index.contains(key))
            m_index.insert(key, i);
    }
}

} // namespace kl
