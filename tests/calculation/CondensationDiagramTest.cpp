// The condensation diagram on the recording canvas: scales, layer bands, the three curves
// and the marks of condensation and evaporation, on a small hand-made section whose pixels
// can be worked out by hand, and on a wall calculated by the Glaser run.
#include "calculation/CondensationDiagram.h"
#include "calculation/ConstructionDrawing.h"
#include "calculation/RecordingCanvas.h"
#include "calculation/SurfaceResistance.h"

#include "../materials/ConstructionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kivo;
using kivo::testing::TMaterialTable;

namespace {

std::vector<const TCanvasCall*> CallsOf(const TRecordingCanvas& canvas, TCanvasOp op)
{
    std::vector<const TCanvasCall*> out;
    for (const auto& c : canvas.Calls)
        if (c.Op == op)
            out.push_back(&c);
    return out;
}

// Rectangles of the strip filled in a colour.
std::vector<TRect> Marks(const TRecordingCanvas& canvas, TColor colour)
{
    std::vector<TRect> out;
    for (const auto* c : CallsOf(canvas, TCanvasOp::Rectangle))
        if (c->Brush == TBrush{colour, bsSolid} && c->R.Top == c->R.Bottom - 13)
            out.push_back(c->R);
    return out;
}

std::vector<std::string> Texts(const TRecordingCanvas& canvas)
{
    std::vector<std::string> out;
    for (const auto* c : CallsOf(canvas, TCanvasOp::Text))
        out.push_back(c->Text);
    return out;
}

TGlaserSubLayer Sub(int layer, double d, double sd, double r, double t, double psat, double p, double gc)
{
    TGlaserSubLayer s;
    s.Layer = layer;
    s.D = d;
    s.Sd = sd;
    s.R = r;
    s.Months[1].T = t;
    s.Months[1].Psat = psat;
    s.Months[1].P = p;
    s.Months[1].Gc = gc;
    return s;
}

// Two layers, sd 1 m (two sub-layers) and 3 m (one); in January water condenses at the two
// faces of the first layer's sub-layers and dries at the second layer's face.
struct THandMade {
    TMaterial insulation, concrete;
    TGlaserSection g;
    THandMade()
    {
        insulation.Group = 5;
        concrete.Group = 3;
        g.Layers.resize(2);
        g.Layers[0] = {.D = 0.1, .Lambda = 0.2, .Mu = 10, .R = 0.5, .Material = &insulation};
        g.Layers[1] = {.D = 0.1, .Lambda = 1, .Mu = 30, .R = 0.1, .Material = &concrete};
        g.SubLayers = {Sub(0, 0.05, 0.5, 0.25, 5, 870, 1000, 0.0005), Sub(0, 0.05, 0.5, 0.25, -5, 400, 400, 0.001),
                       Sub(1, 0.1, 3, 0.1, -9, 280, 230, -0.002)};
        TGlaserMonth& m = g.Months[1];
        m.Ti = 20, m.Te = -10, m.ThetaSi = 19;
        m.PsatTi = 2337, m.PsatTe = 260, m.PsatSi = 2200;
        m.Pi = 1200, m.Pe = 230;
        m.NoCondensation = false;
    }
};

} // namespace

TEST(DiagramScales, StepsAndRoundedEnds)
{
    struct Case {
        TDiagramScale scale, expected;
    };
    const Case cases[] = {
        {TemperatureScale(20, 20), {15, 25, 5}},     // equal temperatures: a 10 K range
        {TemperatureScale(20, -10), {-15, 20, 5}},   // step 10 halved; one step below
        {TemperatureScale(20, 0), {-5, 20, 5}},      // Tmin = 0 also goes one step lower
        {TemperatureScale(-2, 23), {-5, 25, 5}},     // 23 rounds up, -2 down
        {TemperatureScale(20, 2.5), {0, 20, 5}},     // 17.5 K: step 5; above 0 rounds down
        {TemperatureScale(20.3, 19.8), {19.5, 20.5, 0.5}}, // range 0.5: step 1 halved
        {PressureScale(2337), {0, 2500, 500}},       // step 1000 halved
        {PressureScale(6000), {0, 7000, 1000}},
        {PressureScale(500), {0, 600, 100}},         // 5 steps fit: the step stays
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(cases[i].scale.Min, cases[i].expected.Min, 1e-9) << i;
        EXPECT_NEAR(cases[i].scale.Max, cases[i].expected.Max, 1e-9) << i;
        EXPECT_NEAR(cases[i].scale.Step, cases[i].expected.Step, 1e-9) << i;
    }
    EXPECT_EQ(PressureScale(0).Step, 0);
}

