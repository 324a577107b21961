#pragma once

#include <QDate>

namespace kl {

// The calendar year of the day three calendar months after today.
int budgetYear(const QDate& today);

// The one clock the program reads today from; tests set it.
class Clock {
public:
    static QDate today();
    // A fixed day for tests; an invalid date returns to the system clock.
    static void setToday(const QDate& day);
};

} // namespace kl
