#pragma once
// An index of the library's materials by a text key each material carries (its identifier,
// or the first part of it), compared without case. The keys are not copied: the table
// holds only the materials' addresses, in open addressing over a table whose size is a
// power of two and which is at most 70 % full. A loaded library holds tens of thousands of
// materials; one node per material and key, as a node-based map keeps, cost more memory
// than the materials' values and most of the time of entering them.
#include "helpers/Text.h"
#include "materials/Material.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kivo {

// Length of an identifier in GUID form without braces; a country variant of a material
// has the identifier of the general one followed by "." and the country code.
inline constexpr std::size_t kGuidLength = 36;

// FNV-1a over the bytes with ASCII letters lower-cased (as SameText compares), its upper
// half folded into the lower one (the table uses the low bits).
inline std::size_t CaselessKeyHash(std::string_view s)
{
    std::uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        h ^= (u >= 'A' && u <= 'Z') ? u + 32u : u;
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h ^ (h >> 32));
}

// KeyOf gives the key of a material; it must not change while the material is entered.
template <std::string_view (*KeyOf)(const TMaterial&)>
class TMaterialIndex {
public:
    std::size_t Size() const { return fCount; }
    // Forgets every material; the table keeps its size.
    void Clear()
    {
        std::fill(fSlots.begin(), fSlots.end(), nullptr);
        fCount = 0;
    }
    // Room for n materials without growing.
    void Reserve(std::size_t n)
    {
        if (n > Room())
            Resize(n);
    }
    // Enters m unless a material with the same key is entered already (that one stays).
    void Insert(TMaterial* m)
    {
        if (fCount + 1 > Room())
            Resize(std::max<std::size_t>(fCount + 1, fSlots.size()));
        if (TMaterial** slot = SlotFor(KeyOf(*m)); *slot == nullptr) {
            *slot = m;
            ++fCount;
        }
    }
    // The material entered under the key; none when there is none.
    TMaterial* Find(std::string_view key) const { return fCount == 0 ? nullptr : *SlotFor(key); }

private:
    // The slot holding the key, or the empty slot where it would go.
    TMaterial** SlotFor(std::string_view key) const
    {
        const std::size_t mask = fSlots.size() - 1;
        for (std::size_t i = CaselessKeyHash(key) & mask;; i = (i + 1) & mask) {
            TMaterial* const* slot = &fSlots[i];
            if (*slot == nullptr || SameText(KeyOf(**slot), key))
                return const_cast<TMaterial**>(slot);
        }
    }
    std::size_t Room() const { return fSlots.size() / 10 * 7; }
    void Resize(std::size_t n)
    {
        std::size_t size = 16;
        while (size / 10 * 7 < n)
            size *= 2;
        std::vector<TMaterial*> old(size, nullptr);
        old.swap(fSlots);
        for (TMaterial* m : old)
            if (m != nullptr)
                *SlotFor(KeyOf(*m)) = m;
    }

    std::vector<TMaterial*> fSlots;
    std::size_t fCount = 0;
};

} // namespace kivo
