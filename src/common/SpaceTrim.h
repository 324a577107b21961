#pragma once

#include <QString>

namespace kl {

// Removes leading and trailing blanks (U+0020) only; tabs and other white
// space stay, as the configuration file, the command line and the texts
// of the sheets expect.
inline QString trimSpaces(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace kl
