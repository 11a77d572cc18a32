#pragma once
// What the climates window asks of a climate: whether the user may change it and
// whether it passes the window's filters.
#include "climates/Meteo.h"

#include <string>
#include <string_view>

namespace kivo {

// A climate the user made or changed (level above 0): only these can be edited or deleted.
inline bool IsUserClimate(const TMeteo& climate) { return climate.Level > 0; }

// The filters of the climates window. An empty reference or country text with its
// flag set filters on the empty text; the name is what the user typed.
struct TClimateFilter {
    bool ByReference = false;
    std::string Reference;  // compared with the name of the climate's Reference, ignoring case
    bool ByCountry = false;
    std::string Country;    // a climate without a country passes every country filter
    std::string Name;       // contained in the climate's name, case and accents folded
};

// True when the climate passes every filter that is set.
bool ClimateMatches(const TMeteo& climate, const TClimateFilter& filter);

} // namespace kivo
