#include "calculation/ClimateChart.h"

#include "helpers/Numbers.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kivo {
namespace {

int Round(double v) { return static_cast<int>(std::lround(v)); }

// Text centred vertically on y, left-aligned at x or right-aligned to x.
void Label(TCanvas& c, int x, int y, const std::string& text, bool rightAligned)
{
    const int w = c.TextWidth(text);
    c.TextOut(rightAligned ? x - w : x, y - c.TextHeight(text) / 2, text);
}

struct TLegendItem {
    TColor Colour;
    const std::string* Text;
    bool Bar;
};

// The legend above the plot, wrapped to the width; answers the y below it.
int DrawLegend(TCanvas& c, const std::vector<TLegendItem>& items, int left, int width, int lineH)
{
    int x = left;
    int y = 4;
    for (const TLegendItem& item : items) {
        const int w = 16 + c.TextWidth(*item.Text) + 16;
        if (x + w > width && x > left) {
            x = left;
            y += lineH + 2;
        }
        if (item.Bar) {
            c.Pen = {item.Colour, 1, TPenStyle::Clear};
            c.Brush = {item.Colour, bsSolid};
            c.Rectangle(x, y + lineH / 4, x + 12, y + lineH / 4 + lineH / 2);
        } else {
            c.Pen = {item.Colour, 2, TPenStyle::Solid};
            c.Line(x, y + lineH / 2, x + 12, y + lineH / 2);
        }
        c.Font.Color = clBlack;
        c.TextOut(x + 16, y, *item.Text);
        x += w;
    }
    return y + lineH;
}

} // namespace

double NiceStep(double span, int parts)
{
    const double raw = span / std::max(1, parts);
    const double magnitude = std::pow(10.0, std::floor(std::log10(std::max(raw, 1e-9))));
    for (const double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (raw <= f * magnitude)
            return f * magnitude;
    return 10 * magnitude;
}

void DrawClimateChart(const TMeteoData& data, TCanvas& c, int width, int height, const TClimateChartTexts& texts)
{
    c.Pen = {clWhite, 1, TPenStyle::Clear};
    c.Brush = {clWhite, bsSolid};
    c.Rectangle(0, 0, width + 1, height + 1);
    const int lineH = c.TextHeight("0");
    const int left = c.TextWidth("0000") + 14;
    const int right = width - (2 * c.TextWidth("-00") + 30);

    bool humidity = false;
    for (std::size_t m = 1; m <= 12; ++m)
        humidity = humidity || data.HumRelHum[m] >= 0;
    std::vector<TLegendItem> items{{kChartHorizontalColour, &texts.Horizontal, true},
                                   {kChartSouthColour, &texts.South, true},
                                   {kChartTemperatureColour, &texts.Temperature, false}};
    if (humidity)
        items.push_back({kChartHumidityColour, &texts.Humidity, false});
    const int top = DrawLegend(c, items, left, width, lineH) + 10;
    const int bottom = height - lineH - 10;
    c.Pen = {RgbColor(0x80, 0x80, 0x80), 1, TPenStyle::Solid};
    c.Brush = {clWhite, bsClear};
    c.Rectangle(left, top, right + 1, bottom + 1);
    if (right - left < 60 || bottom - top < 40)
        return;

    // Axis ranges: irradiance from 0; temperature around its values with 0 inside; humidity 0..100 %.
    double gMax = 0, tMin = 0, tMax = 0;
    for (std::size_t m = 1; m <= 12; ++m) {
        gMax = std::max({gMax, data.GH[m], data.GS[m]});
        tMin = std::min(tMin, data.TeMth[m]);
        tMax = std::max(tMax, data.TeMth[m]);
    }
    const double gStep = NiceStep(std::max(gMax, 50.0), 5);
    gMax = std::ceil(std::max(gMax * 1.05, 50.0) / gStep) * gStep; // headroom above the highest bar
    const double tStep = NiceStep(std::max(tMax - tMin, 10.0), 5);
    tMin = std::floor(tMin / tStep) * tStep;
    tMax = std::max(std::ceil(tMax / tStep) * tStep, tMin + tStep);
    const auto yOf = [&](double v, double lo, double hi) { return Round(bottom - (v - lo) / (hi - lo) * (bottom - top)); };
    const double slot = (right - left) / 12.0;
    const auto xOf = [&](int m) { return Round(left + (m - 0.5) * slot); };

    // Grid and the irradiance axis on the left.
    c.Pen = {RgbColor(0xE4, 0xE4, 0xE4), 1, TPenStyle::Solid};
    for (double g = gStep; g < gMax - 1e-9; g += gStep)
        c.Line(left + 1, yOf(g, 0, gMax), right, yOf(g, 0, gMax));
    c.Font.Color = clBlack;
    for (double g = 0; g <= gMax + 1e-9; g += gStep)
        Label(c, left - 6, yOf(g, 0, gMax), FloatToInvariant(g), true);
    // The temperature axis, then the humidity axis, on the right.
    const int tAxis = right + 6;
    const int hAxis = tAxis + c.TextWidth("-00") + 12;
    c.Font.Color = kChartTemperatureColour;
    for (double t = tMin; t <= tMax + 1e-9; t += tStep)
        Label(c, tAxis, yOf(t, tMin, tMax), FloatToInvariant(t), false);
    if (tMin < 0 && tMax > 0) {
        c.Pen = {Lighten(kChartTemperatureColour, 0.6), 1, TPenStyle::Dash};
        c.Line(left + 1, yOf(0, tMin, tMax), right, yOf(0, tMin, tMax));
    }
    if (humidity) {
        c.Font.Color = kChartHumidityColour;
        for (int h = 0; h <= 100; h += 20)
            Label(c, hAxis, yOf(h, 0, 100), std::to_string(h), false);
    }

    // Irradiance bars, horizontal and south facade side by side, and the month names.
    const int barW = std::max(1, Round(slot * 0.32));
    c.Pen = {clBlack, 1, TPenStyle::Clear};
    for (int m = 1; m <= 12; ++m) {
        const auto mm = static_cast<std::size_t>(m);
        const int x = xOf(m);
        c.Brush = {kChartHorizontalColour, bsSolid};
        c.Rectangle(x - barW, yOf(data.GH[mm], 0, gMax), x, bottom);
        c.Brush = {kChartSouthColour, bsSolid};
        c.Rectangle(x, yOf(data.GS[mm], 0, gMax), x + barW, bottom);
        c.Font.Color = clBlack;
        const std::string& name = texts.Months[mm - 1];
        c.TextOut(x - c.TextWidth(name) / 2, bottom + 2, name);
    }
    // The lines with their points.
    const auto line = [&](const TMonthlyValues& values, double scale, double lo, double hi, TColor colour) {
        std::array<TPoint, 12> points;
        for (int m = 1; m <= 12; ++m)
            points[static_cast<std::size_t>(m - 1)] = {xOf(m), yOf(values[static_cast<std::size_t>(m)] * scale, lo, hi)};
        c.Pen = {colour, 2, TPenStyle::Solid};
        c.Polyline(points);
        c.Pen = {colour, 1, TPenStyle::Solid};
        c.Brush = {colour, bsSolid};
        for (const TPoint& p : points)
            c.Ellipse(p.X - 2, p.Y - 2, p.X + 3, p.Y + 3);
    };
    line(data.TeMth, 1, tMin, tMax, kChartTemperatureColour);
    if (humidity)
        line(data.HumRelHum, 100, 0, 100, kChartHumidityColour);
}

} // namespace kivo
