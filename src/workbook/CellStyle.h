#pragma once

#include "workbook/Interner.h"
#include "workbook/Worksheet.h"

#include <QString>
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kl {

// One side of a cell's border as the file stores it. `style` is the format's
// own name ("thin", "medium", "dashed", ...; empty for none), so that a
// template's lines that the model has no constant for survive a round trip.
// The side of the neighbouring cell that touches edge.
int oppositeEdge(int edge);

struct BorderSide {
    QString style;
    int colorIndex = xl::xlColorIndexAutomatic;
    QString colorXml; // a template's own <color .../>, kept until the colour is set

    BorderLine line() const;
    void setLine(const BorderLine& line);
    bool isNone() const { return style.isEmpty(); }
    bool operator==(const BorderSide&) const = default;
};

struct FontStyle {
    QString name = QStringLiteral("Calibri");
    double size = 11;
    bool bold = false;
    // Other children of <font> (<i/>, <u/>, <color/>, <family/>, <scheme/>,
    // ...) as the template wrote them, in their order.
    QString extraXml;
    bool operator==(const FontStyle&) const = default;
};

// Everything a cell's xf carries. Cells refer to these by index into their
// sheet's StyleTable; the writer de-duplicates them into the file's cellXfs.
struct CellStyle {
    QString numberFormat = QStringLiteral("General");
    FontStyle font;
    QString fillXml; // the <fill> element; empty for none
    BorderSide left, right, top, bottom;
    QString diagonalXml;    // <diagonal/> and the diagonal attributes, kept as read
    QString alignmentAttrs; // attributes of <alignment> other than wrapText
    bool wrap = false;
    QString protectionXml; // <protection .../>

    BorderSide& side(int edgeIndex);
    const BorderSide& side(int edgeIndex) const;
    // The de-duplication's test: equal but for font sizes that print alike
    // with six digits, which the file does not tell apart.
    bool sameAs(const CellStyle& other) const;
    size_t hash() const; // equal for styles that are sameAs each other
    bool operator==(const CellStyle&) const = default;
};

// The hash and the test by which styles are stored once.
struct CellStyleHash {
    size_t operator()(const CellStyle& style) const { return style.hash(); }
};
struct SameCellStyle {
    bool operator()(const CellStyle& a, const CellStyle& b) const { return a.sameAs(b); }
};

// One formatting call's change of a style: a number format, a font name
// (which drops a theme font scheme), a font size, bold or wrapping.
struct StyleChange {
    enum class Property : uint8_t { NumberFormat, FontName, FontSize, Bold, Wrap };
    Property property = Property::NumberFormat;
    QString text;      // the number format or the font name
    double number = 0; // the font size, or 1 for bold and wrapping
    void applyTo(CellStyle& style) const;
    bool operator==(const StyleChange&) const = default;
};

// One border property call on a side: LineStyle, Weight or ColorIndex as the
// spreadsheet takes each of them, or a whole line at once.
struct BorderChange {
    enum class Property : uint8_t { LineStyle, Weight, ColorIndex, Line };
    Property property = Property::Line;
    BorderLine value; // the field the property names, or the whole line
    void applyTo(BorderLine& line) const;
    bool operator==(const BorderChange&) const = default;
};

// A border change on the line between a cell and its neighbour across one
// side, in terms of their styles only. A missing cell counts with its
// column's style; it is made only when `makeOwn` says so.
struct BoundaryChange {
    BorderChange change;
    int edge = xl::xlEdgeLeft;
    uint32_t ownStyle = 0;
    uint32_t otherStyle = 0;
    bool hasOwn = false;
    bool hasOther = false;
    bool operator==(const BoundaryChange&) const = default;
};
struct BoundaryStyles {
    uint32_t ownStyle = 0;
    uint32_t otherStyle = 0;
    bool makeOwn = false;
};

// The styles of one sheet, each stored once; index 0 is the sheet's default.
class StyleTable {
public:
    explicit StyleTable(const CellStyle& defaultStyle = {});

    const CellStyle& at(uint32_t index) const { return m_styles[index]; }
    uint32_t intern(const CellStyle& style);
    // The style `index` becomes with one border side replaced: interned once
    // and remembered, as reports draw the same lines on many cells.
    uint32_t withSide(uint32_t index, int edgeIndex, const BorderSide& side);
    // The same for a side given `line` as BorderSide::setLine does; `index`
    // itself when that changes nothing.
    uint32_t withLine(uint32_t index, int edgeIndex, const BorderLine& line);
    // The style `index` becomes by a formatting call, remembered: reports
    // format the same few styles on many cells.
    uint32_t withChange(uint32_t index, const StyleChange& change);
    // The styles both cells end with, remembered per change and styles.
    BoundaryStyles boundaryAfter(const BoundaryChange& change);
    // side(edgeIndex).line() of a style (edges 7 to 10), worked out once.
    const BorderLine& lineAt(uint32_t index, int edgeIndex) const
    {
        return m_lines[index][static_cast<size_t>(edgeIndex - xl::xlEdgeLeft)];
    }
    // Replaces the whole table, the first style becoming the default; for
    // reading a template whose cells refer to its xf indexes.
    void assign(const std::vector<CellStyle>& styles);
    size_t size() const { return m_styles.size(); }

private:
    struct SideChange {
        uint32_t style;
        int edge;
        BorderSide side;
        bool operator==(const SideChange&) const = default;
    };
    struct SideChangeHash {
        size_t operator()(const SideChange& c) const;
    };
    struct LineChange {
        uint32_t style;
        int edge;
        BorderLine line;
        bool operator==(const LineChange&) const = default;
    };
    struct LineChangeHash {
        size_t operator()(const LineChange& c) const;
    };
    struct StyleChangeKey {
        uint32_t style;
        StyleChange change;
        bool operator==(const StyleChangeKey&) const = default;
    };
    struct StyleChangeKeyHash {
        size_t operator()(const StyleChangeKey& k) const;
    };
    struct BoundaryChangeHash {
        size_t operator()(const BoundaryChange& c) const;
    };
    void addLines(const CellStyle& style);
    BoundaryStyles resolve(const BoundaryChange& change);

    Interner<CellStyle, uint32_t, CellStyleHash, SameCellStyle> m_styles;
    std::unordered_map<SideChange, uint32_t, SideChangeHash> m_sideChanges;
    std::unordered_map<LineChange, uint32_t, LineChangeHash> m_lineChanges;
    std::unordered_map<StyleChangeKey, uint32_t, StyleChangeKeyHash> m_styleChanges;
    std::unordered_map<BoundaryChange, BoundaryStyles, BoundaryChangeHash> m_boundaryChanges;
    // The last answers by their hash, asked before the map: a lot row's frame
    // asks the same few again and again.
    struct RecentBoundary {
        bool known = false;
        BoundaryChange change;
        BoundaryStyles styles;
    };
    std::array<RecentBoundary, 64> m_recentBoundaries{};
    std::vector<std::array<BorderLine, 4>> m_lines; // per style: left, top, bottom, right
};

} // namespace kl
