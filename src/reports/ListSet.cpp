/*
 * Makes display text of the chosen list numbers and the print date.
 */
#include "reports/ListSet.h"

#include <QDate>

namespace kl {

QString listSetText(const QStringList& listNumbers)
{
    QStringList quoted;
    quoted.reserve(listNumbers.size());
    for (const QString& number : listNumbers)
        quoted << QLatin1Char('\'') + number + QLatin1Char('\'');
    return quoted.join(QLatin1Char(','));
}

QString listNumbersForHeading(const QStringList& listNumbers)
{
    // Apostrophes and commas inside a number are treated like the added ones: "7'a" and "8,1" come
    // out as "7a, 8, 1".
    QString text = listSetText(listNumbers);
    text.remove(QLatin1Char('\''));
    text.replace(QLatin1String(","), QLatin1String(", "));
    return text;
}

QString printDateText(const QDate& today)
{
    return QStringLiteral("Druckdatum: ") + today.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace kl
