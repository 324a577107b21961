#include "outside/database/Database.h"
#include "outside/workbook/Worksheet.h"
#include "reports/KontrolllisteSteps.h"

#include <QDate>

namespace kl {

namespace {

void writeBuyers(KontrolllisteBlock& block, const LotFilter& lot, int r)
{
    QString strKunden;
    RowSet rows = block.context.database.execute(buyersStatement(lot));
    for (; !rows.eof(); rows.moveNext())
        strKunden += rows.field(QStringLiteral("vorname")).toString() + QLatin1Char(' ') +
                     rows.field(QStringLiteral("name")).toString() + QStringLiteral(", ");
    if (!strKunden.isEmpty())
        strKunden.chop(2);
    block.context.sheet.setValue(r, 12, strKunden);
}

// Appends each invoice number on a line of its own.
void appendInvoices(KontrolllisteBlock& block, const SqlStatement& statement, int r, int column,
                    bool onlyBehindText)
{
    Worksheet& sheet = block.context.sheet;
    RowSet rows = block.context.database.execute(statement);
    for (; !rows.eof(); rows.moveNext()) {
        const QString present = sheet.value(r, column).toString();
        if (onlyBehindText && present.isEmpty())
            continue;
        sheet.setValue(r, column,
                       present + QLatin1Char('\n') +
                           rows.field(QStringLiteral("ABSCHLAGSRECHNUNG")).toString());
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

void writeParties(KontrolllisteBlock& block, const LotFilter& lot, int r)
{
    Worksheet& sheet = block.context.sheet;
    writeBuyers(block, lot, r);

    // The last owner row wins; a lot without one has no customer to look
    // invoices up for.
    bool hasOwner = false;
    QString strA3Kunde;
    QString strA2Kunde;
    RowSet owners = block.context.database.execute(ownersStatement(lot));
    for (; !owners.eof(); owners.moveNext()) {
        const QString frei5 = owners.field(QStringLiteral("frei5")).toString();
        if (frei5.size() > 1)
            sheet.setValue(r, 11, frei5Text(frei5));
        sheet.setValue(r, 13, owners.field(QStringLiteral("text3")).toString());
        sheet.setValue(r, 14, owners.field(QStringLiteral("a3_name")).toString());
        sheet.setValue(r, 15, owners.field(QStringLiteral("a2_name")).toString());
        strA3Kunde = owners.field(QStringLiteral("a3_kunde")).toString();
        strA2Kunde = owners.field(QStringLiteral("a2_kunde")).toString();
        hasOwner = true;
    }
    if (!hasOwner)
        return;
    appendInvoices(block, a3InvoicesStatement(strA3Kunde), r, 12, true);
    appendInvoices(block, a2InvoicesStatement(strA2Kunde), r, 13, false);
}

} // namespace kl
