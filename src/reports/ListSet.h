#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace kl {

// The selected list numbers travel as a list, so that a number with a comma
// or an apostrophe stays that one list. These give the texts that the sheets
// and the status line show.

// "'101','102'": each number in single quotes, joined by commas.
QString listSetText(const QStringList& listNumbers);

// "101, 102": the list set with its quotes removed and every comma followed
// by a blank, as the usage-proof sheets show it after "HAB: ".
QString listNumbersForHeading(const QStringList& listNumbers);

// "Druckdatum: 22.12.2026".
QString printDateText(const QDate& today);

} // namespace kl
