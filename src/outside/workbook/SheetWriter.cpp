/*
 * Writes one worksheet as SpreadsheetML into a byte sink and gathers cell texts in a shared string
 * table. Cells refer to texts and styles by the sheet's own indexes; writeSheet translates these
 * to the file's through SharedStrings and StyleRegistry. The XML kept with the sheet goes in
 * between the generated parts, in the order the format prescribes. Since writeSheet adds to the
 * table as it goes, SharedStrings::xml() has to be called after the last sheet.
 */
#include "outside/workbook/SheetWriter.h"

#include "outside/workbook/AutoRowHeight.h"
#include "outside/workbook/XmlOut.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace kl {

// Gives a text's position in the table, adding it when it is new, and counts the use. Asking for
// "a", "b", "a" gives 0, 1, 0 and leaves a count of 3 with two strings.
uint32_t SharedStrings::index(const QString& text)
{
    ++m_count;
    const auto it = m_index.constFind(text);
    if (it != m_index.constEnd())
        return it.value();
    m_strings.push_back(text);
    const auto i = static_cast<uint32_t>(m_strings.size() - 1);
    m_index.insert(text, i);
    return i;
}

std::string SharedStrings::xml() const
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "count=\"" +
                      std::to_string(m_count) + "\" uniqueCount=\"" +
                      std::to_string(m_strings.size()) + "\">";
    for (const QString& s : m_strings) {
        // Leading or trailing blanks and line breaks survive only with
        // xml:space="preserve".
        const bool preserve = !s.isEmpty() && (s.front().isSpace() || s.back().isSpace());
        xml += preserve ? "<si><t xml:space=\"preserve\">" : "<si><t>";
        xml += escapedUtf8(s);
        xml += "</t></si>";
    }
    xml += "</sst>";
    return xml;
}

