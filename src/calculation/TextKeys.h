#pragma once
// The dictionary keys that the calculations ask for, as stored in the dictionary
// ("manual_" + key for texts composed in code), so that the dictionary check can tell
// when one of them lacks a language.
#include <string>
#include <vector>

namespace kivo {

// Keys of the options summary, the condensation verdicts, grid captions, detail listing and
// the condensation diagram's texts.
std::vector<std::string> CalculationTextKeys();

} // namespace kivo
