#include "reports/LotKey.h"

#include <cmath>

namespace kl {

namespace {

QString withoutBlanks(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (QChar c : text) {
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            result += c;
    }
    return result;
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

int digitValue(QChar c, int base)
{
    // -1 stands for "no digit in this base", so an "8" ends an octal number.
    int value = -1;
    if (isDigit(c))
        value = c.unicode() - '0';
    else if (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'))
        value = c.toLower().unicode() - 'a' + 10;
    return value < base ? value : -1;
}

double prefixedValue(const QString& text, int base)
{
    // Starts after the two prefix characters and adds up in a double, so that a long key cannot
    // overflow an integer. "&H1FG" gives 1 * 16 + 15 = 31, and a bare "&H" gives 0.
    double value = 0;
    for (qsizetype i = 2; i < text.size(); ++i) {
        const int digit = digitValue(text.at(i), base);
        if (digit < 0)
            break;
        value = value * base + digit;
    }
    return value;
}

} // namespace

double lotKeyValue(const QString& key)
{
    const QString text = withoutBlanks(key);
    if (text.size() >= 2 && text.at(0) == QLatin1Char('&')) {
        const QChar kind = text.at(1).toUpper();
        if (kind == QLatin1Char('H'))
            return prefixedValue(text, 16);
        if (kind == QLatin1Char('O'))
            return prefixedValue(text, 8);
        return 0;
    }

    // The longest prefix that reads as a decimal number, in C notation.
    QString number;
    qsizetype i = 0;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        number += text.at(i++);
    // Digits count on either side of the point: ".5" gives 0.5, while a lone sign or point gives
    // 0.
    bool digits = false;
    while (i < text.size() && isDigit(text.at(i))) {
        number += text.at(i++);
        digits = true;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        number += text.at(i++);
        while (i < text.size() && isDigit(text.at(i))) {
            number += text.at(i++);
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < text.size() &&
        (text.at(i).toUpper() == QLatin1Char('E') || text.at(i).toUpper() == QLatin1Char('D'))) {
        // The exponent is gathered apart and joined only when it has digits: "12d+3" becomes
        // "12e+3" and gives 12000, while "12e" stays 12.
        qsizetype j = i + 1;
        QString exponent = QStringLiteral("e");
        if (j < text.size() && (text.at(j) == QLatin1Char('+') || text.at(j) == QLatin1Char('-')))
            exponent += text.at(j++);
        bool exponentDigits = false;
        while (j < text.size() && isDigit(text.at(j))) {
            exponent += text.at(j++);
            exponentDigits = true;
        }
        if (exponentDigits)
            number += exponent;
    }
    const double value = number.toDouble();
    // An exponent beyond the range of a double cannot be shown in a cell.
    return std::isfinite(value) ? value : 0;
}

} // namespace kl
