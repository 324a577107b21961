#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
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
        if (const uint32_t* known = find(value, hash))
            return {static_cast<Index>(*known), false};
        m_values.push_back(value);
        m_hashes.push_back(hash);
        const size_t index = m_values.size() - 1;
        enter(index);
        return {static_cast<Index>(index), true};
    }
    Index intern(const Value& value) { return insert(value).first; }

    const Value& operator[](Index index) const { return m_values[static_cast<size_t>(index)]; }
    const std::vector<Value>& values() const { return m_values; }
    size_t size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    void clear()
    {
        m_values.clear();
        m_hashes.clear();
        m_slots.clear();
        m_entered = 0;
    }
    // Takes values as they are: duplicates keep their own index, and
    // interning finds the first of them.
    void assign(std::vector<Value> values)
    {
        m_values = std::move(values);
        m_hashes.clear();
        m_slots.clear();
        m_entered = 0;
        for (size_t i = 0; i < m_values.size(); ++i) {
            const size_t hash = Hash{}(m_values[i]);
            const bool known = find(m_values[i], hash) != nullptr;
            m_hashes.push_back(hash);
            if (!known)
                enter(i);
        }
    }

private:
    static constexpr uint32_t kFree = UINT32_MAX;

    // A value's index with the upper half of its hash, so that probing
    // passes other values without reading them.
    struct Slot {
        uint32_t index = kFree;
        uint32_t check = 0;
    };
    static uint32_t checkOf(size_t hash)
    {
        return static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32);
    }

    // The index of a value equal to value, if any: open addressing with
    // linear probing, as a lookup per written cell wants few cache misses.
    const uint32_t* find(const Value& value, size_t hash) const
    {
        if (m_slots.empty())
            return nullptr;
        const size_t mask = m_slots.size() - 1;
        const uint32_t check = checkOf(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.index == kFree)
                return nullptr;
            if (slot.check == check && Equal{}(m_values[slot.index], value))
                return &slot.index;
        }
    }

    // Puts index into the table, which stays at most half full.
    void enter(size_t index)
    {
        if (2 * (m_entered + 1) > m_slots.size())
            grow();
        place(static_cast<uint32_t>(index));
        ++m_entered;
    }

    void place(uint32_t index)
    {
        const size_t hash = m_hashes[index];
        const size_t mask = m_slots.size() - 1;
        size_t i = hash & mask;
        while (m_slots[i].index != kFree)
            i = (i + 1) & mask;
        m_slots[i] = {index, checkOf(hash)};
    }

    void grow()
    {
        std::vector<uint32_t> entered;
        entered.reserve(m_entered);
        for (const Slot& slot : m_slots)
            if (slot.index != kFree)
                entered.push_back(slot.index);
        m_slots.assign(std::max<size_t>(16, 2 * m_slots.size()), Slot{});
        for (uint32_t index : entered)
            place(index);
    }

    std::vector<Value> m_values;
    std::vector<size_t> m_hashes; // per value
    std::vector<Slot> m_slots;    // a power of two; kFree where none
    size_t m_entered = 0;
};

} // namespace kl
