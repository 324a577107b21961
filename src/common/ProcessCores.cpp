/*
 * Works out how many cores the process may really use and, from that, how many helper threads are
 * worth starting. usableCores() takes the CPU affinity and lowers it to the tightest cgroup quota,
 * which is found by reading /proc/self/cgroup and walking up the matching folders under
 * /sys/fs/cgroup. Throughout, an empty optional means "no limit known", so unreadable or odd files
 * never reduce the count. helperThreads() then leaves one core to the caller and applies the
 * address-space limit.
 */
#include "common/ProcessCores.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>
#include <sched.h>
#include <sys/resource.h>

namespace kl {

namespace {

// Trimming drops the newline that ends such files. Empty text, as from a missing file, gives no
// number instead of 0.
std::optional<long long> wholeNumber(QByteArrayView text)
{
    bool ok = false;
    const long long number = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(number) : std::nullopt;
}

std::optional<int> coresOf(long long quota, long long period)
{
    if (quota <= 0 || period <= 0)
        return std::nullopt;
    // Rounded up, so a part of a core counts as one: 150000 of 100000 gives 249999 / 100000 = 2,
    // and 50000 gives 1.
    return static_cast<int>(std::max<long long>(1, (quota + period - 1) / period));
}

QByteArray fileText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096);
}

// The smallest quota on the way from the cgroup up to the root: a parent's
// quota binds its children too.
std::optional<int> quotaUpFrom(QByteArray path, const QString& root, bool v2)
{
    std::optional<int> smallest;
    for (;;) {
        const QString folder = root + QString::fromUtf8(path);
        const std::optional<int> cores =
            v2 ? coresOfCpuMax(fileText(folder + QStringLiteral("/cpu.max")))
               : coresOfCfsQuota(fileText(folder + QStringLiteral("/cpu.cfs_quota_us")),
                                 fileText(folder + QStringLiteral("/cpu.cfs_period_us")));
        if (cores && (!smallest || *cores < *smallest))
            smallest = cores;
        if (path.isEmpty() || path == "/")
            return smallest;
        // Steps to the parent: "/a/b" becomes "/a", then "/", whose own files are still read
        // before the loop returns.
        const qsizetype slash = path.lastIndexOf('/');
        path.truncate(slash <= 0 ? 1 : slash);
    }
}

// A missing value is no limit and not zero, so the other one wins; only two missing values give
// none.
std::optional<int> least(std::optional<int> a, std::optional<int> b)
{
    if (!a || !b)
        return a ? a : b;
    return std::min(*a, *b);
}

std::optional<int> cgroupCores()
{
    // "0::/path" for v2, "N:cpu,cpuacct:/path" for v1; a hybrid system lists
    // both.
    std::optional<int> cores;
    const QList<QByteArray> lines = fileText(QStringLiteral("/proc/self/cgroup")).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.size() < 3)
            continue;
        // Cut from the line and not taken from fields[2], because the path may itself hold colons:
        // "0::/a:b" skips 1 + 0 + 2 characters and keeps "/a:b".
        const QByteArray path = line.mid(fields[0].size() + fields[1].size() + 2);
        if (fields[0] == "0" && fields[1].isEmpty()) {
            cores = least(cores, quotaUpFrom(path, QStringLiteral("/sys/fs/cgroup"), true));
        } else if (fields[1].split(',').contains("cpu")) {
            // Only the first mount that exists is read. The controller name is compared whole, so
            // a "cpuset" line does not get here.
            for (const char* mount : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"}) {
                if (QFile::exists(QString::fromLatin1(mount))) {
                    cores = least(cores, quotaUpFrom(path, QString::fromLatin1(mount), false));
                    break;
                }
            }
        }
    }
    return cores;
}

} // namespace

std::optional<int> coresOfCpuMax(QByteArrayView cpuMax)
{
    const QList<QByteArray> fields = cpuMax.trimmed().toByteArray().split(' ');
    if (fields.isEmpty() || fields[0] == "max")
        return std::nullopt;
    const std::optional<long long> quota = wholeNumber(fields[0]);
    // A missing period counts as 100000 microseconds, the kernel's default; one that is present
    // but no number voids the quota.
    const std::optional<long long> period =
        fields.size() > 1 ? wholeNumber(fields[1]) : std::optional<long long>(100000);
    if (!quota || !period)
        return std::nullopt;
    return coresOf(*quota, *period);
}

std::optional<int> coresOfCfsQuota(QByteArrayView quota, QByteArrayView period)
{
    const std::optional<long long> q = wholeNumber(quota);
    const std::optional<long long> p = wholeNumber(period);
    if (!q || !p)
        return std::nullopt;
    return coresOf(*q, *p);
}

int usableCores()
{
    // Stays 1 when the affinity cannot be read, and no quota can then raise it.
    int cores = 1;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0)
        cores = std::max(1, CPU_COUNT(&set));
    if (const std::optional<int> quota = cgroupCores())
        cores = std::min(cores, *quota);
    return cores;
}

int helperThreads(int limit)
{
    // With 8 cores and a limit of 4 this gives 4, with one core 0. A negative limit is raised to 0
    // since std::clamp needs ordered bounds.
    int threads = std::clamp(usableCores() - 1, 0, std::max(0, limit));
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        // Under a limit of 1 GiB the quarter is 256 MiB, which holds three threads of 72 MiB;
        // below 288 MiB none fits and the caller works alone.
        const auto fitting = static_cast<long long>(space.rlim_cur / 4) / kThreadAddressSpace;
        threads = static_cast<int>(std::min<long long>(threads, fitting));
    }
    return threads;
}

} // namespace kl
