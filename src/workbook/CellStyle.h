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
    void addLines(const CellStyle& style);

    Interner<CellStyle, uint32_t, CellStyleHash, SameCellStyle> m_styles;
    std::unordered_map<SideChange, uint32_t, SideChangeHash> m_sideChanges;
    std::unordered_map<LineChange, uint32_t, LineChangeHash> m_lineChanges;
    std::vector<std::array<BorderLine, 4>> m_lines; // per style: left, top, bottom, right
};

} // namespace kl
