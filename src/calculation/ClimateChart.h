#pragma once
// The monthly chart of a climate on the drawing canvas: irradiance as bars (global
// horizontal and south facade, W/m², left axis), the air temperature as a line (°C, its
// own axis on the right) and the relative humidity as a line (%, outer right axis) when
// the climate has it. The climate windows paint it through the QPainter canvas; reports
// and files can draw it on any other canvas.
#include "calculation/Canvas.h"
#include "climates/Meteo.h"

#include <array>
#include <string>

namespace kivo {

// The chart's texts in the user's language.
struct TClimateChartTexts {
    std::string Horizontal = "Rayonnement horizontal [W/m²]";
    std::string South = "Rayonnement façade sud [W/m²]";
    std::string Temperature = "Température [°C]";
    std::string Humidity = "Humidité relative [%]";
    std::array<std::string, 12> Months{"Jan", "Fév", "Mar", "Avr", "Mai", "Juin",
                                       "Juil", "Aoû", "Sep", "Oct", "Nov", "Déc"};
};

// Colours of the series (blue-green-red).
inline constexpr TColor kChartHorizontalColour = RgbColor(0xF2, 0xB1, 0x34);
inline constexpr TColor kChartSouthColour = RgbColor(0xE0, 0x6C, 0x2E);
inline constexpr TColor kChartTemperatureColour = RgbColor(0xC0, 0x1F, 0x1F);
inline constexpr TColor kChartHumidityColour = RgbColor(0x1F, 0x5F, 0xC0);

// A round axis step (1, 2, 2.5 or 5 times a power of ten) that cuts the span into about `parts`.
double NiceStep(double span, int parts);

// Draws the chart of the monthly values filling width x height from the canvas origin,
// on a white ground. A plot too small to read draws the frame only.
void DrawClimateChart(const TMeteoData& data, TCanvas& canvas, int width, int height,
                      const TClimateChartTexts& texts = {});

} // namespace kivo