namespace {

constexpr char kDefaultRoot[] =
    " xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
    "relationships\"";

// Letters are a base 26 without a zero, hence the 1 taken off before each step. For 28, 27 % 26 =
// 1 gives B and 27 / 26 = 1 leaves A to go in front: "AB". Column 0 gives an empty name.
std::string columnLetters(int column)
{
    std::string name;
    while (column > 0) {
        name.insert(name.begin(), static_cast<char>('A' + (column - 1) % 26));
        column = (column - 1) / 26;
    }
    return name;
}

// The sheet views as kept, with the selected tab following the active sheet.
QString sheetViews(const Worksheet::Data& sheet, bool active)
{
    QString views = sheet.xmlBeforeColumns;
    // The views have to stand before sheetFormatPr, so a missing block goes in front, while a
    // missing sheetFormatPr is added behind.
    if (!views.contains(QLatin1String("<sheetViews")))
        views.prepend(QStringLiteral("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"));
    static const QRegularExpression selected(
        QStringLiteral("\\s+tabSelected\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    // Removed from all views first: an inactive sheet must not stay selected, and an active one
    // would otherwise carry the attribute twice, which is not well-formed XML.
    views.remove(selected);
    // The lookahead keeps this from matching the enclosing "<sheetViews", where an "s" follows.
    static const QRegularExpression view(QStringLiteral("<sheetView(?=[\\s/>])"));
    const auto first = view.match(views);
    if (active && first.hasMatch())
        views.insert(first.capturedEnd(), QStringLiteral(" tabSelected=\"1\""));
    if (!views.contains(QLatin1String("<sheetFormatPr")))
        views += QStringLiteral("<sheetFormatPr defaultRowHeight=\"15\"/>");
    return views;
}

} // namespace

// Goes over the rows twice, because the dimension stands ahead of the cells in the file: the used
// range must be known before the first cell is written.
void writeSheet(const Worksheet::Data& sheet, bool active, StyleRegistry& styles,
                SharedStrings& strings, const ByteSink& sink)
{
    XmlOut out(sink);
    // Local style and string indexes to the file's, each looked up once.
    std::vector<int> xf(sheet.styles.size(), -1);
    auto xfOf = [&](uint32_t style) {
        int& index = xf[style];
        if (index < 0)
            index = styles.xfIndex(sheet.styles.at(style));
        return index;
    };
    // Signed and 64 bits wide, so that -1 for "not asked yet" cannot clash with a uint32_t index.
    std::vector<int64_t> sst(sheet.strings.size(), -1);
    AutoRowHeight autoHeight(sheet);

    // Rows and columns count from 1, so 0 means none found yet. lastRow simply takes the latest r,
    // which relies on sheet.rows being in ascending order.
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
    for (const auto& [r, row] : sheet.rows) {
        if (row.isBlank())
            continue;
        if (!firstRow)
            firstRow = r;
        lastRow = r;
        for (const Cell& c : row.cells) {
            // The same test as in the writing loop below, so that the dimension covers just the
            // cells written. An empty cell with a style of its own counts.
            if (c.kind == CellKind::Empty && c.style == 0)
                continue;
            firstColumn = firstColumn ? std::min<int>(firstColumn, c.column) : c.column;
            lastColumn = std::max<int>(lastColumn, c.column);
        }
    }
    std::vector<std::string> letters;
    letters.reserve(static_cast<size_t>(lastColumn) + 1);
    // Entry 0 is an empty filler, so that a column number serves as the index directly.
    for (int c = 0; c <= lastColumn; ++c)
        letters.push_back(columnLetters(c));

    out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet");
    if (sheet.rootNamespaces.isEmpty())
        out.raw(kDefaultRoot);
    else
        out.raw(sheet.rootNamespaces);
    out.raw(">");
    out.raw(sheet.xmlBeforeDimension);
    out.raw("<dimension ref=\"");
    // lastRow and firstRow also take in rows without a cell to write, so firstColumn is tested as
    // well. Cells from B3 to D7 give "B3:D7", a single one "B3".
    if (firstRow && firstColumn) {
        out.raw(letters[static_cast<size_t>(firstColumn)]).integer(firstRow);
        if (lastRow != firstRow || lastColumn != firstColumn)
            out.raw(":").raw(letters[static_cast<size_t>(lastColumn)]).integer(lastRow);
    } else {
        out.raw("A1");
    }
    out.raw("\"/>");
    out.raw(sheetViews(sheet, active));
    // The format wants at least one entry in cols, so an empty list leaves out the element;
    // mergeCells below is treated alike.
    if (!sheet.columns.empty()) {
        out.raw("<cols>");
        for (const ColumnSpec& spec : sheet.columns) {
            out.raw("<col min=\"").integer(spec.first).raw("\" max=\"").integer(spec.last);
            // Each value is left without its closing quote, which the next piece brings along. So
            // any of the optional attributes may be missing, and the last piece still closes the
            // one before it.
            out.raw("\" width=\"").number(spec.width > 0 ? spec.width : sheet.defaultColumnWidth);
            if (spec.style)
                out.raw("\" style=\"").integer(xfOf(spec.style));
            if (spec.hidden)
                out.raw("\" hidden=\"1");
            if (spec.customWidth)
                out.raw("\" customWidth=\"1");
            out.raw("\"/>");
        }
        out.raw("</cols>");
    }
    out.raw("<sheetData>");
    for (const auto& [r, row] : sheet.rows) {
        if (row.isBlank())
            continue;
        // The row's number once, for the row and each of its cells.
        char digits[16];
        const std::string_view rowNumber(
            digits, static_cast<size_t>(std::to_chars(digits, digits + 16, r).ptr - digits));
        out.raw("<row r=\"").raw(rowNumber);
        // A set height is written with its flag. An automatic one goes without, so the spreadsheet
        // stays free to fit the row again. A set height of 0 or less writes no height at all.
        if (row.customHeight && row.height > 0) {
            out.raw("\" ht=\"").number(row.height).raw("\" customHeight=\"1");
        } else if (!row.customHeight) {
            const double height = autoHeight.of(r, row);
            if (height > 0)
                out.raw("\" ht=\"").number(height);
        }
        if (row.hidden)
            out.raw("\" hidden=\"1");
        out.raw("\">");
        for (const Cell& c : row.cells) {
            if (c.kind == CellKind::Empty && c.style == 0)
                continue;
            out.raw("<c r=\"").raw(letters[static_cast<size_t>(c.column)]).raw(rowNumber).raw("\"");
            if (c.style)
                out.raw(" s=\"").integer(xfOf(c.style)).raw("\"");
            switch (c.kind) {
            case CellKind::Empty:
                out.raw("/>");
                break;
            case CellKind::Number:
                // Infinity and NaN have no number form in the file, so the cell shows an error
                // value instead.
                if (std::isfinite(c.number))
                    out.raw("><v>").number(c.number).raw("</v></c>");
                else
                    out.raw(" t=\"e\"><v>#NUM!</v></c>");
                break;
            case CellKind::Boolean:
                out.raw(" t=\"b\"><v>").raw(c.number != 0 ? "1" : "0").raw("</v></c>");
                break;
            case CellKind::Text: {
                // The first use in this sheet asks the table by text; later ones take the index
                // from sst and skip the hash lookup, but still have to be reported for the total
                // count.
                int64_t& index = sst[c.text];
                if (index < 0)
                    index = strings.index(sheet.strings[c.text]);
                else
                    strings.countAgain();
                out.raw(" t=\"s\"><v>").integer(index).raw("</v></c>");
                break;
            }
            case CellKind::Formula:
                // No cached value: the spreadsheet computes it on load.
                out.raw("><f>").text(QStringView(sheet.strings[c.text]).mid(1)).raw("</f></c>");
                break;
            }
        }
        out.raw("</row>");
    }
    out.raw("</sheetData>");
    out.raw(sheet.xmlBeforeMerges);
    if (!sheet.merges.empty()) {
        out.raw("<mergeCells count=\"").integer(static_cast<long long>(sheet.merges.size()));
        out.raw("\">");
        for (const CellRange& m : sheet.merges)
            out.raw("<mergeCell ref=\"").raw(m.address()).raw("\"/>");
        out.raw("</mergeCells>");
    }
    // Kept XML replaces the default margins altogether; writing both could give the sheet a second
    // pageMargins element.
    if (sheet.xmlAfterMerges.isEmpty())
        out.raw("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                "header=\"0.3\" footer=\"0.3\"/>");
    else
        out.raw(sheet.xmlAfterMerges);
    out.raw("</worksheet>");
    out.flush();
}

} // namespace kl
