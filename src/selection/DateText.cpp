/*
 * Filters keys typed into a date box and converts between date text and QDate. OnlyDate() sends
 * dots and digits to separate helpers that look at the text and caret as they are before the key
 * takes effect. The filter only steers typing, so readDate() still checks the whole text.
 */
#include "selection/DateText.h"

#include <QRegularExpression>

namespace kl {

namespace {

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr int kDot = 46;

// A second dot may not touch the first: in "12.3" the dot is at 1-based position 3, so carets 2
// and 3 are refused.
bool dotAllowed(const QString& text, int selStart)
{
    const qsizetype dots = text.count(QLatin1Char('.'));
    if (dots >= 2 || selStart < 1 || selStart > 5)
        return false;
    if (dots == 0)
        return true;
    const int dot = static_cast<int>(text.indexOf(QLatin1Char('.'))) + 1; // 1-based
    return selStart + 1 != dot && selStart != dot;
}

// A selection will be replaced, so any digit passes. Otherwise a full part takes no more: in
// "12.3.2024" the last dot gives 5 and four characters follow, so carets from 5 on are refused.
bool digitAllowed(const QString& text, int selStart, int selLength)
{
    if (selLength != 0)
        return true;
    const qsizetype dots = text.count(QLatin1Char('.'));
    if (dots == 0)
        return text.size() != 2;
    // The part after the first dot (one dot) or after the last one (two or more).
    const int dot = static_cast<int>(dots == 1 ? text.indexOf(QLatin1Char('.'))
                                               : text.lastIndexOf(QLatin1Char('.'))) +
                    1;
    const qsizetype after = text.size() - dot;
    const qsizetype full = dots == 1 ? 2 : 4;
    return !(selStart >= dot && after == full);
}

} // namespace

int OnlyDate(int keyAscii, const QString& text, int selStart, int selLength)
{
    if (keyAscii == kBackspace || keyAscii == kEnter)
        return keyAscii;
    if (keyAscii == kDot)
        return dotAllowed(text, selStart) ? keyAscii : 0;
    if (keyAscii >= '0' && keyAscii <= '9')
        return digitAllowed(text, selStart, selLength) ? keyAscii : 0;
    return 0;
}

std::optional<QDate> readDate(const QString& text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{2}|[0-9]{4})$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString yearText = match.captured(3);
    int year = yearText.toInt();
    if (yearText.size() == 2)
        year += year < 30 ? 2000 : 1900;
    // The pattern lets 31.02.2024 through; QDate makes it invalid and the check below drops it.
    const QDate day(year, match.captured(2).toInt(), match.captured(1).toInt());
    // Outside smalldatetime the list query would fail on the server.
    if (!day.isValid() || day < QDate(1900, 1, 1) || day > QDate(2079, 6, 6))
        return std::nullopt;
    return day;
}

QString dateText(const QDate& day)
{
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

} // namespace kl
