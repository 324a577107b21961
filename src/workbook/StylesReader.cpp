/*
 * Turns the XML of a styles part into self-contained CellStyle values. Fonts, fills, borders and
 * custom number formats are collected first, and the xf entries of cellXfs then look up their
 * parts by index, so those sections have to come before cellXfs, as the schema orders them.
 * Content without a field of its own is partly carried along as raw XML, which StylesWriter.cpp
 * writes back. The helpers share one XmlScanner, and each has to consume the element it was handed
 * before the caller asks for the next child.
 */
#include "workbook/StylesReader.h"

#include "workbook/XmlScanner.h"

#include <QHash>

namespace kl {

QString builtinNumberFormat(int id)
{
    static const QHash<int, QString> formats = {
        {0, QStringLiteral("General")},
        {1, QStringLiteral("0")},
        {2, QStringLiteral("0.00")},
        {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")},
        {9, QStringLiteral("0%")},
        {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")},
        {12, QStringLiteral("# ?/?")},
        {13, QStringLiteral("# ?\?/??")},
        {14, QStringLiteral("mm-dd-yy")},
        {15, QStringLiteral("d-mmm-yy")},
        {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")},
        {18, QStringLiteral("h:mm AM/PM")},
        {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")},
        {21, QStringLiteral("h:mm:ss")},
        {22, QStringLiteral("m/d/yy h:mm")},
        {37, QStringLiteral("#,##0 ;(#,##0)")},
        {38, QStringLiteral("#,##0 ;[Red](#,##0)")},
        {39, QStringLiteral("#,##0.00;(#,##0.00)")},
        {40, QStringLiteral("#,##0.00;[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")},
        {46, QStringLiteral("[h]:mm:ss")},
        {47, QStringLiteral("mmss.0")},
        {48, QStringLiteral("##0.0E+0")},
        {49, QStringLiteral("@")},
    };
    // Gaps such as 5 to 8 or 41 to 44 give an empty string, which readStyles() turns into General
    // unless the file's numFmts defines the id.
    return formats.value(id);
}

namespace {

FontStyle readFont(XmlScanner& x)
{
    FontStyle font;
    // The name and size are emptied so that the checks after the loop can tell whether the file
    // gave any.
    font.name.clear();
    font.size = 0;
    while (x.nextChild()) {
        const QStringView n = x.name();
        if (n == u"b") {
            const QString val = x.attribute(u"val");
            // A bare <b/> means bold, so a missing val counts as true; val="0" gives false.
            font.bold = val.isEmpty() || val == u"1" || val == u"true";
            x.skip();
        } else if (n == u"sz") {
            font.size = x.attribute(u"val").toDouble();
            x.skip();
        } else if (n == u"name" || n == u"rFont") {
            font.name = x.attribute(u"val");
            x.skip();
        } else {
            // raw() returns the element and also consumes it, so no skip() may follow here.
            font.extraXml += x.raw();
        }
    }
    if (font.name.isEmpty())
        font.name = QStringLiteral("Calibri");
    if (font.size <= 0)
        font.size = 11;
    return font;
}

BorderSide readSide(XmlScanner& x)
{
    BorderSide side;
    // The side's own attributes have to be read before nextChild() moves the scanner on to a
    // child.
    side.style = x.attribute(u"style");
    if (side.style == u"none")
        side.style.clear();
    while (x.nextChild()) {
        if (x.name() == u"color") {
            const QString indexed = x.attribute(u"indexed");
            const bool automatic = x.attribute(u"auto") == u"1" || x.attribute(u"auto") == u"true";
            // A missing attribute becomes -1, which fits neither range below, so a theme or RGB
            // colour falls through to the raw copy.
            const int index = indexed.isEmpty() ? -1 : indexed.toInt();
            if (automatic || index == 64) {
                side.colorIndex = xl::xlColorIndexAutomatic;
            } else if (index >= 8 && index < 64) {
                // Indexed 8 to 63 become ColorIndex 1 to 56; colorXml() in the writer adds the 7
                // again.
                side.colorIndex = index - 7; // the palette's ColorIndex 1 is indexed 8
            } else {
                side.colorXml = x.raw();
                // raw() has already consumed the colour, so the skip() at the end of the loop must
                // be passed over.
                continue;
            }
        }
        x.skip();
    }
    return side;
}

// One entry of the borders list. The diagonal holds the border's attributes and the diagonal
// element joined by U+001F, a character XML 1.0 does not allow in a document, so it cannot turn up
// in either half. The writer's borderXml() splits the text there again.
struct BorderXml {
    BorderSide left, right, top, bottom;
    QString diagonal;
};

BorderXml readBorder(XmlScanner& x)
{
    BorderXml border;
    QString diagonalAttrs;
    for (const QXmlStreamAttribute& a : x.reader().attributes())
        diagonalAttrs += attributeXml(a);
    QString diagonal;
    while (x.nextChild()) {
        const QStringView n = x.name();
        if (n == u"left" || n == u"start")
            border.left = readSide(x);
        else if (n == u"right" || n == u"end")
            border.right = readSide(x);
        else if (n == u"top")
            border.top = readSide(x);
        else if (n == u"bottom")
            border.bottom = readSide(x);
        else if (n == u"diagonal")
            diagonal = x.raw();
        else
            x.skip();
    }
    // Only a drawn diagonal is worth keeping: its attributes and its element.
    if (diagonal.contains(u"style="))
        border.diagonal = diagonalAttrs + u'\x1f' + diagonal;
    return border;
}

} // namespace

std::vector<CellStyle> readStyles(const QString& stylesXml, Workbook::Data& workbook, bool& ok)
{
    // Set first, so that the early return for a missing or foreign root element reports failure.
    ok = false;
    XmlScanner x(stylesXml);
    QHash<int, QString> numberFormats;
    std::vector<FontStyle> fonts;
    std::vector<QString> fills;
    std::vector<BorderXml> borders;
    std::vector<CellStyle> styles;
    if (!x.nextChild() || x.name() != u"styleSheet")
        return {};
    workbook.stylesNamespaces = x.rootAttributes();
    while (x.nextChild()) {
        const QStringView n = x.name();
        if (n == u"numFmts") {
            while (x.nextChild()) {
                // For a repeated id the last entry wins, since insert() replaces the value.
                numberFormats.insert(x.attribute(u"numFmtId").toInt(), x.attribute(u"formatCode"));
                x.skip();
            }
        } else if (n == u"fonts") {
            while (x.nextChild())
                fonts.push_back(readFont(x));
        } else if (n == u"fills") {
            while (x.nextChild())
                fills.push_back(x.raw());
        } else if (n == u"borders") {
            while (x.nextChild())
                borders.push_back(readBorder(x));
        } else if (n == u"cellXfs") {
            while (x.nextChild()) {
                CellStyle style;
                const int numFmtId = x.attribute(u"numFmtId").toInt();
                // A code from the file goes before the built-in one with the same id.
                style.numberFormat = numberFormats.value(numFmtId, builtinNumberFormat(numFmtId));
                if (style.numberFormat.isEmpty())
                    style.numberFormat = QStringLiteral("General");
                // A missing attribute reads as 0, the first entry. A negative one becomes a huge
                // size_t, fails the range check and leaves the style its default font; the fill
                // and border indices work the same way.
                const auto fontId = static_cast<size_t>(x.attribute(u"fontId").toInt());
                if (fontId < fonts.size())
                    style.font = fonts[fontId];
                const auto fillId = static_cast<size_t>(x.attribute(u"fillId").toInt());
                // Fills 0 and 1 are the format's fixed none and gray125.
                if (fillId >= 2 && fillId < fills.size())
                    style.fillXml = fills[fillId];
                const auto borderId = static_cast<size_t>(x.attribute(u"borderId").toInt());
                if (borderId < borders.size()) {
                    const BorderXml& b = borders[borderId];
                    style.left = b.left;
                    style.right = b.right;
                    style.top = b.top;
                    style.bottom = b.bottom;
                    style.diagonalXml = b.diagonal;
                }
                while (x.nextChild()) {
                    if (x.name() == u"alignment") {
                        for (const QXmlStreamAttribute& a : x.reader().attributes()) {
                            // wrapText gets its own field and is kept out of alignmentAttrs,
                            // because the writer adds it from that field and the attribute would
                            // otherwise appear twice.
                            if (a.name() == u"wrapText")
                                style.wrap = a.value() == u"1" || a.value() == u"true";
                            else
                                style.alignmentAttrs += attributeXml(a);
                        }
                        x.skip();
                    } else if (x.name() == u"protection") {
                        style.protectionXml = x.raw();
                    } else {
                        x.skip();
                    }
                }
                // An entry is added even when its indices lead nowhere, because its position must
                // match the number in a cell's s attribute.
                styles.push_back(style);
            }
        } else if (n == u"colors") {
            workbook.stylesColors = x.raw();
        } else if (n == u"dxfs") {
            workbook.stylesDxfs = x.raw();
        } else if (n == u"tableStyles") {
            workbook.stylesTableStyles = x.raw();
        } else {
            x.skip();
        }
    }
    // The formats read before an XML error are still returned, so the caller has to look at ok and
    // not at the size of the result.
    ok = !x.failed();
    return styles;
}

} // namespace kl
