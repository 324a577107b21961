#include "reports/KontrolllisteSteps.h"
#include "workbook/Worksheet.h"

#include <QDate>

namespace kl {

namespace {

void writeBuyers(Worksheet& sheet, const KontrolllisteLot& lot, int r)
{
    sheet.setValue(r, 12, joinedWithCommas(lot.buyers)); // strKunden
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

namespace {

// ASCII digits at [from, from + count) of text, or -1.
int digitsAt(const QString& text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The first ten characters as a date in one of the three fixed forms
// "dd.mm.yyyy", "yyyy-mm-dd" and "dd/mm/yyyy"; invalid for anything else.
QDate dateOfHead(const QString& frei5)
{
    if (frei5.size() < 10)
        return {};
    int day = -1;
    int month = -1;
    int year = -1;
    const QChar third = frei5.at(2);
    if ((third == u'.' || third == u'/') && frei5.at(5) == third) {
        day = digitsAt(frei5, 0, 2);
        month = digitsAt(frei5, 3, 2);
        year = digitsAt(frei5, 6, 4);
    } else if (frei5.at(4) == u'-' && frei5.at(7) == u'-') {
        year = digitsAt(frei5, 0, 4);
        month = digitsAt(frei5, 5, 2);
        day = digitsAt(frei5, 8, 2);
    }
    // The year 0 does not exist in the calendar.
    if (day < 0 || month < 0 || year <= 0)
        return {};
    return QDate(year, month, day);
}

} // namespace

QString joinedWithCommas(const QStringList& values)
{
    // Each value followed by ", ", the last separator cut off again.
    qsizetype length = 0;
    for (const QString& value : values)
        length += value.size() + 2;
    QString text;
    text.reserve(length);
    for (const QString& value : values)
        text.append(value).append(QLatin1String(", "));
    if (!text.isEmpty())
        text.chop(2);
    return text;
}

QString frei5Text(const QString& frei5)
{
    const QDate date = dateOfHead(frei5);
    if (!date.isValid())
        return frei5;
    // "dd.MM.yyyy" put together digit by digit: the locale's formatter reads
    // its pattern anew for every owner row.
    QString text;
    text.reserve(frei5.size() > 10 ? 19 : 10);
    const auto digits = [&text](int value, int divisor) {
        for (; divisor > 0; divisor /= 10)
            text += QChar(static_cast<char16_t>(u'0' + value / divisor % 10));
    };
    digits(date.day(), 10);
    text += QLatin1Char('.');
    digits(date.month(), 10);
    text += QLatin1Char('.');
    digits(date.year(), 1000);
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
