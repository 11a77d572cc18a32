// The monthly climate chart on the recording canvas: one pair of irradiance bars per
// month, the temperature line through the twelve months, the humidity line only when the
// climate has humidities, and the axis steps.
#include "calculation/ClimateChart.h"
#include "calculation/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kivo {
namespace {

TMeteoData Bern()
{
    TMeteoData d;
    const double te[] = {-0.5, 0.8, 4.8, 8.6, 12.9, 16.4, 18.4, 17.7, 13.6, 9.2, 3.9, 0.6};
    for (std::size_t m = 1; m <= 12; ++m) {
        d.TeMth[m] = te[m - 1];
        d.GH[m] = 30 + 20 * static_cast<double>(6 - std::abs(static_cast<int>(m) - 7)) * 3;
        d.GS[m] = 60 + 5.0 * static_cast<double>(m);
        d.HumRelHum[m] = 0.8;
    }
    return d;
}

std::size_t Count(const TRecordingCanvas& c, TCanvasOp op, TColor colour, bool byBrush)
{
    return static_cast<std::size_t>(std::count_if(c.Calls.begin(), c.Calls.end(), [&](const TCanvasCall& k) {
        return k.Op == op && (byBrush ? k.Brush.Color == colour && k.Brush.Style == bsSolid : k.Pen.Color == colour);
    }));
}

TEST(ClimateChart, BarsLinesAndAxes)
{
    TRecordingCanvas canvas;
    TMeteoData data = Bern();
    DrawClimateChart(data, canvas, 640, 320);
    // 12 bars per series (the legend adds one swatch each).
    EXPECT_EQ(Count(canvas, TCanvasOp::Rectangle, kChartHorizontalColour, true), 13u);
    EXPECT_EQ(Count(canvas, TCanvasOp::Rectangle, kChartSouthColour, true), 13u);
    const auto temperature = std::find_if(canvas.Calls.begin(), canvas.Calls.end(), [](const TCanvasCall& k) {
        return k.Op == TCanvasOp::Polyline && k.Pen.Color == kChartTemperatureColour;
    });
    ASSERT_NE(temperature, canvas.Calls.end());
    ASSERT_EQ(temperature->Points.size(), 12u);
    // Colder months lie lower: January below July, points left to right.
    EXPECT_GT(temperature->Points[0].Y, temperature->Points[6].Y);
    EXPECT_LT(temperature->Points[0].X, temperature->Points[11].X);
    EXPECT_EQ(Count(canvas, TCanvasOp::Polyline, kChartHumidityColour, false), 1u);
    // A temperature below zero draws the dashed zero line.
    EXPECT_TRUE(std::any_of(canvas.Calls.begin(), canvas.Calls.end(),
                            [](const TCanvasCall& k) { return k.Op == TCanvasOp::Line && k.Pen.Style == TPenStyle::Dash; }));

    // Without humidities: no humidity line, axis or legend.
    for (std::size_t m = 1; m <= 12; ++m)
        data.HumRelHum[m] = -1;
    canvas.Clear();
    DrawClimateChart(data, canvas, 640, 320);
    EXPECT_EQ(Count(canvas, TCanvasOp::Polyline, kChartHumidityColour, false), 0u);
    EXPECT_FALSE(std::any_of(canvas.Calls.begin(), canvas.Calls.end(),
                             [](const TCanvasCall& k) { return k.Text == "Humidité relative [%]"; }));

    // Too small to read: the frame only.
    canvas.Clear();
    DrawClimateChart(data, canvas, 90, 60);
    EXPECT_EQ(Count(canvas, TCanvasOp::Polyline, kChartTemperatureColour, false), 0u);
}

TEST(ClimateChart, NiceSteps)
{
    struct TCase {
        double Span;
        int Parts;
        double Step;
    };
    for (const TCase& c : {TCase{250, 5, 50}, TCase{10, 5, 2}, TCase{23, 5, 5}, TCase{12, 5, 2.5}, TCase{0.7, 5, 0.2}})
        EXPECT_DOUBLE_EQ(NiceStep(c.Span, c.Parts), c.Step) << c.Span;
}

} // namespace
} // namespace kivo
