#include "climates/SearchText.h"

#include <algorithm>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace kivo {

std::string FoldForSearch(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    if (U_FAILURE(status))
        decomposed = source;
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            bare.append(c);
        i += U16_LENGTH(c);
    }
    bare.foldCase();
    std::string folded;
    bare.toUTF8String(folded);
    return folded;
}

bool FoldedContains(std::string_view foldedText, std::string_view foldedWanted)
{
    while (!foldedWanted.empty() && (foldedWanted.front() == ' ' || foldedWanted.front() == '\t'))
        foldedWanted.remove_prefix(1);
    while (!foldedWanted.empty() && (foldedWanted.back() == ' ' || foldedWanted.back() == '\t'))
        foldedWanted.remove_suffix(1);
    return foldedWanted.empty() || foldedText.find(foldedWanted) != std::string_view::npos;
}

bool FoldedPrefixMatch(std::string_view foldedText, std::string_view foldedTyped)
{
    const std::size_t n = std::min(foldedText.size(), foldedTyped.size());
    return n > 0 && foldedText.substr(0, n) == foldedTyped.substr(0, n);
}

} // namespace kivo
