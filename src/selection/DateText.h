#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace kl {

// The key filter of the date boxes: the key code to use for a typed key
// (the same code, or 0 to refuse it), given the box's text, the caret
// position counted from 0 and the length of the selection.
int OnlyDate(int keyAscii, const QString& text, int selStart, int selLength);

// A typed date: day, month and year separated by dots, one or two digits for
// day and month, two or four for the year (00 to 29 are 2000 to 2029, 30 to
// 99 are 1930 to 1999). Only days the database's smalldatetime can hold
// (1900-01-01 to 2079-06-06) count. std::nullopt for anything else.
std::optional<QDate> readDate(const QString& text);

// "dd.mm.yyyy".
QString dateText(const QDate& day);

} // namespace kl
