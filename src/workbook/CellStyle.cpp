/*
 * Changes cell styles and keeps them in a table where cells refer to them by index. A stored style
 * is not altered in place: a change copies it, edits the copy and interns that, so other cells
 * with the old index keep their look. Border calls go through boundaryAfter, which asks its recent
 * answers, then its map, then resolve, which in turn uses withLine and withSide. The remembered
 * results hold style indexes and are therefore valid only until assign replaces the table. m_lines
 * runs parallel to the styles and must grow with them.
 */
#include "workbook/CellStyle.h"

#include <QHashFunctions>
#include <QRegularExpression>
#include <algorithm>
#include <bit>
#include <cmath>

namespace kl {

// Reduces the file's style name to what the model knows. Names without a constant lose their kind
// here: "dashed" reads as continuous and thin, "mediumDashed" as continuous and medium.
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

// Compares by weight class, not by name: a "dashed" side given a thin line stays "dashed", given a
// medium one it becomes "medium".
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
    // The template's colour element is dropped only when the index really changes, so a new weight
    // alone keeps it.
    if (colorIndex != line.colorIndex) {
        colorIndex = line.colorIndex;
        colorXml.clear();
    }
}

BorderSide& CellStyle::side(int edgeIndex)
{
    // Casting const away is allowed because this overload is called on a style that is not const
    // itself.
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
    // Both ways agree on whole sizes: 11.0000001 prints as "11" and so compares equal to 11.
    const double shown = size > 0 && size < 1e6 && size == std::trunc(size)
                             ? size
                             : QString::number(size).toDouble();
    // The bits serve both the comparison and the hash, so the two cannot disagree about a size.
    return std::bit_cast<uint64_t>(shown);
}

// A colour or a weight given to a side without a line draws a continuous
// line (thin unless the weight says otherwise), as setting them in the
// spreadsheet does.
void drawIfNone(BorderLine& line)
{
    if (line.lineStyle == xl::xlNone)
        line = {xl::xlContinuous, xl::xlThin, xl::xlColorIndexAutomatic};
}

bool sameSide(const BorderSide& a, const BorderSide& b)
{
    return a.style == b.style && a.colorIndex == b.colorIndex && a.colorXml == b.colorXml;
}

} // namespace

int oppositeEdge(int edge)
{
    switch (edge) {
    case xl::xlEdgeLeft:
        return xl::xlEdgeRight;
    case xl::xlEdgeRight:
        return xl::xlEdgeLeft;
    case xl::xlEdgeTop:
        return xl::xlEdgeBottom;
    default:
        return xl::xlEdgeTop;
    }
}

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
    // colorXml is left out although sameAs compares it. Equal styles still hash alike; sides
    // differing only there merely collide.
    const auto side = [](const BorderSide& s) { return qHashMulti(0, s.style, s.colorIndex); };
    return qHashMulti(0, numberFormat, font.name, comparableSize(font.size), font.bold,
                      font.extraXml, fillXml, side(left), side(right), side(top), side(bottom),
                      diagonalXml, alignmentAttrs, wrap, protectionXml);
}

void StyleChange::applyTo(CellStyle& style) const
{
    switch (property) {
    case Property::NumberFormat:
        style.numberFormat = text;
        break;
    case Property::FontName: {
        style.font.name = text;
        // A theme font scheme would override the name in the spreadsheet.
        static const QRegularExpression scheme(QStringLiteral("<scheme[^>]*/>"));
        // Only the scheme element goes; the font's other children stay as the template wrote them.
        style.font.extraXml.remove(scheme);
        break;
    }
    case Property::FontSize:
        style.font.size = number;
        break;
    case Property::Bold:
        style.font.bold = number != 0;
        break;
    case Property::Wrap:
        style.wrap = number != 0;
        break;
    }
}

void BorderChange::applyTo(BorderLine& line) const
{
    switch (property) {
    case Property::LineStyle:
        if (value.lineStyle == xl::xlNone) {
            line = {};
            return;
        }
        // An existing line keeps its weight and colour; a missing one starts thin and automatic.
        // Whatever style was asked for, the line becomes continuous.
        drawIfNone(line);
        line.lineStyle = xl::xlContinuous;
        break;
    case Property::Weight:
        // A medium weight on a side without a line thus gives a continuous medium line in the
        // automatic colour.
        drawIfNone(line);
        line.weight = value.weight;
        break;
    case Property::ColorIndex:
        drawIfNone(line);
        line.colorIndex = value.colorIndex;
        break;
    case Property::Line:
        if (value.lineStyle == xl::xlNone)
            line = {};
        else
            line = {xl::xlContinuous, value.weight, value.colorIndex};
        break;
    }
}

StyleTable::StyleTable(const CellStyle& defaultStyle)
{
    // Goes through assign so that index 0 also gets its entry in m_lines.
    assign({defaultStyle});
}

uint32_t StyleTable::intern(const CellStyle& style)
{
    const auto [index, added] = m_styles.insert(style);
    // Lines are added only for a new style; otherwise m_lines would shift against the style
    // indexes.
    if (added)
        addLines(style);
    return index;
}

void StyleTable::addLines(const CellStyle& style)
{
    // The order follows the edge constants, as lineAt uses the distance from xlEdgeLeft as the
    // position.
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
    // A line that changes nothing returns the index itself. Interning would move a template's
    // duplicate style to the first equal one.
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
    // A copy, because the stored style is shared by the cells that carry this index.
    CellStyle style = m_styles[index];
    style.side(edgeIndex) = side;
    const uint32_t result = intern(style);
    m_sideChanges.emplace(std::move(change), result);
    return result;
}

