/*
 * Reads and changes the cells of one worksheet. Writing takes a cell from Data::touch(), while
 * reading uses find(), which yields null for a cell that does not exist. A cell holds its kind, a
 * number or an interned text, and an index into the sheet's style table; the formatting setters
 * end in applyStyle(), which gives the cell another index. Whoever turns a cell into a formula or
 * back must adjust formulaCount, since Workbook::Data::rowsDeleted() passes over sheets where it
 * is 0.
 */
#include "workbook/Worksheet.h"

#include "workbook/SheetLimits.h"
#include "workbook/WorkbookError.h"
#include "workbook/WorksheetData.h"

#include <QDate>
#include <QDateTime>

namespace kl {

namespace {

// The spreadsheet takes formulas of up to 8,192 characters.
constexpr qsizetype kMaxFormulaLength = 8192;

// Days since 1899-12-30, the spreadsheet's date serial.
double dateSerial(const QDateTime& dateTime)
{
    // With this epoch 2024-01-01 gives 45292. Date and time are taken as the value shows them,
    // without a time zone conversion.
    const QDate epoch(1899, 12, 30);
    const double days = static_cast<double>(epoch.daysTo(dateTime.date()));
    // The time becomes the fraction of a day in milliseconds, so noon adds 0.5.
    return days + dateTime.time().msecsSinceStartOfDay() / 86400000.0;
}

// Decides by the type alone. A text such as "12" is not numeric and stays text, while a bool is,
// so setValue() stores true as the number 1.
bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

Worksheet::Worksheet(QString name) : m_data(std::make_unique<Data>())
{
    m_data->name = std::move(name);
}

// Out of line because the unique_ptr needs the complete Data type to delete it.
Worksheet::~Worksheet() = default;

QString Worksheet::name() const
{
    return m_data->name;
}

void Worksheet::setTextCutHandler(std::function<void(const QString& message)> handler)
{
    m_data->textCut = std::move(handler);
}

void Worksheet::setValue(int row, int column, const QVariant& value)
{
    checkCell(row, column);
    Data& d = *m_data;
    // A text is read where the value holds it, not copied out.
    const QString* heldText = value.typeId() == QMetaType::QString
                                  ? static_cast<const QString*>(value.constData())
                                  : nullptr;
    // An empty text empties the cell, as it does in the spreadsheet.
    const bool emptyText = heldText && heldText->isEmpty();
    if (value.isNull() || !value.isValid() || emptyText) {
        // Emptying a cell that does not exist creates none. An existing one loses its content but
        // keeps its style.
        if (Cell* existing = d.find(row, column)) {
            if (existing->kind == CellKind::Formula)
                --d.formulaCount;
            existing->kind = CellKind::Empty;
            existing->number = 0;
        }
        return;
    }
    if (value.typeId() == QMetaType::QDate || value.typeId() == QMetaType::QDateTime) {
        const bool withTime = value.typeId() == QMetaType::QDateTime;
        const QDateTime dt = withTime ? value.toDateTime() : value.toDate().startOfDay();
        // Calls itself with a double, so the numeric branch below stores the serial and keeps
        // formulaCount right.
        setValue(row, column, dateSerial(dt));
        // A date format is set only where the cell has none of its own, so one from the template
        // survives.
        if (numberFormat(row, column) == u"General")
            setNumberFormat(CellRange::cell(row, column), withTime
                                                              ? QStringLiteral("dd.mm.yyyy hh:mm")
                                                              : QStringLiteral("dd.mm.yyyy"));
        return;
    }
    if (isNumeric(value)) {
        Cell& cell = d.touch(row, column);
        // Has to look at the old kind before the next line overwrites it; the text branch does the
        // same.
        if (cell.kind == CellKind::Formula)
            --d.formulaCount;
        cell.kind = CellKind::Number;
        cell.number = value.toDouble();
        return;
    }
    // Declared outside the if because heldText may point to it until the end of the method.
    QString converted;
    if (!heldText) {
        converted = value.toString();
        heldText = &converted;
    }
    if (heldText->size() > xl::kMaxTextLength) {
        // The original length is saved for the message, since heldText is about to point to the
        // shortened text.
        const qsizetype length = heldText->size();
        // Cut into a separate string, because heldText may already point to converted, which is
        // replaced only afterwards. If the last kept unit is the first half of a pair, the result
        // is one unit shorter than the limit.
        QString cut = heldText->left(xl::kMaxTextLength);
        // A surrogate pair is not split.
        if (cut.back().isHighSurrogate())
            cut.chop(1);
        converted = std::move(cut);
        heldText = &converted;
        // The handler is optional and runs before the cell is touched, so if it throws, the cell
        // keeps its old content.
        if (d.textCut)
            d.textCut(QStringLiteral("Der Text für Zelle %1 im Blatt „%2“ ist %3 Zeichen lang; "
                                     "er wurde auf %4 Zeichen gekürzt.")
                          .arg(CellRange::cell(row, column).address(), d.name)
                          .arg(length)
                          .arg(converted.size()));
    }
    const QString& text = *heldText;
    Cell& cell = d.touch(row, column);
    if (cell.kind == CellKind::Formula)
        --d.formulaCount;
    cell.kind = CellKind::Text;
    // A text beginning with "=" is stored as text here too; only setFormula() makes a formula.
    cell.text = d.internString(text);
    // Entering a text with line breaks turns wrapping on, as the spreadsheet does.
    if (text.contains(u'\n') && !d.styles.at(cell.style).wrap)
        cell.style = d.styles.withChange(cell.style, {StyleChange::Property::Wrap, {}, 1});
}

void Worksheet::setFormula(int row, int column, const QString& formula)
{
    checkCell(row, column);
    // A formula beyond the format's limits is refused; the cell keeps what it had.
    if (formula.size() < 2 || !formula.startsWith(u'='))
        throw WorkbookError(QStringLiteral("„%1“ für Zelle %2 ist keine Formel.")
                                .arg(formula, CellRange::cell(row, column).address()));
    // The leading "=" counts: 8192 characters with it pass, 8193 are refused.
    if (formula.size() > kMaxFormulaLength)
        throw WorkbookError(QStringLiteral("Die Formel für Zelle %1 ist %2 Zeichen lang; das "
                                           "Format erlaubt höchstens %3.")
                                .arg(CellRange::cell(row, column).address())
                                .arg(formula.size())
                                .arg(kMaxFormulaLength));
    // Nothing is touched until the checks have passed, so a refused formula does not create a cell
    // either.
    Data& d = *m_data;
    Cell& cell = d.touch(row, column);
    // Replacing one formula by another leaves the count alone.
    if (cell.kind != CellKind::Formula)
        ++d.formulaCount;
    cell.kind = CellKind::Formula;
    cell.text = d.internString(formula);
}

QVariant Worksheet::value(int row, int column) const
{
    checkCell(row, column);
    const Cell* cell = m_data->find(row, column);
    if (!cell)
        return {};
    switch (cell->kind) {
    case CellKind::Empty:
        return {};
    case CellKind::Number:
    // Booleans come back as numbers, and so do dates: 2024-01-01 is returned as 45292, and only
    // the number format marks it as a date.
    case CellKind::Boolean:
        return cell->number;
    case CellKind::Text:
    case CellKind::Formula:
        // For a formula this is its text with the leading "=", not a result. isFormula() tells it
        // from an ordinary text that looks the same.
        return m_data->text(*cell);
    }
    return {};
}

bool Worksheet::isFormula(int row, int column) const
{
    const Cell* cell = m_data->find(row, column);
    return cell && cell->kind == CellKind::Formula;
}

void Worksheet::applyStyle(const CellRange& range, const StyleChange& change)
{
    checkRange(range);
    Data& d = *m_data;
    // The rows are ordered by number, so the walk starts at the first existing row from firstRow
    // on and gaps cost nothing. Touching each position would fill the sheet with empty cells.
    if (isUnbounded(range)) {
        // Whole rows or the whole sheet: only the cells that exist change.
        for (auto it = d.rows.lower_bound(range.firstRow);
             it != d.rows.end() && it->first <= range.lastRow; ++it)
            for (Cell& cell : it->second.cells)
                if (cell.column >= range.firstColumn && cell.column <= range.lastColumn)
                    cell.style = d.styles.withChange(cell.style, change);
        return;
    }
    for (int r = range.firstRow; r <= range.lastRow; ++r)
        for (int c = range.firstColumn; c <= range.lastColumn; ++c) {
            // touch() creates missing cells, so that empty ones can carry the format: a range of 3
            // rows and 4 columns leaves 12 cells behind.
            Cell& cell = d.touch(r, c);
            cell.style = d.styles.withChange(cell.style, change);
        }
}

void Worksheet::setNumberFormat(const CellRange& range, const QString& formatCode)
{
    // An empty code resets the cells to General.
    const QString code = formatCode.isEmpty() ? QStringLiteral("General") : formatCode;
    applyStyle(range, {StyleChange::Property::NumberFormat, code});
}

QString Worksheet::numberFormat(int row, int column) const
{
    return style(row, column).numberFormat;
}

void Worksheet::setFontBold(const CellRange& range, bool bold)
{
    // StyleChange carries a flag in its numeric field, 1 for on and 0 for off.
    applyStyle(range, {StyleChange::Property::Bold, {}, bold ? 1.0 : 0.0});
}

void Worksheet::setFontSize(const CellRange& range, double points)
{
    // Written as a negated range so that NaN is refused too: comparisons with it are false, and a
    // test for below 1 or above 409 would let it through.
    if (!(points >= 1 && points <= 409))
        throw WorkbookError(
            QStringLiteral("Die Schriftgröße %1 liegt außerhalb von 1 bis 409 Punkt.").arg(points));
    applyStyle(range, {StyleChange::Property::FontSize, {}, points});
}

void Worksheet::setFontName(const CellRange& range, const QString& name)
{
    applyStyle(range, {StyleChange::Property::FontName, name});
}

// Returns a copy, so later changes to the cell do not show in it.
CellFont Worksheet::font(int row, int column) const
{
    const FontStyle& f = style(row, column).font;
    return {f.name, f.size, f.bold};
}

bool Worksheet::wrapText(int row, int column) const
{
    return style(row, column).wrap;
}

// A cell's own style goes before that of its column, and the sheet's default comes last. An
// existing cell is not compared with its column, even when it is empty.
const CellStyle& Worksheet::style(int row, int column) const
{
    const Cell* cell = m_data->find(row, column);
    if (cell)
        return m_data->styles.at(cell->style);
    // The bounds are inclusive, and the first entry that covers the column decides.
    for (const ColumnSpec& spec : m_data->columns)
        if (column >= spec.first && column <= spec.last)
            return m_data->styles.at(spec.style);
    return m_data->styles.at(0);
}

} // namespace kl