TEST(CondensationDiagram, BandsScalesCurvesAndMarks)
{
    const THandMade h;
    TRecordingCanvas canvas;
    DrawCondensationDiagram(h.g, 1, TDiagramSettings{}, 400, 300, canvas);

    // Layer bands: sd 1 and 3 of 250 pixels give 62.5 and 187.5, rounded to even.
    const auto rects = CallsOf(canvas, TCanvasOp::Rectangle);
    ASSERT_GE(rects.size(), 6u);
    EXPECT_EQ(rects[0]->R, (TRect{-1, -1, 402, 302}));
    EXPECT_EQ(rects[1]->R, (TRect{75, 15, 137, 270}));
    EXPECT_EQ(rects[1]->Brush, (TBrush{Lighten(GroupColour(5), 0.6), bsSolid}));
    EXPECT_EQ(rects[1]->Pen.Color, clSilver);
    EXPECT_EQ(rects[2]->Brush, (TBrush{clSilver, bsCross}));
    EXPECT_EQ(rects[3]->R, (TRect{137, 15, 325, 270}));
    EXPECT_EQ(rects[5]->R, (TRect{45, 286, 355, 299})); // the strip

    // Axes and ticks: 0..2500 Pa by 500 on the right, -15..20 degrees by 5 on the left,
    // each interval with nine minor ticks.
    const auto lines = CallsOf(canvas, TCanvasOp::Line);
    EXPECT_EQ(lines.size(), 2u + 6 + 5 * 9 + 8 + 7 * 9);
    EXPECT_EQ(lines[0]->R, (TRect{355, 15, 355, 270}));
    EXPECT_EQ(lines[1]->R, (TRect{354, 255, 359, 255})); // 0 Pa on the base line
    EXPECT_EQ(lines[2]->R, (TRect{355, 251, 357, 251})); // 50 Pa: 4.5 pixels, to even
    const std::vector<std::string> texts = Texts(canvas);
    const std::vector<std::string> expected{"[Pa]", "0",   "500", "1000", "1500", "2000", "2500", "[°C]", "-15", "-10",
                                            "-5",   "0",   "5",   "10",   "15",   "20",   "Zones/Interfaces de condensation"};
    EXPECT_EQ(texts, expected);
    const auto textCalls = CallsOf(canvas, TCanvasOp::Text);
    EXPECT_EQ(textCalls[0]->R.Left, 360);
    EXPECT_EQ(textCalls[1]->R.Top, 255 - 13 / 2);
    EXPECT_EQ(textCalls.back()->R.Left, 45);
    EXPECT_EQ(textCalls.back()->R.Top, 300 - 15 - 13);
    EXPECT_EQ(textCalls.back()->Font, (TFont{8, clBlack}));

    // Curves from the interior air stub to the exterior one.
    const auto curves = CallsOf(canvas, TCanvasOp::Polyline);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0]->Pen, (TPen{kTemperatureColour, 2, TPenStyle::Dash}));
    EXPECT_EQ(curves[0]->Points, (std::vector<TPoint>{{63, 30}, {69, 30}, {75, 36}, {106, 126}, {137, 191},
                                                      {325, 216}, {331, 223}, {337, 223}}));
    EXPECT_EQ(curves[1]->Pen, (TPen{kSaturationColour, 2, TPenStyle::Solid}));
    EXPECT_EQ(curves[1]->Points.front(), (TPoint{63, 45}));
    EXPECT_EQ(curves[1]->Points[2], (TPoint{75, 57}));
    EXPECT_EQ(curves[2]->Pen, (TPen{kVapourColour, 2, TPenStyle::Solid}));
    EXPECT_EQ(curves[2]->Points, (std::vector<TPoint>{{63, 147}, {75, 147}, {106, 165}, {137, 219}, {325, 234},
                                                      {337, 234}}));

    // Two condensing faces, one drying.
    EXPECT_EQ(Marks(canvas, kCondensationColour), (std::vector<TRect>{{75, 286, 106, 299}, {106, 286, 137, 299}}));
    EXPECT_EQ(Marks(canvas, kEvaporationColour), (std::vector<TRect>{{137, 286, 325, 299}}));
    EXPECT_EQ(canvas.Pen, (TPen{clBlack, 1, TPenStyle::Solid}));
}

