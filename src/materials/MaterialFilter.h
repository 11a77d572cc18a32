#pragma once
// The material search list: every material of the library with its display name in one
// language, and the filters the user sets on it (name, group, country, reference, λ and μ
// limits). The rows are built once; filtering answers the passing rows' positions, so a
// keystroke in the name filter costs one pass over prepared lower-case names.
#include "materials/Material.h"

#include <string>
#include <vector>

namespace kivo {

class TMaterialList;

// One material as the search list shows it.
struct TMaterialRow {
    const TMaterial* Material = nullptr;
    std::string Name;    // display name: the name, and " (12.50 mm)" for a fixed thickness
    std::string SortKey; // lower-case name with the thickness zero-padded ("000,012.50")
    std::string Lower;   // lower-case name, searched by the name filter
    std::string Reference; // the material's source
};

// Filters; an empty text, a group of -1 and limits of 0 do not filter.
struct TMaterialFilter {
    std::string Name;      // a part of the display name, case ignored (trimmed)
    int Group = -1;        // material group 0..17
    std::string Country;   // materials without country always pass
    std::string Reference; // the source, case ignored
    double MuAbove = 0;    // μ min must be greater when above 0
    double LambdaBelow = 0; // λ must be smaller when above 0 and below 10000
};

// The display name of a material in a language index (see TMaterialRow::Name).
std::string MaterialDisplayName(const TMaterial& material, int language);
// Every material of the library, sorted by SortKey.
std::vector<TMaterialRow> MaterialRows(const TMaterialList& list, int language);
// The same for any set of materials (tests, benchmarks).
std::vector<TMaterialRow> MaterialRows(const std::vector<const TMaterial*>& materials, int language);
// True when the row passes every filter (its name part already trimmed and in lower case).
bool PassesFilter(const TMaterialRow& row, const TMaterialFilter& filter);
// Positions of the rows that pass, in order.
std::vector<int> FilterMaterialRows(const std::vector<TMaterialRow>& rows, const TMaterialFilter& filter);

} // namespace kivo
