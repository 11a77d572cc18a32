#pragma once
// The condensation diagram of one section for one month: the layers as bands (their width
// by thickness, by equivalent air-layer thickness sd or by thermal resistance), the
// temperature, saturation-pressure and vapour-pressure curves through them with their
// scales (degrees C on the left, Pa on the right), and a strip below that marks where
// water condenses (blue) or evaporates (red) in the month.
#include "calculation/Canvas.h"
#include "calculation/Glaser.h"
#include "calculation/GlaserTexts.h"
#include "translation/TextLookup.h"

#include <string>

namespace kivo {

// What the width of a layer stands for.
inline constexpr int abscissaThickness = 0;
inline constexpr int abscissaSd = 1;         // equivalent air-layer thickness (the default)
inline constexpr int abscissaResistance = 2;

// Curve colours, also those of the editor's legend bars.
inline constexpr TColor kTemperatureColour = clNavy;
inline constexpr TColor kSaturationColour = 16720372;
inline constexpr TColor kVapourColour = 4474111;
// Marks of the condensation strip.
inline constexpr TColor kCondensationColour = clBlue;
inline constexpr TColor kEvaporationColour = clRed;

// How the editor and the reports draw it: font size in points, abscissa, smallest layer
// width in pixels (0: a layer whose value is 0 gets no width).
struct TDiagramSettings {
    int FontSize = 8;
    int Abscissa = abscissaSd;
    int MinimumWidth = 6;
};

// Draws the diagram of the calculated section g for month m (1..12) on a white
// width x height box (note the order: height, then width, as the editor calls it). A
// section that was not calculated or a month outside 1..12 leaves the box white. The
// legend of the strip is the manual text "CondensationZI".
void DrawCondensationDiagram(const TGlaserSection& g, int month, int fontSize, int abscissa, int minimum, int height,
                             int width, TCanvas& canvas, const TTextLookup& manualText = FrenchDefaults());
// The same with the editor's or the reports' settings; width before height here.
inline void DrawCondensationDiagram(const TGlaserSection& g, int month, const TDiagramSettings& s, int width,
                                    int height, TCanvas& canvas, const TTextLookup& manualText = FrenchDefaults())
{
    DrawCondensationDiagram(g, month, s.FontSize, s.Abscissa, s.MinimumWidth, height, width, canvas, manualText);
}

// The scale of a diagram axis: lowest and highest value and the step between labelled ticks.
struct TDiagramScale {
    double Min = 0, Max = 0, Step = 0;
};
// The pressure scale for the greater of the month's saturation pressures (Pa, > 0): from 0
// to one step above it; the step a power of 10, halved when fewer than 5 steps fit.
TDiagramScale PressureScale(double pmax);
// The temperature scale for the interior and exterior temperatures: the range rounded out
// to the step, one step lower at or below 0; equal temperatures get a range of 10 K.
TDiagramScale TemperatureScale(double ti, double te);

// The month a diagram shows by default: the first month of the results grid (the start
// of the condensation period, January when there is none).
int DefaultDiagramMonth(const TGlaserSection& g);

// The texts that go with the diagram in the editor's legend and under a diagram picture:
// the curves' captions and the month's conditions ("Janvier: Ti 20 °C, HRi 55 %, ...").
struct TDiagramLegend {
    std::string Vapour, Saturation, Temperature, Strip, Month;
};
TDiagramLegend CondensationLegend(const TGlaserSection& g, int month, const TTextLookup& manualText,
                                  const TMonthNameFunc& monthName);

// A legend below a diagram: one line per curve with a bar of its colour, then the month's
// conditions, from (x, y); answers the height used in pixels.
int DrawCondensationLegend(const TDiagramLegend& legend, int x, int y, TCanvas& canvas);

} // namespace kivo
