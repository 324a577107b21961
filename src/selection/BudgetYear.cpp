/*
 * Derives the budget year by shifting the date, so 1 October 2024 already gives 2025; a valid
 * fixed day overrides today.
 */
#include "selection/BudgetYear.h"

namespace kl {

namespace {
QDate& fixedToday()
{
    static QDate day;
    return day;
}
} // namespace

int budgetYear(const QDate& today)
{
    return today.addMonths(3).year();
}

QDate Clock::today()
{
    return fixedToday().isValid() ? fixedToday() : QDate::currentDate();
}

void Clock::setToday(const QDate& day)
{
    fixedToday() = day;
}

} // namespace kl
