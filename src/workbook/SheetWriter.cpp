/*
 * Writes a sheet's data as the XML of a worksheet part and gathers the cell texts into a string
 * table shared by the workbook. One pass emits generated elements and the raw fragments kept from
 * reading in the order the format demands. Styles and strings get their index in the file when a
 * cell or column first uses them. The shared strings part is therefore complete only after the
 * sheets that use it have been written.
 */
#include "workbook/SheetWriter.h"

#include "workbook/AutoRowHeight.h"
#include "workbook/XmlOut.h"

#include <QRegularExpression>
#include <charconv>
#include <cmath>

namespace kl {

// Counts every use but stores a text once: a, b, a gives a count of 3 and a uniqueCount of 2.
uint32_t SharedStrings::index(const QString& text)
{
    ++m_count;
    return m_strings.intern(text);
}

std::string SharedStrings::xml() const
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                      "count=\"" +
                      std::to_string(m_count) + "\" uniqueCount=\"" +
                      std::to_string(m_strings.size()) + "\">";
    for (const QString& s : m_strings.values()) {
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

// Base 26 without a zero digit, hence the minus one in both steps. Column 28 gives B from 27 % 26
// = 1, then A from 27 / 26 = 1, so AB. Column 0 gives an empty string.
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
    // The tab selection needs a view to sit on, so a sheet without views gets a plain one.
    if (!views.contains(QLatin1String("<sheetViews")))
        views.prepend(QStringLiteral("<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>"));
    static const QRegularExpression selected(
        QStringLiteral("\\s+tabSelected\\s*=\\s*(\"[^\"]*\"|'[^']*')"));
    // The kept XML may still mark a sheet that is no longer the active one, so each old mark goes
    // before a new one is set.
    views.remove(selected);
    // The lookahead keeps the enclosing <sheetViews> from matching.
    static const QRegularExpression view(QStringLiteral("<sheetView(?=[\\s/>])"));
    const auto first = view.match(views);
    if (active && first.hasMatch())
        views.insert(first.capturedEnd(), QStringLiteral(" tabSelected=\"1\""));
    // Appended at the end because sheetFormatPr has to follow the views and precede the columns.
    if (!views.contains(QLatin1String("<sheetFormatPr")))
        views += QStringLiteral("<sheetFormatPr defaultRowHeight=\"15\"/>");
    return views;
}

} // namespace

namespace {

// The rows and columns that hold a value, a format or a merge; 0 when none.
struct UsedArea {
    int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;

    explicit UsedArea(const Worksheet::Data& sheet)
    {
        for (const auto& [r, row] : sheet.rows) {
            if (row.isBlank())
                continue;
            // Relies on rows coming in ascending order: the first one that is not blank sets
            // firstRow, and each later one moves lastRow. Row numbers start at 1, which leaves 0
            // free for none.
            if (!firstRow)
                firstRow = r;
            lastRow = r;
            for (const Cell& c : row.cells) {
                if (c.kind == CellKind::Empty && c.style == 0)
                    continue;
                firstColumn = firstColumn ? std::min<int>(firstColumn, c.column) : c.column;
                lastColumn = std::max<int>(lastColumn, c.column);
            }
        }
    }
};

// One pass over a sheet, with what the pass looks up once: the file's style
// and string indexes of the sheet's own, and the column letters.
class SheetPartWriter {
public:
    SheetPartWriter(const Worksheet::Data& sheet, StyleRegistry& styles, SharedStrings& strings,
                    const ByteSink& sink)
        : m_sheet(sheet), m_styles(styles), m_strings(strings), m_out(sink),
          m_xf(sheet.styles.size(), -1), m_sst(sheet.strings.size(), -1), m_autoHeight(sheet)
    {
    }

