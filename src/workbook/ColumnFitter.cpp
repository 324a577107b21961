#include "workbook/ColumnFitter.h"

#include "workbook/NumberText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace kl {

namespace {

constexpr double kMaxDigitWidth = 7;     // px, the default font's digits
constexpr double kCellPadding = 5;       // px the spreadsheet adds to a column
constexpr double kReferencePixels = 100; // metrics are taken at this size and scaled

double pixelSize(const FontStyle& font)
{
    return font.size * 96.0 / 72.0;
}

// Without a GUI application (the batch program) there are no font metrics:
// the width is estimated from average advance widths of a sans-serif face,
// in em: digits 0.556, capitals 0.667, small letters 0.5, blanks and narrow
// punctuation 0.278; bold adds 7 %.
double estimatedWidth(const QString& line, const FontStyle& font)
{
    double em = 0;
    for (const QChar c : line) {
        if (c.isDigit())
            em += 0.556;
        else if (c.isUpper())
            em += 0.667;
        else if (c == u' ' || c == u'.' || c == u',' || c == u':' || c == u';' || c == u'i' ||
                 c == u'l' || c == u'I' || c == u'!' || c == u'\'' || c == u'|')
            em += 0.278;
        else
            em += 0.5;
    }
    return em * pixelSize(font) * (font.bold ? 1.07 : 1.0);
}

bool hasGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// Widths of lines in one font. With a GUI the font's metrics are made once
// for all lines, as making them costs more than measuring a line.
class FontMeter {
public:
    explicit FontMeter(const FontStyle& font) : m_font(font)
    {
        if (!hasGui())
            return;
        QFont qfont(font.name);
        qfont.setPixelSize(static_cast<int>(kReferencePixels));
        qfont.setBold(font.bold);
        m_metrics.emplace(qfont);
    }

    double width(const QString& line) const
    {
        if (line.isEmpty())
            return 0;
        if (!m_metrics)
            return estimatedWidth(line, m_font);
        return m_metrics->horizontalAdvance(line) * pixelSize(m_font) / kReferencePixels;
    }

private:
    FontStyle m_font;
    std::optional<QFontMetricsF> m_metrics;
};

} // namespace

double textWidthPixels(const QString& line, const FontStyle& font)
{
    return FontMeter(font).width(line);
}

double columnWidthForPixels(double pixels)
{
    const double chars = (std::ceil(pixels) + kCellPadding) / kMaxDigitWidth;
    return std::trunc(chars * 256) / 256;
}

