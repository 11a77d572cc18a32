#include "materials/LcaTotals.h"

#include "helpers/Guid.h"
#include "helpers/Text.h"
#include "materials/MatDBRecords.h"

#include <algorithm>

namespace kivo {

namespace {

std::string IdentifierKey(std::string_view identifier)
{
    return UpperCase(AddBraces(identifier, true));
}

} // namespace

TLcaIndex::TLcaIndex(const TLcaTable& table)
{
    for (int i = 0; i < table.Count(); ++i) {
        TLcaCategoryValues v;
        v.Unit = TrimBlanks(table.Text(i, "Unit"));
        v.Density = table.Number(i, "density");
        v.Nre = table.Number(i, "nre");
        v.Gwp = table.Number(i, "gwp");
        v.Ubp = table.Number(i, "ubp");
        fCategories.emplace(IdentifierKey(table.Text(i, "uqId")), std::move(v)); // the first of a twice-listed one
    }
}

const TLcaCategoryValues* TLcaIndex::Find(std::string_view identifier) const
{
    const auto it = fCategories.find(IdentifierKey(identifier));
    return it == fCategories.end() ? nullptr : &it->second;
}

double LcaQuantityPerArea(std::string_view unit, double thickness, double materialDensity, double categoryDensity)
{
    if (SameText(unit, "kg")) {
        const double density = materialDensity > 0 ? materialDensity : categoryDensity;
        return density > 0 ? density * thickness : 0;
    }
    if (SameText(unit, "m3"))
        return thickness;
    if (SameText(unit, "m2"))
        return 1;
    return 0;
}

TLcaTotals ConstructionLcaTotals(const TConstruction& construction, const TLcaIndex& categories)
{
    TLcaTotals out;
    double total = 0;
    for (const TMatSection& s : construction.Sections)
        if (s.Proportion > 0)
            total += s.Proportion;
    if (total <= 0)
        return out;
    for (const TMatSection& s : construction.Sections) {
        if (s.Proportion <= 0)
            continue;
        const double share = s.Proportion / total;
        for (const TLayer& layer : s.Layers) {
            const TMaterial* m = layer.Material;
            const double d = EffectiveThickness(layer);
            // Air is no product; an existing layer kept in a renovation adds no new impact.
            if (layer.Thickness <= 0 || d <= 0 || (layer.Options & loNR) || (m != nullptr && m->IsAirLayer()))
                continue;
            const TLcaCategoryValues* c = m != nullptr && m->HasLcaRef() ? categories.Find(m->LcaRef) : nullptr;
            const double q = c != nullptr ? LcaQuantityPerArea(c->Unit, d, m->Density, c->Density) : 0;
            if (q <= 0) {
                ++out.MissingLayers;
                if (m != nullptr && std::find(out.Missing.begin(), out.Missing.end(), m) == out.Missing.end())
                    out.Missing.push_back(m);
                continue;
            }
            ++out.CountedLayers;
            out.Gwp += share * q * c->Gwp;
            out.Nre += share * q * c->Nre;
            out.Ubp += share * q * c->Ubp;
        }
    }
    return out;
}

TLcaTotals VariationLcaTotals(const TOMatdb_variation& variation, std::string_view country)
{
    TLcaTotals out;
    bool any = false;
    const auto value = [&](std::string_view path) {
        const auto v = variation.GetValue(country, {}, true, path);
        any = any || (v.has_value() && !PropValueText(*v).empty());
        return PropValueNumber(v);
    };
    out.Gwp = value("lcia.CO2_Eq");
    out.Nre = value("lcia.GreyEnergy");
    out.Ubp = value("lcia.UBP");
    out.CountedLayers = any ? 1 : 0;
    return out;
}

} // namespace kivo
