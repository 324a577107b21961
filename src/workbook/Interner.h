#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kl {

// Each distinct value once, in the order first seen, under a stable index:
// the shared strings, the styles, the fonts, fills and borders of the
// styles part. Equal may be looser than ==, as long as Hash agrees with it.
template <typename Value, typename Index = uint32_t, typename Hash = std::hash<Value>,
          typename Equal = std::equal_to<Value>>
class Interner {
public:
    // The index of value, which is added at the end when it is new; second
    // tells whether it was.
    std::pair<Index, bool> insert(const Value& value)
    {
        const size_t hash = Hash{}(value);
        const auto [first, last] = m_index.equal_range(hash);
        for (auto it = first; it != last; ++it) {
            if (Equal{}(m_values[static_cast<size_t>(it->second)], value))
                return {it->second, false};
        }
        m_values.push_back(value);
        const auto index = static_cast<Index>(m_values.size() - 1);
        m_index.emplace(hash, index);
        return {index, true};
    }
    Index intern(const Value& value) { return insert(value).first; }

    const Value& operator[](Index index) const { return m_values[static_cast<size_t>(index)]; }
    const std::vector<Value>& values() const { return m_values; }
    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    void clear()
    {
        m_values.clear();
        m_index.clear();
    }
    // Takes values as they are: duplicates keep their own index, and
    // interning finds the first of them.
    void assign(std::vector<Value> values)
    {
        m_values = std::move(values);
        m_index.clear();
        for (size_t i = 0; i < m_values.size(); ++i) {
            const size_t hash = Hash{}(m_values[i]);
            const auto [first, last] = m_index.equal_range(hash);
            bool known = false;
            for (auto it = first; it != last && !known; ++it)
                known = Equal{}(m_values[static_cast<size_t>(it->second)], m_values[i]);
            if (!known)
                m_index.emplace(hash, static_cast<Index>(i));
        }
    }

private:
    std::vector<Value> m_values;
    std::unordered_multimap<size_t, Index> m_index; // hash -> index
};

} // namespace kl
