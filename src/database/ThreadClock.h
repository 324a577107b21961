#pragma once

#include <ctime>

namespace kl {

// The processor time the calling thread has used, in milliseconds: the work
// of a statement, without the time its thread waited for a core.
inline double threadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace kl
