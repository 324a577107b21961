#pragma once

#include <QByteArrayView>
#include <optional>

namespace kl {

// The cores this process may run on: those of its CPU affinity, no more than
// its cgroup's CPU quota grants (cgroup v2 cpu.max, or v1 cfs quota and
// period), at least 1. std::thread::hardware_concurrency() sees neither.
int usableCores();

// The whole cores a quota grants, rounded up: "max 100000" or "200000 100000"
// of cpu.max, or a v1 quota and period ("-1" is no quota). None for no quota
// or a text that is none of these.
std::optional<int> coresOfCpuMax(QByteArrayView cpuMax);
std::optional<int> coresOfCfsQuota(QByteArrayView quota, QByteArrayView period);

// Threads that may work beside the one that asks, within the usable cores
// less its own, never more than limit, and under an address-space limit
// (ulimit -v) no more than a quarter of it holds: each thread takes its
// stack and, in glibc, a heap of 64 MB of addresses of its own.
int helperThreads(int limit);

// The address space a thread takes beside what it allocates.
inline constexpr long long kThreadAddressSpace = (64LL + 8LL) << 20;

} // namespace kl
