#include "materials/RecordText.h"

#include <limits>
#include <new>
#include <stdexcept>

namespace kivo {

void TRecordText::Assign(std::string_view text)
{
    unsigned char bytes[sizeof fBytes] = {};
    if (text.size() <= kInPlace) {
        if (!text.empty()) {
            bytes[0] = static_cast<unsigned char>((text.size() << 1U) | 1U);
            std::memcpy(bytes + 1, text.data(), text.size());
        }
    } else {
        if (text.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("text of a record too long");
        const auto size = static_cast<std::uint32_t>(text.size());
        char* block = static_cast<char*>(::operator new(sizeof size + text.size()));
        std::memcpy(block, &size, sizeof size);
        std::memcpy(block + sizeof size, text.data(), text.size());
        std::memcpy(bytes, &block, sizeof block);
    }
    Release();
    std::memcpy(fBytes, bytes, sizeof fBytes);
}

void TRecordText::Release()
{
    if ((fBytes[0] & 1U) == 0)
        ::operator delete(Block());
}

} // namespace kivo
