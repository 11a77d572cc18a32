#pragma once
// Life-cycle totals of a construction per m2 of element: every material layer counted
// with the impacts of its life-cycle category (global warming potential, non-renewable
// primary energy, ecological scarcity points), in the quantity per m2 of element that
// the category's unit asks for, and the sections weighted by their share of the area.
// Life cycle is not the thermal calculation: layers outside a ventilated air space count.
// A catalogue variation carries its element totals itself ("vlcia" records).
#include "materials/Construction.h"
#include "materials/LcaCategories.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kivo {

class TOMatdb_variation;

// The totals of one element, per m2 of element.
struct TLcaTotals {
    double Gwp = 0;        // global warming potential, kg CO2-eq per m2
    double Nre = 0;        // non-renewable primary energy, kWh oil-eq per m2
    double Ubp = 0;        // ecological scarcity, points per m2
    int CountedLayers = 0; // layers whose impacts are in the sums
    int MissingLayers = 0; // layers without a usable category: none, unknown, or a unit not per m2 of element
    std::vector<const TMaterial*> Missing; // the materials of those layers, each once, in order of appearance
    // Some impact is in the sums.
    bool HasValues() const { return CountedLayers > 0; }
    // The sums hold every layer that has a material impact.
    bool Complete() const { return CountedLayers > 0 && MissingLayers == 0; }
};

// The impacts of one category and what its unit counts.
struct TLcaCategoryValues {
    std::string Unit;   // "kg", "m2", "m3", "m", "pce"...
    double Density = 0; // kg/m3, for a material without its own
    double Nre = 0, Gwp = 0, Ubp = 0; // totals per unit
};

// The categories of a table by identifier (braces and case of the identifier do not matter).
class TLcaIndex {
public:
    TLcaIndex() = default;
    explicit TLcaIndex(const TLcaTable& table);
    // The category a material's "KBOB_eq" names; nullptr when none has that identifier.
    const TLcaCategoryValues* Find(std::string_view identifier) const;
    bool Empty() const { return fCategories.empty(); }

private:
    std::unordered_map<std::string, TLcaCategoryValues> fCategories;
};

// The quantity of a layer per m2 of element in a category's unit: "kg" density x thickness
// (the material's density, else the category's), "m3" the thickness, "m2" 1 (a product laid
// over the whole area); 0 when the unit cannot be counted per m2 of element or no density is known.
double LcaQuantityPerArea(std::string_view unit, double thickness, double materialDensity, double categoryDensity);

// The totals of a construction: every layer of every section with a share of the area
// (weights as the U-value takes them: proportion over the sum of the positive ones),
// leaving out layers of no thickness, air layers and layers not renewed. A layer whose
// material names no category, an unknown one, or one whose unit is not per kg, m3 or m2,
// counts as missing. Never throws.
TLcaTotals ConstructionLcaTotals(const TConstruction& construction, const TLcaIndex& categories);

// The totals a catalogue variation stores for a country (its "vlcia" record, else the
// general one): CO2_Eq, GreyEnergy, UBP. Counted as one complete layer when any is stored.
TLcaTotals VariationLcaTotals(const TOMatdb_variation& variation, std::string_view country);

} // namespace kivo
