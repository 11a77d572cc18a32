#include "calculation/InterfaceTable.h"

#include "calculation/UValue.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"

namespace kivo {

namespace {

std::string MaterialName(const TGlaserSection& g, size_t layer, int language)
{
    const TMaterial* m = layer < g.Layers.size() ? g.Layers[layer].Material : nullptr;
    return m != nullptr ? Trim(m->Name(language)) : std::string();
}

// "2 | 3 (laine de verre | béton)" for the boundary after layer index k.
std::string BoundaryCaption(const TGlaserSection& g, size_t k, int language)
{
    return IntToText(static_cast<long long>(k + 1)) + " | " + IntToText(static_cast<long long>(k + 2)) + " (" +
           MaterialName(g, k, language) + " | " + MaterialName(g, k + 1, language) + ")";
}

void Replace(std::string& text, std::string_view marker, const std::string& value)
{
    if (const size_t at = text.find(marker); at != std::string::npos)
        text.replace(at, marker.size(), value);
}

} // namespace

std::vector<TInterfaceRow> InterfaceTable(const TGlaserSection& g, int month, const TTextLookup& text, int language)
{
    std::vector<TInterfaceRow> rows;
    if (!GlaserCalculable(g.Flags) || month < 1 || month > 12 || g.SubLayers.empty())
        return rows;
    const size_t m = static_cast<size_t>(month);
    const TGlaserMonth& mo = g.Months[m];
    auto row = [&rows](TInterfaceKind kind, std::string caption, double x, double sd, double t, double psat,
                       double p) -> TInterfaceRow& {
        TInterfaceRow& r = rows.emplace_back();
        r.Kind = kind;
        r.Caption = std::move(caption);
        r.X = x;
        r.Sd = sd;
        r.T = t;
        r.Psat = psat;
        r.P = p;
        return r;
    };
    row(TInterfaceKind::InteriorAir, text("InteriorAir", "Air intérieur"), 0, 0, mo.Ti, mo.PsatTi, mo.Pi);
    row(TInterfaceKind::InteriorSurface, text("InteriorSurface", "Surface intérieure"), 0, 0, mo.ThetaSi, mo.PsatSi,
        mo.Pi);
    // A boundary is the exterior face of the last slice of its layer.
    for (size_t i = 0; i + 1 < g.SubLayers.size(); ++i) {
        const TGlaserSubLayer& s = g.SubLayers[i];
        if (g.SubLayers[i + 1].Layer == s.Layer)
            continue;
        const TGlaserSubMonth& sm = s.Months[m];
        TInterfaceRow& r = row(TInterfaceKind::Boundary, BoundaryCaption(g, static_cast<size_t>(s.Layer), language),
                               s.X, s.Xs, sm.T, sm.Psat, sm.P);
        r.Layer = s.Layer;
        r.Gc = sm.Gc;
        r.Ma = sm.Ma;
    }
    const TGlaserSubLayer& last = g.SubLayers.back();
    const TGlaserSubMonth& lm = last.Months[m];
    row(TInterfaceKind::ExteriorSurface, text("ExteriorSurface", "Surface extérieure"), last.X, last.Xs, lm.T, lm.Psat,
        lm.P);
    row(TInterfaceKind::ExteriorAir, text("ExteriorAir", "Air extérieur"), last.X, last.Xs, mo.Te, mo.PsatTe, mo.Pe);
    return rows;
}

std::vector<TCondensationZone> CondensationZones(const TGlaserSection& g, const TTextLookup& text, int language)
{
    std::vector<TCondensationZone> zones;
    if (!GlaserCalculable(g.Flags))
        return zones;
    for (size_t i = 0; i < g.Layers.size(); ++i) {
        const TGlaserLayer& l = g.Layers[i];
        for (const bool interface : {false, true}) {
            if (!(l.Flags & (interface ? glCondensationInterface : glCondensationInside)))
                continue;
            TCondensationZone z;
            z.Layer = static_cast<int>(i);
            z.Interface = interface;
            z.Caption = interface ? text("Interface", "Interface") + " " + BoundaryCaption(g, i, language)
                                  : text("Layer", "Couche") + " " + IntToText(static_cast<long long>(i + 1)) + " (" +
                                        MaterialName(g, i, language) + ")";
            const TMonthArray& ma = interface ? l.MaInterface : l.MaInside;
            for (int m = 1; m <= 12; ++m)
                if (ma[static_cast<size_t>(m)] > z.MaxWater) {
                    z.MaxWater = ma[static_cast<size_t>(m)];
                    z.Month = m;
                }
            zones.push_back(std::move(z));
        }
    }
    return zones;
}

std::string CondensationZoneText(const TCondensationZone& zone, const TTextLookup& text,
                                 const TMonthNameFunc& monthName, const TNumberText& number)
{
    std::string line = text("CondZoneAmount", "%zone% : %amount% g/m² en %month%");
    Replace(line, "%zone%", zone.Caption);
    Replace(line, "%amount%", number ? number(zone.MaxWater * 1000, 0) : FloatToInvariant(RoundTo(zone.MaxWater * 1000, 0)));
    Replace(line, "%month%", monthName ? monthName(zone.Month) : IntToText(zone.Month));
    return line;
}

} // namespace kivo
