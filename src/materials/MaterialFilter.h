#pragma once
// The material search list: every material of the library with its display name in one
// language, and the filters the user sets on it (name, group, country, reference, λ and μ
// limits, year, life-cycle data), sortable by any column. The rows are built once; filtering answers the passing rows' positions, so a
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
    int Year = 0;          // year of the selling-from date
    bool HasLca = false;   // the material names a life-cycle category
};

// Filters; an empty text, a group of -1 and limits of 0 do not filter.
struct TMaterialFilter {
    std::string Name;      // a part of the display name, case ignored (trimmed)
    int Group = -1;        // material group 0..17
    std::string Country;   // materials without country always pass
    std::string Reference; // the source, case ignored
    double MuAbove = 0;    // μ min must be greater when above 0
    double LambdaBelow = 0; // λ must be smaller when above 0 and below 10000
    int YearFrom = 0;      // when above 0: sold since that year or later (materials without date fail)
    int YearTo = 0;        // when above 0: sold since that year or earlier (materials without date fail)
    int Lca = 0;           // life-cycle data: 0 any, 1 with a category, 2 without
};

// Columns of the search list, in order.
enum TMaterialColumn : int {
    mcName, mcLambda, mcMuMin, mcYear, mcReference, mcCountry, mcLca, mcPattern, mcColumnCount
};
// Position of a group in the pattern column's order (materials of a wall from the
// outside in, air and others last); 99 for an index out of range.
int GroupDisplayOrder(int group);

// The display name of a material in a language index (see TMaterialRow::Name).
std::string MaterialDisplayName(const TMaterial& material, int language);
// Every material of the library, sorted by SortKey.
std::vector<TMaterialRow> MaterialRows(const TMaterialList& list, int language);
// The same for any set of materials (tests, benchmarks).
std::vector<TMaterialRow> MaterialRows(const std::vector<const TMaterial*>& materials, int language);
// True when the row passes every filter (its name part already trimmed and in lower case).
bool PassesFilter(const TMaterialRow& row, const TMaterialFilter& filter);
// Sorts the rows by a column: names by their sort key, numbers as numbers, texts without
// regard to case, the life-cycle column with materials without category first, the
// pattern column by group order and hatching; ties by name. Stable.
void SortMaterialRows(std::vector<TMaterialRow>& rows, int column, bool ascending);
// Positions of the rows that pass, in order.
std::vector<int> FilterMaterialRows(const std::vector<TMaterialRow>& rows, const TMaterialFilter& filter);

} // namespace kivo
