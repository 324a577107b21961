#include "reports/KontrolllisteSteps.h"
#include "workbook/Worksheet.h"

#include <QLocale>

namespace kl {

namespace {

// A sum over logs that all lack the value comes back empty: its cell stays
// empty and the totals grow by nothing.
QVariant numberOrEmpty(const QVariant& value)
{
    return value.isNull() ? QVariant() : QVariant(value.toDouble());
}

double numberOrZero(const QVariant& value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A dsart that is no number belongs to no group, so the lot's volume counts
// nowhere; the run says so rather than lose it unseen.
void warnOfDsartWithoutGroup(KontrolllisteBlock& block, const KontrolllisteLot& lot,
                             const VolumeRow& row)
{
    if (row.group.isNull() || isNumber(row.group) || row.kubatur.isNull())
        return;
    block.context.warning(
        QStringLiteral("Liste %1, Los %2: dsart „%3“ ist keine Zahl; die Kubatur %4 des Loses "
                       "zählt in keine Summe.")
            .arg(block.listNumber, lot.los.toString(), row.group.toString(),
                 QLocale(QLocale::German).toString(row.kubatur.toDouble())));
}

struct Measure {
    QVariant VolumeRow::*column;
    QString label;
    double KontrolllisteBlock::*total;
};

// The dsart group decides the column shown in F, its label and its total.
const Measure* measureOfGroup(int group)
{
    static const Measure measures[] = {
        {&VolumeRow::kubatur, QStringLiteral("FmoR"), &KontrolllisteBlock::sumFmoR},
        {&VolumeRow::kubrm, QStringLiteral("Rm"), &KontrolllisteBlock::sumRm},
        {&VolumeRow::stk, QStringLiteral("100stk"), &KontrolllisteBlock::sum100Stk},
        {&VolumeRow::kubatro, QStringLiteral("Atro"), &KontrolllisteBlock::sumAtro},
    };
    return group >= 1 && group <= 4 ? &measures[group - 1] : nullptr;
}

void writeQuantities(KontrolllisteBlock& block, const KontrolllisteLot& lot, int r)
{
    Worksheet& sheet = block.context.sheet;
    for (const VolumeRow& row : lot.volumes) {
        const QVariant& group = row.group;
        if (const Measure* measure = group.isNull() ? nullptr : measureOfGroup(group.toInt())) {
            const QVariant& quantity = row.*(measure->column);
            const QVariant& kubatur = row.kubatur;
            sheet.setValue(r, 6, numberOrEmpty(quantity));
            sheet.setValue(r, 7, measure->label);
            sheet.setValue(r, 8, numberOrEmpty(kubatur));
            block.*(measure->total) += numberOrZero(quantity);
            block.sumKubatur += numberOrZero(kubatur);
        } else {
            warnOfDsartWithoutGroup(block, lot, row);
        }
        sheet.setNumberFormat(CellRange::cell(r, 6), QStringLiteral("0.000"));
        sheet.setNumberFormat(CellRange::cell(r, 8), QStringLiteral("0.000"));
    }
}

void writeAveragePieceVolume(KontrolllisteBlock& block, const KontrolllisteLot& lot, int r)
{
    // A lot that the average does not cover shows 0, never the lot before.
    block.lotDkub = 0;
    for (const QVariant& dkub : lot.averagePieceVolumes)
        block.lotDkub = numberOrZero(dkub);
    block.context.sheet.setNumberFormat(CellRange::cell(r, 10), QStringLiteral("0.000"));
    block.context.sheet.setValue(r, 10, block.lotDkub);
}

} // namespace

void writeVolumes(KontrolllisteBlock& block, const KontrolllisteLot& lot, int r)
{
    writeQuantities(block, lot, r);
    writeAveragePieceVolume(block, lot, r);
}

} // namespace kl
