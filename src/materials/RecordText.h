#pragma once
// The text of a record property in eight bytes. A loaded library holds millions of texts,
// most of them empty or a few characters long (country and language codes, units,
// numbers); a std::string takes 32 bytes for each. Up to seven characters are kept in
// place, longer texts in a block of their own with their length in front; an all-zero
// text is empty, so a zero-filled block of texts needs no construction.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kivo {

class TRecordText {
public:
    TRecordText() = default;
    ~TRecordText() { Release(); }
    TRecordText(const TRecordText&) = delete;
    TRecordText& operator=(const TRecordText&) = delete;

    std::string_view View() const
    {
        if ((fBytes[0] & 1U) != 0)
            return {reinterpret_cast<const char*>(fBytes + 1), static_cast<std::size_t>(fBytes[0] >> 1U)};
        const char* block = Block();
        if (block == nullptr)
            return {};
        std::uint32_t size = 0;
        std::memcpy(&size, block, sizeof size);
        return {block + sizeof size, size};
    }
    bool Empty() const { return View().empty(); }
    // Copies the characters first, so a text may be given a view of itself.
    void Assign(std::string_view text);
    void Clear()
    {
        Release();
        std::memset(fBytes, 0, sizeof fBytes);
    }

private:
    static constexpr std::size_t kInPlace = sizeof(char*) - 1;
    // The tag is the lowest bit of the first byte, which is the lowest byte of a block's
    // address (even) only on little-endian machines.
    static_assert(std::endian::native == std::endian::little, "TRecordText needs a little-endian machine");
    static_assert(sizeof(char*) == 8, "TRecordText needs 64-bit addresses");

    char* Block() const
    {
        char* block = nullptr;
        std::memcpy(&block, fBytes, sizeof block);
        return block;
    }
    void Release();

    alignas(8) unsigned char fBytes[8] = {};
};

static_assert(sizeof(TRecordText) == 8);

} // namespace kivo
