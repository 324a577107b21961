#include "workbook/CellStyle.h"

#include <QHashFunctions>
#include <algorithm>
#include <bit>
#include <cmath>

namespace kl {

BorderLine BorderSide::line() const
{
    if (style.isEmpty())
        return {};
    BorderLine line;
    line.lineStyle = xl::xlContinuous;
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
    if (colorIndex != line.colorIndex) {
        colorIndex = line.colorIndex;
        colorXml.clear();
    }
}

BorderSide& CellStyle::side(int edgeIndex)
{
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
    default:
        return right;
    }
}

namespace {

// Sizes as the file's de-duplication always compared them: printed with six
// digits. Whole sizes print as themselves, the usual case.
uint64_t comparableSize(double size)
{
    const double shown = size > 0 && size < 1e6 && size == std::trunc(size)
                             ? size
                             : QString::number(size).toDouble();
    return std::bit_cast<uint64_t>(shown);
}

bool sameSide(const BorderSide& a, const BorderSide& b)
{
    return a.style == b.style && a.colorIndex == b.colorIndex && a.colorXml == b.colorXml;
}

} // namespace

bool CellStyle::sameAs(const CellStyle& o) const
{
    return numberFormat == o.numberFormat && font.name == o.font.name &&
           comparableSize(font.size) == comparableSize(o.font.size) && font.bold == o.font.bold &&
           font.extraXml == o.font.extraXml && fillXml == o.fillXml && sameSide(left, o.left) &&
           sameSide(right, o.right) && sameSide(top, o.top) && sameSide(bottom, o.bottom) &&
           diagonalXml == o.diagonalXml && alignmentAttrs == o.alignmentAttrs && wrap == o.wrap &&
           protectionXml == o.protectionXml;
}

size_t CellStyle::hash() const
{
    const auto side = [](const BorderSide& s) { return qHashMulti(0, s.style, s.colorIndex); };
    return qHashMulti(0, numberFormat, font.name, comparableSize(font.size), font.bold,
                      font.extraXml, fillXml, side(left), side(right), side(top), side(bottom),
                      diagonalXml, alignmentAttrs, wrap, protectionXml);
}

StyleTable::StyleTable(const CellStyle& defaultStyle)
{
    assign({defaultStyle});
}

uint32_t StyleTable::intern(const CellStyle& style)
{
    const auto [index, added] = m_styles.insert(style);
    if (added)
        addLines(style);
    return index;
}

void StyleTable::addLines(const CellStyle& style)
{
    m_lines.push_back(
        {style.left.line(), style.top.line(), style.bottom.line(), style.right.line()});
}

size_t StyleTable::LineChangeHash::operator()(const LineChange& c) const
{
    return qHashMulti(0, c.style, c.edge, c.line.lineStyle, c.line.weight, c.line.colorIndex);
}

uint32_t StyleTable::withLine(uint32_t index, int edgeIndex, const BorderLine& line)
{
    const LineChange change{index, edgeIndex, line};
    const auto known = m_lineChanges.find(change);
    if (known != m_lineChanges.end())
        return known->second;
    BorderSide side = m_styles[index].side(edgeIndex);
    side.setLine(line);
    const uint32_t result =
        side == m_styles[index].side(edgeIndex) ? index : withSide(index, edgeIndex, side);
    m_lineChanges.emplace(change, result);
    return result;
}

size_t StyleTable::SideChangeHash::operator()(const SideChange& c) const
{
    return qHashMulti(0, c.style, c.edge, c.side.style, c.side.colorIndex, c.side.colorXml);
}

uint32_t StyleTable::withSide(uint32_t index, int edgeIndex, const BorderSide& side)
{
    SideChange change{index, edgeIndex, side};
    const auto known = m_sideChanges.find(change);
    if (known != m_sideChanges.end())
        return known->second;
    CellStyle style = m_styles[index];
    style.side(edgeIndex) = side;
    const uint32_t result = intern(style);
    m_sideChanges.emplace(std::move(change), result);
    return result;
}

void StyleTable::assign(const std::vector<CellStyle>& styles)
{
    // Duplicates in a template keep their own index; the first one is found.
    m_styles.assign(styles.empty() ? std::vector<CellStyle>{CellStyle{}} : styles);
    m_sideChanges.clear();
    m_lineChanges.clear();
    m_lines.clear();
    for (const CellStyle& style : m_styles.values())
        addLines(style);
}

} // namespace kl
