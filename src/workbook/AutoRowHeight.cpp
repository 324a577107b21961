#include "workbook/AutoRowHeight.h"

#include <QFont>
#include <QGuiApplication>
#include <QRawFont>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace kl {

namespace {

constexpr int kAnyPixelSize = 100; // the tables hold font units, whatever the size
constexpr double kLineSpacingPixels = 2;

bool hasGui()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// A face's Windows ascent and descent, in em.
struct FaceExtent {
    double ascent = 0;
    double descent = 0;
};

// The faces reports use and their metric-compatible stand-ins, for when there
// are no font metrics (the batch program).
FaceExtent knownFaceExtent(const QString& family)
{
    const QString name = family.toLower();
    if (name == u"arial" || name == u"liberation sans" || name == u"arimo" || name == u"helvetica")
        return {1854.0 / 2048, 434.0 / 2048};
    if (name == u"times new roman" || name == u"liberation serif" || name == u"tinos")
        return {1825.0 / 2048, 443.0 / 2048};
    if (name == u"courier new" || name == u"liberation mono" || name == u"cousine")
        return {1705.0 / 2048, 615.0 / 2048};
    if (name == u"dejavu sans")
        return {1901.0 / 2048, 483.0 / 2048};
    return {1950.0 / 2048, 550.0 / 2048}; // Calibri and Carlito, the default font
}

// The same read from the face the font resolves to; zero when its tables do
// not give it.
FaceExtent measuredFaceExtent(const FontStyle& font)
{
    QFont qfont(font.name);
    qfont.setPixelSize(kAnyPixelSize);
    qfont.setBold(font.bold);
    const QRawFont raw = QRawFont::fromFont(qfont);
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray head = raw.fontTable("head");
    if (os2.size() < 78 || head.size() < 20)
        return {};
    const auto* o = reinterpret_cast<const uchar*>(os2.constData());
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    const double unitsPerEm = qFromBigEndian<quint16>(h + 18);
    if (unitsPerEm <= 0)
        return {};
    return {qFromBigEndian<quint16>(o + 74) / unitsPerEm,
            qFromBigEndian<quint16>(o + 76) / unitsPerEm};
}

} // namespace

double lineHeightPoints(const FontStyle& font)
{
    FaceExtent face = hasGui() ? measuredFaceExtent(font) : FaceExtent{};
    if (!(face.ascent + face.descent > 0))
        face = knownFaceExtent(font.name);
    // Whole pixels, as the screen font is made: the size, then ascent and
    // descent each rounded.
    const double em = std::round(font.size * 96.0 / 72.0);
    const double linePixels =
        std::round(em * face.ascent) + std::round(em * face.descent) + kLineSpacingPixels;
    return linePixels * 72.0 / 96.0;
}

AutoRowHeight::AutoRowHeight(const Worksheet::Data& sheet)
    : m_sheet(sheet), m_lineHeights(sheet.styles.size(), 0)
{
    for (const CellRange& m : sheet.merges)
        for (int r = m.firstRow; r <= m.lastRow; ++r)
            m_mergedColumns[r].push_back({m.firstColumn, m.lastColumn, m.firstRow == m.lastRow});
}

const AutoRowHeight::MergedSpan* AutoRowHeight::mergeAt(int rowNumber, int column) const
{
    const auto it = m_mergedColumns.find(rowNumber);
    if (it == m_mergedColumns.end())
        return nullptr;
    for (const MergedSpan& span : it->second)
        if (column >= span.firstColumn && column <= span.lastColumn)
            return &span;
    return nullptr;
}

double AutoRowHeight::lineHeight(uint32_t style)
{
    double& height = m_lineHeights[style];
    if (height == 0)
        height = lineHeightPoints(m_sheet.styles.at(style).font);
    return height;
}

double AutoRowHeight::of(int rowNumber, const Row& row)
{
    double tallest = 0;
    for (const Cell& cell : row.cells) {
        if (cell.kind == CellKind::Empty && cell.style == 0)
            continue;
        const MergedSpan* merge = mergeAt(rowNumber, cell.column);
        // A merge over several rows takes no part; one within the row counts
        // with one line of its font, whatever its text.
        if (merge && !merge->withinOneRow)
            continue;
        qsizetype lines = 1;
        // Only wrapped texts break at their line feeds.
        if (!merge && cell.kind == CellKind::Text && m_sheet.styles.at(cell.style).wrap)
            lines = m_sheet.strings[cell.text].count(u'\n') + 1;
        tallest = std::max(tallest, static_cast<double>(lines) * lineHeight(cell.style));
    }
    return tallest > m_sheet.defaultRowHeight ? tallest : 0;
}

} // namespace kl
