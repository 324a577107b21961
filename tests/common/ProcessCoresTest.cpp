/*
 * Checks how many cores the program takes to be usable: first from quota texts, which are plain
 * function calls, then under a CPU affinity that the test sets for its own thread. The second test
 * changes the state of the running process, so it must restore it.
 */
#include "common/ProcessCores.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

namespace kl {
namespace {

TEST(ProcessCores, QuotasGiveTheirWholeCoresRoundedUp)
{
    // 150000 of 100000 is one and a half cores, so 2; 50000 of 100000 is half a core, so 1.
    const struct {
        const char* cpuMax;
        std::optional<int> cores;
    } cases[] = {
        {"max 100000\n", std::nullopt},
        {"200000 100000\n", 2},
        {"150000 100000", 2},
        {"50000 100000", 1},
        {"100000", 1},
        {"", std::nullopt},
        {"garbage 100000", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(coresOfCpuMax(c.cpuMax), c.cores) << c.cpuMax;
    EXPECT_EQ(coresOfCfsQuota("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(coresOfCfsQuota("300000\n", "100000\n"), 3);
    EXPECT_EQ(coresOfCfsQuota("", "100000"), std::nullopt);
}

// What taskset does: the affinity counts, the machine's cores do not.
TEST(ProcessCores, TheAffinityBoundsTheCores)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof(before), &before), 0);
    EXPECT_LE(usableCores(), CPU_COUNT(&before));
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
    const int pinned = usableCores();
    const int helpers = helperThreads(10);
    // Restored before the results are checked, so the later tests get their cores back.
    sched_setaffinity(0, sizeof(before), &before);
    EXPECT_EQ(pinned, 1);
    // The calling thread fills the only core.
    EXPECT_EQ(helpers, 0);
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_LT(pinned, static_cast<int>(std::thread::hardware_concurrency()));
    }
    EXPECT_LE(helperThreads(2), 2);
}

} // namespace
} // namespace kl
