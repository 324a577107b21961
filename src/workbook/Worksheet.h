#pragma once

#include "workbook/CellRange.h"
#include "workbook/ExcelConstants.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace kl {

// One side of a cell's border, in the spreadsheet's terms.
struct BorderLine {
    int lineStyle = xl::xlNone; // xlNone or xlContinuous
    int weight = xl::xlThin;    // xlThin or xlMedium
    int colorIndex = xl::xlColorIndexAutomatic;
    bool operator==(const BorderLine&) const = default;
};

struct CellStyle;
struct StyleChange;
struct BorderChange;

struct CellFont {
    QString name;
    double size = 0;
    bool bold = false;
    bool operator==(const CellFont&) const = default;
};

// A worksheet of the in-memory workbook. Every operation acts as the
// spreadsheet application's own would on the same cells; a bad row, column or
// a value beyond the format's limits is a WorkbookError.
class Worksheet {
public:
    explicit Worksheet(QString name);
    ~Worksheet();
    Worksheet(const Worksheet&) = delete;
    Worksheet& operator=(const Worksheet&) = delete;

    QString name() const;

    // Cells(row, column).Value = value: a null QVariant empties the cell,
    // numbers stay numbers, a text with line feeds turns wrapping on. A text
    // is always a text, even one starting with "=": values come from the
    // database, and a name like "=cmd|..." must never become a live formula.
    // A text beyond the format's 32,767 characters is cut there, and the
    // text-cut handler is told.
    void setValue(int row, int column, const QVariant& value);
    // Cells(row, column).Formula = formula, "=" included: the writers' own
    // formulas. Throws WorkbookError when it is no formula or too long.
    void setFormula(int row, int column, const QString& formula);
    // The stored value: null when empty, double for numbers, QString for
    // texts, and the formula text with its "=" for formulas.
    QVariant value(int row, int column) const;
    bool isFormula(int row, int column) const;

    void setNumberFormat(const CellRange& range, const QString& formatCode);
    QString numberFormat(int row, int column) const; // "General" when none

    void setFontBold(const CellRange& range, bool bold);
    void setFontSize(const CellRange& range, double points);
    void setFontName(const CellRange& range, const QString& name);
    CellFont font(int row, int column) const;
    bool wrapText(int row, int column) const;

    // Selection.Borders(index).LineStyle / .Weight / .ColorIndex for index 7
    // to 12, each call on its own, as the spreadsheet takes them.
    void setBorderLineStyle(const CellRange& range, int index, int lineStyle);
    void setBorderWeight(const CellRange& range, int index, int weight);
    void setBorderColorIndex(const CellRange& range, int index, int colorIndex);
    // LineStyle, ColorIndex and Weight in one pass over the range: the sides
    // end as after the three calls in turn; a line of xlNone removes them.
    void setBorder(const CellRange& range, int index, const BorderLine& line);
    // The line on one side (index 7 to 10) of one cell.
    BorderLine border(int row, int column, int edgeIndex) const;

    void merge(const CellRange& range);
    std::vector<CellRange> mergedRanges() const;

    // EntireRow.Delete of the rows firstRow..lastRow.
    void deleteRows(int firstRow, int lastRow);
    // Copy of rows firstRow..lastRow and paste onto the rows from targetRow.
    void copyRows(int firstRow, int lastRow, int targetRow);

    // Cells.EntireColumn.AutoFit.
    void autoFitColumns();
    double columnWidth(int column) const; // in characters, as the format stores it
    // Points; 0 when the default. A row without a height set by hand follows
    // its tallest cell: lines of wrapped text times its font's line height.
    double rowHeight(int row) const;

    // The last row with a value, a format or a merge; 0 for an empty sheet.
    int lastUsedRow() const;
    int lastUsedColumn() const;

    // Everything a cell's format holds; the default style for a blank cell.
    const CellStyle& style(int row, int column) const;

    // Told when setValue() cuts a text at the format's limit, with a message
    // that names the cell; an empty handler tells no one.
    void setTextCutHandler(std::function<void(const QString& message)> handler);

    struct Data;

private:
    // The model behind the operations, for the workbook, its reader and its
    // writer (WorksheetData.h).
    friend Data& sheetData(Worksheet& sheet);
    friend const Data& sheetData(const Worksheet& sheet);

    void applyStyle(const CellRange& range, const StyleChange& change);
    void changeBorder(const CellRange& range, int index, const BorderChange& change);

    std::unique_ptr<Data> m_data;
};

} // namespace kl
