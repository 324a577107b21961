#include "outside/workbook/Worksheet.h"
#include "reports/KontrolllisteSteps.h"

#include <QDate>

namespace kl {

namespace {

void writeBuyers(Worksheet& sheet, const KontrolllisteLot& lot, int r)
{
    QString strKunden;
    for (const QString& buyer : lot.buyers)
        strKunden += buyer + QStringLiteral(", ");
    if (!strKunden.isEmpty())
        strKunden.chop(2);
    sheet.setValue(r, 12, strKunden);
}

// Appends each invoice number on a line of its own.
void appendInvoices(Worksheet& sheet, const QStringList& invoices, int r, int column,
                    bool onlyBehindText)
{
    for (const QString& invoice : invoices) {
        const QString present = sheet.value(r, column).toString();
        if (onlyBehindText && present.isEmpty())
            continue;
        sheet.setValue(r, column, present + QLatin1Char('\n') + invoice);
    }
}

} // namespace

QString frei5Text(const QString& frei5)
{
    const QString head = frei5.left(10);
    QDate date;
    for (const char* format : {"dd.MM.yyyy", "yyyy-MM-dd", "dd/MM/yyyy"}) {
        date = QDate::fromString(head, QString::fromLatin1(format));
        if (date.isValid())
            break;
    }
    if (!date.isValid())
        return frei5;
    QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (frei5.size() > 10)
        text += QLatin1Char(' ') + frei5.right(8).replace(QLatin1Char('.'), QLatin1Char(':'));
    return text;
}

void writeParties(KontrolllisteBlock& block, const KontrolllisteLot& lot, int r)
{
    Worksheet& sheet = block.context.sheet;
    writeBuyers(sheet, lot, r);

    // The last owner row wins; a lot without one has no customer to look
    // invoices up for.
    for (const OwnerRow& owner : lot.owners) {
        if (owner.frei5.size() > 1)
            sheet.setValue(r, 11, frei5Text(owner.frei5));
        sheet.setValue(r, 13, owner.text3);
        sheet.setValue(r, 14, owner.a3Name);
        sheet.setValue(r, 15, owner.a2Name);
    }
    if (lot.owners.empty())
        return;
    appendInvoices(sheet, lot.a3Invoices, r, 12, true);
    appendInvoices(sheet, lot.a2Invoices, r, 13, false);
}

} // namespace kl
