#include "workbook/ColumnFitter.h"

#include "workbook/NumberText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>
#include <cmath>
#include <map>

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

} // namespace

double textWidthPixels(const QString& line, const FontStyle& font)
{
    if (line.isEmpty())
        return 0;
    if (!hasGui())
        return estimatedWidth(line, font);
    QFont qfont(font.name);
    qfont.setPixelSize(static_cast<int>(kReferencePixels));
    qfont.setBold(font.bold);
    const QFontMetricsF metrics(qfont);
    return metrics.horizontalAdvance(line) * pixelSize(font) / kReferencePixels;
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

void fitColumns(Worksheet::Data& d)
{
    std::map<int, double> widest;
    QHash<QString, double> measured;                // per font and text, for repeated texts
    std::vector<QString> fontKeys(d.styles.size()); // per style: its font's part of the key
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
            const CellStyle& style = d.styles.at(cell.style);
            QString shown;
            switch (cell.kind) {
            case CellKind::Empty:
                continue;
            case CellKind::Number:
                shown = numberText(cell.number, style.numberFormat);
                break;
            case CellKind::Boolean:
                shown = cell.number != 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                break;
            case CellKind::Text:
                shown = d.text(cell);
                break;
            case CellKind::Formula: {
                double value = 0;
                if (!formulaValue(d, d.text(cell), value))
                    continue;
                shown = numberText(value, style.numberFormat);
                break;
            }
            }
            QString& prefix = fontKeys[cell.style];
            if (prefix.isNull())
                prefix = style.font.name + QString::number(style.font.size) +
                         (style.font.bold ? u'b' : u'r');
            double pixels = 0;
            const auto measure = [&](const QString& line) {
                const QString key = prefix + line;
                auto it = measured.constFind(key);
                if (it == measured.constEnd())
                    it = measured.insert(key, textWidthPixels(line, style.font));
                pixels = std::max(pixels, it.value());
            };
            if (shown.contains(u'\n')) {
                for (const QString& line : shown.split(u'\n'))
                    measure(line);
            } else {
                measure(shown);
            }
            if (pixels > 0) {
                double& w = widest[cell.column];
                w = std::max(w, pixels);
            }
        }
    }
    for (const auto& [column, pixels] : widest)
        d.setColumnWidth(column, std::min(255.0, columnWidthForPixels(pixels)));
}

} // namespace kl
