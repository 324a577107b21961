#include "reports/KontrolllisteSteps.h"
#include "reports/LotKey.h"
#include "workbook/Worksheet.h"

namespace kl {

namespace {

void writeBorders(Worksheet& sheet, int r)
{
    const CellRange row = rowRange(r, 1, 20);
    for (int index :
         {xl::xlEdgeBottom, xl::xlEdgeTop, xl::xlEdgeLeft, xl::xlEdgeRight, xl::xlInsideVertical})
        sheet.setBorder(row, index, {xl::xlContinuous, xl::xlThin, 0});
}

// One line per location, levels joined as the query gives them ("12/3/a").
void writeLocation(Worksheet& sheet, const KontrolllisteLot& lot, int r)
{
    QString text;
    for (const LocationLine& line : lot.locations) {
        sheet.setValue(r, 1, lotKeyValue(line.los));
        text += line.text;
        text += QLatin1Char('\n');
    }
    // Texts of one or two characters keep their final line feed, as the
    // sheet always showed them.
    if (text.size() > 2)
        text.chop(1);
    sheet.setValue(r, 2, text);
}

void writeValues(Worksheet& sheet, const QStringList& values, int r, int sheetColumn)
{
    sheet.setValue(r, sheetColumn, joinedWithCommas(values));
}

void writePieceCount(Worksheet& sheet, const KontrolllisteLot& lot, int r)
{
    if (!lot.pieceCount)
        return;
    const QVariant& stk = *lot.pieceCount;
    sheet.setValue(r, 9, stk.isNull() ? QString() : stk.toString());
}

} // namespace

void writeLotHead(KontrolllisteBlock& block, const KontrolllisteLot& lot, int r)
{
    Worksheet& sheet = block.context.sheet;
    writeBorders(sheet, r);
    writeLocation(sheet, lot, r);
    writeValues(sheet, lot.ha, r, 3);
    writeValues(sheet, lot.hs, r, 4);
    writeValues(sheet, lot.gkl, r, 5);
    writePieceCount(sheet, lot, r);
}

} // namespace kl