namespace {

// The value a simple sum formula will show once computed, so that a sum row
// is fitted like the numbers above it; other formulas are not fitted.
bool formulaValue(const Worksheet::Data& d, const QString& formula, double& value)
{
    static const QRegularExpression sum(
        QStringLiteral("^=SUM\\(\\$?([A-Z]{1,3})\\$?(\\d+):\\$?([A-Z]{1,3})\\$?(\\d+)\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = sum.match(formula);
    if (!match.hasMatch())
        return false;
    const int c1 = columnNumber(match.captured(1));
    const int c2 = columnNumber(match.captured(3));
    const int r1 = match.captured(2).toInt();
    const int r2 = match.captured(4).toInt();
    value = 0;
    for (auto it = d.rows.lower_bound(r1); it != d.rows.end() && it->first <= r2; ++it)
        for (const Cell& cell : it->second.cells)
            if (cell.column >= c1 && cell.column <= c2 && cell.kind == CellKind::Number)
                value += cell.number;
    return true;
}

} // namespace

namespace {

// The widths already measured: reports show the same few texts and numbers
// in many cells, and measuring a text is far dearer than finding it.
class MeasuredWidths {
public:
    explicit MeasuredWidths(const Worksheet::Data& d)
        : m_sheet(d), m_fontOfStyle(d.styles.size(), -1), m_formats(d.styles.size()),
          m_meters(d.styles.size())
    {
    }

    // Pixels of the widest line of a text cell.
    double ofText(const Cell& cell)
    {
        std::vector<double>& texts = m_texts[static_cast<size_t>(fontOf(cell.style))];
        if (texts.empty())
            texts.assign(m_sheet.strings.size(), -1);
        double& pixels = texts[cell.text];
        if (pixels < 0) {
            const QString& text = m_sheet.strings[cell.text];
            pixels =
                text.contains(u'\n') ? ofShown(text, cell.style) : meterOf(cell.style).width(text);
        }
        return pixels;
    }

    // Pixels of a number as its style's format shows it.
    double ofNumber(double number, uint32_t style)
    {
        std::optional<NumberFormat>& format = m_formats[style];
        if (!format)
            format.emplace(m_sheet.styles.at(style).numberFormat);
        return ofShown(format->text(number), style);
    }

    // Pixels of the widest line of a text as a cell of the style shows it.
    double ofShown(const QString& shown, uint32_t style)
    {
        const int font = fontOf(style);
        double pixels = 0;
        const auto measure = [&](const QString& line) {
            const std::pair<int, QString> key{font, line};
            auto it = m_lines.constFind(key);
            if (it == m_lines.constEnd())
                it = m_lines.insert(key, meterOf(style).width(line));
            pixels = std::max(pixels, it.value());
        };
        if (shown.contains(u'\n')) {
            for (const QString& line : shown.split(u'\n'))
                measure(line);
        } else {
            measure(shown);
        }
        return pixels;
    }

private:
    const FontMeter& meterOf(uint32_t style)
    {
        std::optional<FontMeter>& meter = m_meters[style];
        if (!meter)
            meter.emplace(m_sheet.styles.at(style).font);
        return *meter;
    }

    // Styles that differ elsewhere share their font's measurements; sizes
    // that print alike count as one.
    int fontOf(uint32_t style)
    {
        int& id = m_fontOfStyle[style];
        if (id < 0) {
            const FontStyle& font = m_sheet.styles.at(style).font;
            const std::tuple<QString, QString, bool> key{font.name, QString::number(font.size),
                                                         font.bold};
            const auto known = std::find(m_fonts.begin(), m_fonts.end(), key);
            id = static_cast<int>(known - m_fonts.begin());
            if (known == m_fonts.end()) {
                m_fonts.push_back(key);
                m_texts.emplace_back();
            }
        }
        return id;
    }

    const Worksheet::Data& m_sheet;
    std::vector<int> m_fontOfStyle;
    std::vector<std::optional<NumberFormat>> m_formats; // per style
    std::vector<std::optional<FontMeter>> m_meters;     // per style
    std::vector<std::tuple<QString, QString, bool>> m_fonts;
    QHash<std::pair<int, QString>, double> m_lines;
    std::vector<std::vector<double>> m_texts; // per font: pixels per string, -1 until measured
};

} // namespace

void fitColumns(Worksheet::Data& d)
{
    std::vector<double> widest; // pixels per column, from column 1
    MeasuredWidths widths(d);
    // The merged column spans of each row, so that a cell's test does not go
    // through all merges of the sheet.
    std::map<int, std::vector<std::pair<int, int>>> mergedSpans;
    for (const CellRange& m : d.merges)
        for (auto it = d.rows.lower_bound(m.firstRow); it != d.rows.end() && it->first <= m.lastRow;
             ++it)
            mergedSpans[it->first].emplace_back(m.firstColumn, m.lastColumn);
    for (const auto& [r, row] : d.rows) {
        const auto spans = mergedSpans.find(r);
        for (const Cell& cell : row.cells) {
            const bool merged =
                spans != mergedSpans.end() &&
                std::any_of(spans->second.begin(), spans->second.end(), [&](const auto& span) {
                    return cell.column >= span.first && cell.column <= span.second;
                });
            if (merged)
                continue;
            double pixels = 0;
            switch (cell.kind) {
            case CellKind::Empty:
                continue;
            case CellKind::Number:
                pixels = widths.ofNumber(cell.number, cell.style);
                break;
            case CellKind::Boolean:
                pixels = widths.ofShown(cell.number != 0 ? QStringLiteral("TRUE")
                                                         : QStringLiteral("FALSE"),
                                        cell.style);
                break;
            case CellKind::Text:
                pixels = widths.ofText(cell);
                break;
            case CellKind::Formula: {
                double value = 0;
                if (!formulaValue(d, d.text(cell), value))
                    continue;
                pixels = widths.ofNumber(value, cell.style);
                break;
            }
            }
            if (pixels > 0) {
                if (widest.size() < cell.column)
                    widest.resize(cell.column, 0);
                double& w = widest[cell.column - 1];
                w = std::max(w, pixels);
            }
        }
    }
    for (size_t column = 0; column < widest.size(); ++column)
        if (widest[column] > 0)
            d.setColumnWidth(static_cast<int>(column) + 1,
                             std::min(255.0, columnWidthForPixels(widest[column])));
}

} // namespace kl
