/*
 * Checks that a budget year is named after the calendar year it ends in, with 1 October opening
 * the next, and that the clock's day can be pinned.
 */
#include "selection/BudgetYear.h"

#include <gtest/gtest.h>

namespace {

TEST(BudgetYear, TurnsOnTheFirstOfOctober)
{
    const std::pair<QDate, int> cases[] = {{QDate(2026, 9, 30), 2026},
                                           {QDate(2026, 10, 1), 2027},
                                           {QDate(2026, 1, 1), 2026},
                                           {QDate(2026, 12, 31), 2027},
                                           {QDate(2024, 2, 29), 2024}};
    for (const auto& [day, year] : cases)
        EXPECT_EQ(kl::budgetYear(day), year) << day.toString(Qt::ISODate).toStdString();
}

TEST(Clock, GivesTheSetDayUntilReset)
{
    kl::Clock::setToday(QDate(2008, 9, 30));
    EXPECT_EQ(kl::Clock::today(), QDate(2008, 9, 30));
    // A null date lifts the pin; otherwise later tests in this process would still see 2008.
    kl::Clock::setToday(QDate());
    EXPECT_EQ(kl::Clock::today(), QDate::currentDate());
}

} // namespace