size_t StyleTable::StyleChangeKeyHash::operator()(const StyleChangeKey& k) const
{
    return qHashMulti(0, k.style, static_cast<int>(k.change.property), k.change.text,
                      k.change.number);
}

uint32_t StyleTable::withChange(uint32_t index, const StyleChange& change)
{
    StyleChangeKey key{index, change};
    const auto known = m_styleChanges.find(key);
    if (known != m_styleChanges.end())
        return known->second;
    // There is no test for a change without effect: intern then finds the equal style that is
    // already stored.
    CellStyle style = m_styles[index];
    change.applyTo(style);
    const uint32_t result = intern(style);
    m_styleChanges.emplace(std::move(key), result);
    return result;
}

size_t StyleTable::BoundaryChangeHash::operator()(const BoundaryChange& c) const
{
    // Looked up for every cell of a border call: a few multiplications, not
    // a hash of each field in turn.
    const BorderLine& v = c.change.value;
    const auto mix = [](uint64_t h, uint64_t value) { return (h ^ value) * 0x9e3779b97f4a7c15ULL; };
    // The casts to 32 bits keep a negative constant from spreading its sign into the upper half,
    // where the other value sits.
    uint64_t h =
        mix(static_cast<uint64_t>(c.change.property),
            static_cast<uint32_t>(v.lineStyle) | uint64_t{static_cast<uint32_t>(v.weight)} << 32);
    // The edge and the two flags share one half: edge 7 with both cells present gives 28 + 2 + 1 =
    // 31.
    h = mix(h, static_cast<uint32_t>(v.colorIndex) |
                   uint64_t{static_cast<uint32_t>(c.edge) << 2 | uint32_t{c.hasOwn} << 1 |
                            uint32_t{c.hasOther}}
                       << 32);
    h = mix(h, c.ownStyle | uint64_t{c.otherStyle} << 32);
    // Multiplying carries only upwards, so the high bits are folded down; the slot among the
    // recent answers depends on the low ones.
    return static_cast<size_t>(h ^ (h >> 29));
}

BoundaryStyles StyleTable::boundaryAfter(const BoundaryChange& change)
{
    // Changes that fall on the same slot replace each other, so the whole change is compared
    // before its answer is used.
    RecentBoundary& recent =
        m_recentBoundaries[BoundaryChangeHash{}(change) % m_recentBoundaries.size()];
    if (recent.known && recent.change == change)
        return recent.styles;
    const auto known = m_boundaryChanges.find(change);
    const BoundaryStyles result =
        known != m_boundaryChanges.end() ? known->second : resolve(change);
    // `known` is still valid here, since resolve adds to the other maps but not to this one.
    if (known == m_boundaryChanges.end())
        m_boundaryChanges.emplace(change, result);
    recent = {true, change, result};
    return result;
}

BoundaryStyles StyleTable::resolve(const BoundaryChange& c)
{
    // The line is kept on one of the two cells (the one set last) and read
    // from either.
    const int edge = c.edge;
    const int facing = oppositeEdge(edge);
    // When both cells draw the shared line, this cell's own counts as the present one. A missing
    // cell's column style is not asked.
    const bool onOwn = c.hasOwn && !at(c.ownStyle).side(edge).isNone();
    const bool onOther = c.hasOther && !at(c.otherStyle).side(facing).isNone();
    const BorderLine before = onOwn        ? lineAt(c.ownStyle, edge)
                              : c.hasOther ? lineAt(c.otherStyle, facing)
                                           : BorderLine{};
    BorderLine line = before;
    c.change.applyTo(line);
    // A line moving over from the neighbour keeps its own kind (dashed, ...).
    BorderSide side = !onOwn && c.hasOther ? at(c.otherStyle).side(facing) : BorderSide{};
    // The neighbour's line is cleared in either outcome, so that the line is not held twice.
    // Example: the neighbour holds a dashed line and this cell none; a colour change clears it
    // there and puts a dashed line in the new colour here.
    BoundaryStyles result{c.ownStyle, c.otherStyle, false};
    // Taking a side's line away goes through the same table as any line.
    if (onOther)
        result.otherStyle = withLine(c.otherStyle, facing, {});
    if (line.lineStyle == xl::xlNone) {
        if (c.hasOwn)
            result.ownStyle = withLine(c.ownStyle, edge, {});
        return result;
    }
    if (onOwn) {
        // The line stays on this cell; unchanged, it is left alone.
        if (!(line == before))
            result.ownStyle = withLine(c.ownStyle, edge, line);
        return result;
    }
    side.setLine(line);
    // A missing cell has to be made only here, where a line must be stored on it; removing a line
    // does not need one.
    result.makeOwn = !c.hasOwn;
    // Equality can occur only for a missing cell whose column style already has this very side.
    if (!(at(c.ownStyle).side(edge) == side))
        result.ownStyle = withSide(c.ownStyle, edge, side);
    return result;
}

void StyleTable::assign(const std::vector<CellStyle>& styles)
{
    // Duplicates in a template keep their own index; the first one is found.
    m_styles.assign(styles.empty() ? std::vector<CellStyle>{CellStyle{}} : styles);
    // Every remembered answer names indexes of the old table and would point at unrelated styles.
    m_sideChanges.clear();
    m_lineChanges.clear();
    m_styleChanges.clear();
    m_boundaryChanges.clear();
    m_recentBoundaries = {};
    // Refilled in index order, duplicates included, so that each position matches its style again.
    m_lines.clear();
    for (const CellStyle& style : m_styles.values())
        addLines(style);
}

} // namespace kl