    void write(bool active);

private:
    // The style must be an index into the sheet's own table. The registry is asked on first use
    // only, so a style that nothing uses is never requested.
    int xfOf(uint32_t style)
    {
        int& index = m_xf[style];
        if (index < 0)
            index = m_styles.xfIndex(m_sheet.styles.at(style));
        return index;
    }
    void writeDimension(const UsedArea& area);
    void writeColumns();
    void writeRow(int r, const Row& row);
    void writeCell(const Cell& c, std::string_view rowNumber);
    void writeMerges();

    const Worksheet::Data& m_sheet;
    StyleRegistry& m_styles;
    SharedStrings& m_strings;
    XmlOut m_out;
    // Both tables are indexed by the sheet's own style or string number and hold -1 until the
    // first use. They are sized at construction, so the sheet must not gain styles or strings
    // during the pass.
    std::vector<int> m_xf;
    std::vector<int64_t> m_sst;
    AutoRowHeight m_autoHeight;
    std::vector<std::string> m_letters;
};

void SheetPartWriter::write(bool active)
{
    const UsedArea area(m_sheet);
    // Entry 0 is the empty string, which makes the column number the index. writeRow passes on the
    // same cells that UsedArea counts, those with a value or a style, so each finds its letters
    // here; the two conditions must stay alike.
    m_letters.reserve(static_cast<size_t>(area.lastColumn) + 1);
    for (int c = 0; c <= area.lastColumn; ++c)
        m_letters.push_back(columnLetters(c));

    m_out.raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet");
    if (m_sheet.rootNamespaces.isEmpty())
        m_out.raw(kDefaultRoot);
    else
        m_out.raw(m_sheet.rootNamespaces);
    m_out.raw(">");
    m_out.raw(m_sheet.xmlBeforeDimension);
    writeDimension(area);
    m_out.raw(sheetViews(m_sheet, active));
    writeColumns();
    m_out.raw("<sheetData>");
    for (const auto& [r, row] : m_sheet.rows)
        if (!row.isBlank())
            writeRow(r, row);
    m_out.raw("</sheetData>");
    m_out.raw(m_sheet.xmlBeforeMerges);
    writeMerges();
    if (m_sheet.xmlAfterMerges.isEmpty())
        m_out.raw("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
                  "header=\"0.3\" footer=\"0.3\"/>");
    else
        m_out.raw(m_sheet.xmlAfterMerges);
    m_out.raw("</worksheet>");
    m_out.flush();
}

void SheetPartWriter::writeDimension(const UsedArea& area)
{
    m_out.raw("<dimension ref=\"");
    // Rows and columns are found by separate tests, so both must be set; otherwise A1 stands in. A
    // single cell is written as B2, a larger area as B2:D10.
    if (area.firstRow && area.firstColumn) {
        m_out.raw(m_letters[static_cast<size_t>(area.firstColumn)]).integer(area.firstRow);
        if (area.lastRow != area.firstRow || area.lastColumn != area.firstColumn)
            m_out.raw(":")
                .raw(m_letters[static_cast<size_t>(area.lastColumn)])
                .integer(area.lastRow);
    } else {
        m_out.raw("A1");
    }
    m_out.raw("\"/>");
}

void SheetPartWriter::writeColumns()
{
    // The schema wants at least one <col> inside <cols>, so the element is left out when there are
    // none.
    if (m_sheet.columns.empty())
        return;
    m_out.raw("<cols>");
    for (const ColumnSpec& spec : m_sheet.columns) {
        // Each attribute's closing quote is written by whatever follows it, which lets the
        // optional ones slip in between. The rows below are built the same way.
        m_out.raw("<col min=\"").integer(spec.first).raw("\" max=\"").integer(spec.last);
        // A column read without a width has 0 here and takes the sheet's default.
        m_out.raw("\" width=\"").number(spec.width > 0 ? spec.width : m_sheet.defaultColumnWidth);
        if (spec.style)
            m_out.raw("\" style=\"").integer(xfOf(spec.style));
        if (spec.hidden)
            m_out.raw("\" hidden=\"1");
        if (spec.customWidth)
            m_out.raw("\" customWidth=\"1");
        m_out.raw("\"/>");
    }
    m_out.raw("</cols>");
}

void SheetPartWriter::writeRow(int r, const Row& row)
{
    // The row's number once, for the row and each of its cells.
    char digits[16];
    // The view points into digits and is valid only until this function returns. An int takes at
    // most 11 characters, so 16 are enough.
    const std::string_view rowNumber(
        digits, static_cast<size_t>(std::to_chars(digits, digits + 16, r).ptr - digits));
    m_out.raw("<row r=\"").raw(rowNumber);
    // A height set by hand is written with its flag. A computed one goes without it, so the
    // spreadsheet still treats the row as automatic. A custom row without a positive height gets
    // neither.
    if (row.customHeight && row.height > 0) {
        m_out.raw("\" ht=\"").number(row.height).raw("\" customHeight=\"1");
    } else if (!row.customHeight) {
        const double height = m_autoHeight.of(r, row);
        if (height > 0)
            m_out.raw("\" ht=\"").number(height);
    }
    if (row.hidden)
        m_out.raw("\" hidden=\"1");
    m_out.raw("\">");
    for (const Cell& c : row.cells)
        if (c.kind != CellKind::Empty || c.style != 0)
            writeCell(c, rowNumber);
    m_out.raw("</row>");
}

void SheetPartWriter::writeCell(const Cell& c, std::string_view rowNumber)
{
    m_out.raw("<c r=\"").raw(m_letters[static_cast<size_t>(c.column)]).raw(rowNumber).raw("\"");
    if (c.style)
        m_out.raw(" s=\"").integer(xfOf(c.style)).raw("\"");
    switch (c.kind) {
    // Only a styled cell arrives here, since writeRow leaves out empty cells without a style.
    case CellKind::Empty:
        m_out.raw("/>");
        break;
    case CellKind::Number:
        // The format has no number for infinity or NaN, so an error value takes its place. Reading
        // it back gives a cell without a value.
        if (std::isfinite(c.number))
            m_out.raw("><v>").number(c.number).raw("</v></c>");
        else
            m_out.raw(" t=\"e\"><v>#NUM!</v></c>");
        break;
    case CellKind::Boolean:
        m_out.raw(" t=\"b\"><v>").raw(c.number != 0 ? "1" : "0").raw("</v></c>");
        break;
    case CellKind::Text: {
        // The first use in this sheet fetches the shared index; later uses take it from the table
        // and are only counted.
        int64_t& index = m_sst[c.text];
        if (index < 0)
            index = m_strings.index(m_sheet.strings[c.text]);
        else
            m_strings.countAgain();
        m_out.raw(" t=\"s\"><v>").integer(index).raw("</v></c>");
        break;
    }
    // The stored text begins with an equals sign that the file leaves out, hence mid(1):
    // =SUM(A1:A3) goes out as SUM(A1:A3).
    case CellKind::Formula:
        // No cached value: the spreadsheet computes it on load.
        m_out.raw("><f>").text(QStringView(m_sheet.strings[c.text]).mid(1)).raw("</f></c>");
        break;
    }
}

void SheetPartWriter::writeMerges()
{
    // As with the columns, an empty list may not appear in the file.
    if (m_sheet.merges.empty())
        return;
    m_out.raw("<mergeCells count=\"").integer(static_cast<long long>(m_sheet.merges.size()));
    m_out.raw("\">");
    for (const CellRange& m : m_sheet.merges)
        m_out.raw("<mergeCell ref=\"").raw(m.address()).raw("\"/>");
    m_out.raw("</mergeCells>");
}

} // namespace

// The writer and its tables live for one sheet, while styles and strings carry over from sheet to
// sheet, which makes their indexes valid across the file.
void writeSheet(const Worksheet::Data& sheet, bool active, StyleRegistry& styles,
                SharedStrings& strings, const ByteSink& sink)
{
    SheetPartWriter(sheet, styles, strings, sink).write(active);
}

} // namespace kl
