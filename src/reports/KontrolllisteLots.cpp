#include "outside/database/Database.h"
#include "outside/workbook/Worksheet.h"
#include "reports/KontrolllisteSteps.h"
#include "reports/LotKey.h"

namespace kl {

namespace {

void writeBorders(Worksheet& sheet, int r)
{
    const CellRange row = rowRange(r, 1, 20);
    for (int index :
         {xl::xlEdgeBottom, xl::xlEdgeTop, xl::xlEdgeLeft, xl::xlEdgeRight, xl::xlInsideVertical}) {
        sheet.setBorderLineStyle(row, index, xl::xlContinuous);
        sheet.setBorderColorIndex(row, index, 0);
        sheet.setBorderWeight(row, index, xl::xlThin);
    }
}

// One line per location, levels joined as the query gives them ("12/3/a").
void writeLocation(KontrolllisteBlock& block, const LotFilter& lot, int r)
{
    Worksheet& sheet = block.context.sheet;
    QString text;
    RowSet rows = block.context.database.execute(locationStatement(lot));
    for (; !rows.eof(); rows.moveNext()) {
        sheet.setValue(r, 1, lotKeyValue(rows.field(QStringLiteral("los")).toString()));
        for (const char* level : {"wo1", "wo2", "wo3", "wo4", "wo5", "wo6"})
            text += rows.field(QString::fromLatin1(level)).toString();
        text += QLatin1Char('\n');
    }
    // Texts of one or two characters keep their final line feed, as the
    // sheet always showed them.
    if (text.size() > 2)
        text.chop(1);
    sheet.setValue(r, 2, text);
}

void writeValues(KontrolllisteBlock& block, const SqlStatement& statement, const QString& column,
                 int r, int sheetColumn)
{
    QString text;
    RowSet rows = block.context.database.execute(statement);
    for (; !rows.eof(); rows.moveNext())
        text += rows.field(column).toString() + QStringLiteral(", ");
    if (!text.isEmpty())
        text.chop(2);
    block.context.sheet.setValue(r, sheetColumn, text);
}

void writePieceCount(KontrolllisteBlock& block, const LotFilter& lot, int r)
{
    RowSet rows = block.context.database.execute(pieceCountStatement(lot));
    if (rows.eof())
        return;
    const QVariant stk = rows.field(QStringLiteral("stk"));
    block.context.sheet.setValue(r, 9, stk.isNull() ? QString() : stk.toString());
}

} // namespace

void writeLotHead(KontrolllisteBlock& block, const LotFilter& lot, int r)
{
    writeBorders(block.context.sheet, r);
    writeLocation(block, lot, r);
    writeValues(block, haStatement(lot), QStringLiteral("ha"), r, 3);
    writeValues(block, hsStatement(lot), QStringLiteral("hs"), r, 4);
    writeValues(block, gklStatement(lot), QStringLiteral("gkl"), r, 5);
    writePieceCount(block, lot, r);
}

} // namespace kl
