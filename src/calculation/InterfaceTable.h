#pragma once
// The condensation run told as a building physicist reads it: for one month, each layer
// boundary from the room to the outside with its temperature, saturation pressure and
// vapour pressure (the Glaser line), and in plain words where water condenses and how
// much.
#include "calculation/Glaser.h"
#include "calculation/GlaserTexts.h"
#include "translation/TextLookup.h"

#include <functional>
#include <string>
#include <vector>

namespace kivo {

// What a row of the interface table stands for.
enum class TInterfaceKind { InteriorAir, InteriorSurface, Boundary, ExteriorSurface, ExteriorAir };

// One row: a plane through the section in one month.
struct TInterfaceRow {
    TInterfaceKind Kind = TInterfaceKind::Boundary;
    int Layer = -1;        // boundary: the layer on its interior side (index in TGlaserSection::Layers)
    std::string Caption;   // "Surface intérieure", "2 | 3 (laine de verre | béton)", ...
    double X = 0;          // distance from the interior surface, m (0 for the air rows)
    double Sd = 0;         // equivalent air-layer thickness from the interior surface, m
    double T = 0;          // temperature, degrees C
    double Psat = 0;       // saturation pressure, Pa
    double P = 0;          // vapour pressure of the Glaser line, Pa
    double Gc = 0, Ma = 0; // water condensed (negative: dried) in the month and held at its end, kg/m2
};

// The rows of month m (1..12): the interior air, the interior surface, every boundary
// between two layers, the exterior surface and the exterior air. Empty when the section
// was not calculated or m is outside 1..12.
std::vector<TInterfaceRow> InterfaceTable(const TGlaserSection& g, int month, const TTextLookup& manualText,
                                          int language = 0);

// A place where water condenses in the year: inside a layer or at the boundary on a
// layer's exterior side, with the greatest amount it holds at the end of a month.
struct TCondensationZone {
    int Layer = 0;         // index in TGlaserSection::Layers
    bool Interface = false;
    std::string Caption;   // "Interface 2 | 3 (laine de verre | béton)" or "Couche 2 (laine de verre)"
    double MaxWater = 0;   // kg/m2
    int Month = 0;         // the month it is reached
};

// The zones in layer order (a layer's inside before its exterior boundary).
std::vector<TCondensationZone> CondensationZones(const TGlaserSection& g, const TTextLookup& manualText,
                                                 int language = 0);

// A number as the audience writes it (decimals given): the user's locale in windows, the
// report's language in reports, invariant in files.
using TNumberText = std::function<std::string(double value, int decimals)>;

// "Interface 2 | 3 (laine de verre | béton) : 1 507 g/m² en Janvier".
std::string CondensationZoneText(const TCondensationZone& zone, const TTextLookup& manualText,
                                 const TMonthNameFunc& monthName, const TNumberText& number);

} // namespace kivo