TEST(CondensationDiagram, AbscissaWithoutWidthAndTexts)
{
    THandMade h;
    h.g.Layers[1].Mu = 0; // no sd: without a minimum width the layer has none
    h.g.SubLayers[2].Sd = 0;
    TRecordingCanvas canvas;
    const TTextLookup keys = [](std::string_view key, std::string_view) { return "<" + std::string(key) + ">"; };
    DrawCondensationDiagram(h.g, 1, 8, abscissaSd, 0, 300, 400, canvas, keys);
    const auto curves = CallsOf(canvas, TCanvasOp::Polyline);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[2]->Points[2].X, 75 + 125);
    EXPECT_EQ(curves[2]->Points[4].X, 325); // on the left edge of the layer of no width
    EXPECT_EQ(Texts(canvas).back(), "<CondensationZI>");

    // By thickness with the minimum: 0.1 m each.
    canvas.Clear();
    DrawCondensationDiagram(h.g, 1, 8, abscissaThickness, 6, 300, 400, canvas);
    EXPECT_EQ(CallsOf(canvas, TCanvasOp::Polyline)[2]->Points[4].X, 325);
    EXPECT_EQ(CallsOf(canvas, TCanvasOp::Rectangle)[1]->R, (TRect{75, 15, 200, 270}));

    // Nothing calculated, or a month outside the year: a white box.
    for (int month : {0, 13}) {
        canvas.Clear();
        DrawCondensationDiagram(h.g, month, TDiagramSettings{}, 400, 300, canvas);
        EXPECT_EQ(canvas.Calls.size(), 1u) << month;
    }
    h.g.Flags = cfNoMu;
    canvas.Clear();
    DrawCondensationDiagram(h.g, 1, TDiagramSettings{}, 400, 300, canvas);
    EXPECT_EQ(canvas.Calls.size(), 1u);
}

TEST(CondensationDiagram, CalculatedWallMonthByMonth)
{
    TMaterialTable mats;
    auto add = [&mats](const char* id, double lambda, double mu, int group) {
        TMaterial& m = mats.Add(id, lambda, group);
        m.MuMin = m.MuMax = mu;
    };
    add("GYP", 0.25, 8, 0);
    add("INS", 0.04, 1, 5);
    add("WFB", 0.05, 5, 4);
    TMatSections sections = mats.Parse("001[1;0:0.0125@GYP;0.16@INS;0.06@WFB;]");
    ASSERT_EQ(sections.size(), 1u);
    const double te[] = {-4, -2, 6, 9, 13, 16, 18, 18, 14, 10, 2, -2};
    TMonthlyConditions c;
    for (size_t m = 1; m <= 12; ++m) {
        c.Ti[m] = 20, c.Te[m] = te[m - 1], c.HRi[m] = 0.55, c.HRe[m] = 0.85;
    }
    TGlaserSection g;
    RunGlaser(sections[0], envagExterior, envtypeWall, normIso, c, g);
    ASSERT_EQ(g.State, gsDriesOut);
    EXPECT_EQ(DefaultDiagramMonth(g), 11);

    TRecordingCanvas canvas;
    DrawCondensationDiagram(g, 7, TDiagramSettings{}, 500, 300, canvas);
    EXPECT_TRUE(Marks(canvas, kCondensationColour).empty()); // summer: nothing condenses
    EXPECT_TRUE(Marks(canvas, kEvaporationColour).empty());

    // November: water condenses at the insulation's exterior face, the left edge of the board.
    canvas.Clear();
    DrawCondensationDiagram(g, 11, TDiagramSettings{}, 500, 300, canvas);
    const auto rects = CallsOf(canvas, TCanvasOp::Rectangle);
    const int boardLeft = rects[5]->R.Left;
    const auto blue = Marks(canvas, kCondensationColour);
    ASSERT_EQ(blue.size(), 1u);
    EXPECT_EQ(blue[0].Right, boardLeft);
    EXPECT_TRUE(Marks(canvas, kEvaporationColour).empty());
    // The vapour pressure meets the saturation curve there.
    const auto curves = CallsOf(canvas, TCanvasOp::Polyline);
    const auto at = [&](const TCanvasCall* curve) {
        return std::find_if(curve->Points.begin(), curve->Points.end(), [&](const TPoint& p) { return p.X == boardLeft; })->Y;
    };
    EXPECT_EQ(at(curves[1]), at(curves[2]));

    // May: the water dries out.
    canvas.Clear();
    DrawCondensationDiagram(g, 5, TDiagramSettings{}, 500, 300, canvas);
    EXPECT_TRUE(Marks(canvas, kCondensationColour).empty());
    EXPECT_EQ(Marks(canvas, kEvaporationColour).size(), 1u);

    const auto legend = CondensationLegend(g, 11, FrenchDefaults(), [](int m) { return "M" + std::to_string(m); });
    EXPECT_EQ(legend.Vapour, "Pression de vapeur d'eau [Pa]");
    EXPECT_EQ(legend.Month, "M11: Ti 20 °C, HRi 55 %, Te 2 °C, HRe 85 %");
}
