#pragma once
// Text comparison for what users type into search fields: case and accents do not
// matter, so "geneve", "GENEVE" and "genève" all find "GENÈVE", and "zurich" finds
// "Zürich". The folding follows Unicode: canonical decomposition, removal of the
// non-spacing marks that the decomposition split off, then full case folding
// ("ß" folds to "ss").
#include <string>
#include <string_view>

namespace kivo {

// The folded form of a UTF-8 text (UTF-8). Invalid bytes are kept as U+FFFD. Never throws.
std::string FoldForSearch(std::string_view text);
// True when the folded, trimmed `wanted` occurs in `foldedText` (already folded);
// an empty `wanted` matches everything.
bool FoldedContains(std::string_view foldedText, std::string_view foldedWanted);
// The rule of typing in a list: both folded texts agree over the length of the shorter,
// and neither is empty.
bool FoldedPrefixMatch(std::string_view foldedText, std::string_view foldedTyped);

} // namespace kivo
