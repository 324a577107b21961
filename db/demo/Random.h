#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace kl::demo {

// A small generator of its own (splitmix64), so that the same seed gives the
// same database with every compiler and library.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // A whole number from low to high, both included.
    int between(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // A number from low to high, rounded to the given decimals.
    double number(double low, double high, int decimals)
    {
        const double unit = static_cast<double>(next() >> 11) / 9007199254740992.0;
        const double scale = std::pow(10.0, decimals);
        return std::round((low + unit * (high - low)) * scale) / scale;
    }
    bool chance(int percent) { return between(1, 100) <= percent; }
    template <typename T> const T& pick(const std::vector<T>& items)
    {
        return items[next() % items.size()];
    }

private:
    std::uint64_t m_state;
};

} // namespace kl::demo
