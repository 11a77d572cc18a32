// The construction drawing on the recording canvas: pixel allocation, the depth grid of
// sections with offsets and different depths, the layout of bands and cells, the hit test,
// and what is drawn in a cell (group colours and hatching, not-renewed layers, ventilated
// air layers, integrated heating).
#include "calculation/ConstructionDrawing.h"
#include "calculation/RecordingCanvas.h"
#include "calculation/SvgCanvas.h"

#include "../materials/ConstructionFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

using namespace kivo;
using kivo::testing::TMaterialTable;

namespace {

TMaterialTable DrawingMaterials()
{
    TMaterialTable t;
    t.Add("CON", 2.3, 3);           // concrete: cross-hatched diagonally
    t.Add("INS", 0.035, 5);         // insulation: cross-hatched
    t.Add("WOO", 0.13, kWoodGroup); // backward diagonal
    t.Add("FOIL", 0.2, 2);          // vapour barrier: vertical lines
    t.Add("AIR", 0.025, kAirGroup);
    t.Add("SCR", 1.4, 8);           // screed (mortar)
    return t;
}

TConstruction Build(const TMaterialTable& mats, const char* text)
{
    TConstruction c;
    c.Sections = mats.Parse(text);
    EXPECT_FALSE(c.Sections.empty()) << text;
    return c;
}

std::vector<const TCanvasCall*> CallsOf(const TRecordingCanvas& canvas, TCanvasOp op)
{
    std::vector<const TCanvasCall*> out;
    for (const auto& c : canvas.Calls)
        if (c.Op == op)
            out.push_back(&c);
    return out;
}

} // namespace

TEST(AllocatePixels, SizesMinimumsAndRounding)
{
    struct Case {
        std::vector<double> fractions;
        int total, minimum;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {{0.8, 0.2}, 190, 6, {152, 38}},                 // two section bands of a 200-pixel box
        {{0.2, 0.001, 0.2}, 390, 6, {192, 6, 192}},      // a 1 mm foil between two 200 mm layers
        {{2, 6}, 100, 0, {25, 75}},                      // fractions need not sum to 1
        {{0.25, 0.75}, 10, 0, {2, 8}},                   // 2.5 and 7.5: ties to the even pixel
        {{1, 3}, 250, 6, {62, 188}},                     // 62.5 and 187.5
        {{0.01, 0.99}, 100, 6, {6, 94}},                 // raised to the minimum, the rest shares
        {{0.2, 0, 0.8}, 100, 5, {19, 5, 76}},            // zero width raised to the minimum
        {{-1, 1, 1}, 100, 10, {10, 48, 48}},             // a negative fraction is raised too
        // Five tiny items push a small one below the minimum: it gets the minimum outright.
        {{0.001, 0.001, 0.001, 0.001, 0.001, 0.07, 0.925}, 100, 6, {6, 6, 6, 6, 6, 6, 71}},
        {{1}, 37, 6, {37}},
        {{}, 100, 6, {}},
        {{0.5, 0.5}, 0, 6, {}},
        {{0.5, 0.5}, 100, -1, {}},
        {{0, 0}, 100, 6, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllocatePixels(c.fractions, c.total, c.minimum), c.expected)
            << "total " << c.total << ", minimum " << c.minimum << ", " << c.fractions.size() << " fractions";
}

TEST(SectionMatrix, OffsetsDifferentDepthsAndZeroThickness)
{
    const auto mats = DrawingMaterials();
    // Section 1 starts 5 cm in and stops 10 cm later; section 0 has a layer of no thickness.
    const TConstruction c =
        Build(mats, "002[:0.1@CON;0@FOIL;0.2@INS;][RP=0.25;off=0.05:0.1@WOO;]");
    TMatSectionsMatrix m;
    BuildSectionMatrix(c.Sections, m);
    ASSERT_EQ(m.X.size(), 5u);
    const double x[] = {0, 0.05, 0.1, 0.15, 0.3};
    for (size_t j = 0; j < 5; ++j)
        EXPECT_NEAR(m.X[j], x[j], 1e-12) << j;
    EXPECT_EQ(m.Y, (std::vector<double>{0, 1, 1.25}));
    const TMaterial* con = mats.Find("CON");
    const TMaterial* ins = mats.Find("INS");
    const TMaterial* woo = mats.Find("WOO");
    EXPECT_EQ(m.Cells[0], (std::vector<TMatrixCell>{{con, 0}, {con, 0}, {ins, 2}, {ins, 2}}));
    EXPECT_EQ(m.Cells[1], (std::vector<TMatrixCell>{{}, {woo, 0}, {woo, 0}, {}}));

    BuildSectionMatrix({}, m);
    EXPECT_TRUE(m.X.empty() && m.Y.empty() && m.Cells.empty());
}

TEST(ConstructionLayout, BandsCellsAndEmptyStretches)
{
    const auto mats = DrawingMaterials();
    const TConstruction c = Build(mats, "002[:0.1@CON;0@FOIL;0.2@INS;][RP=0.25;off=0.05:0.1@WOO;]");
    TGraphicPositions pos;
    ASSERT_TRUE(Layout(c, 310, 200, pos));
    ASSERT_EQ(pos.size(), 3u);
    // Proportions 1 : 0.25 of 190 pixels; depth slots of 5, 5, 5 and 15 cm of 300 pixels.
    EXPECT_EQ(pos[0].Y, 5);
    EXPECT_EQ(pos[1].Y, 157);
    EXPECT_EQ(pos[2].Y, 195);
    EXPECT_EQ(pos[0].X, (std::vector<int>{5, 105, 305}));
    EXPECT_EQ(pos[0].Cells[1].Layer, 2); // the foil of no thickness has no cell
    EXPECT_EQ(pos[1].X, (std::vector<int>{5, 55, 155, 305}));
    EXPECT_EQ(pos[1].Cells[0].Layer, -1);
    EXPECT_EQ(pos[1].Cells[1].Layer, 0);
    EXPECT_EQ(pos[1].Cells[2].Layer, -1);
    EXPECT_TRUE(pos[2].X.empty());

    // A single layer fills the box less the margins.
    ASSERT_TRUE(Layout(Build(mats, "002[:0.2@CON;]"), 100, 50, pos));
    EXPECT_EQ(pos[0].X, (std::vector<int>{5, 95}));
    EXPECT_EQ(pos[1].Y, 45);

    // A 1 mm foil between two 200 mm layers still shows.
    ASSERT_TRUE(Layout(Build(mats, "002[:0.2@CON;0.001@FOIL;0.2@INS;]"), 400, 100, pos));
    EXPECT_EQ(pos[0].X, (std::vector<int>{5, 197, 203, 395}));

    // Nothing to lay out: no section, no depth, a box no larger than the margins.
    EXPECT_FALSE(Layout(TConstruction(), 400, 100, pos));
    EXPECT_TRUE(pos.empty());
    EXPECT_FALSE(Layout(Build(mats, "002[:0@CON;]"), 400, 100, pos));
    EXPECT_FALSE(Layout(Build(mats, "002[:0.2@CON;]"), 10, 100, pos));
    EXPECT_TRUE(pos.empty());
}

TEST(ConstructionLayout, HitTestInsideOnEdgesAndOverEmptyStretches)
{
    const auto mats = DrawingMaterials();
    const TConstruction c = Build(mats, "002[:0.1@CON;0@FOIL;0.2@INS;][RP=0.25;off=0.05:0.1@WOO;]");
    TGraphicPositions pos;
    ASSERT_TRUE(Layout(c, 310, 200, pos));
    struct Case {
        int x, y;
        bool hit;
        int section, layer;
    };
    const Case cases[] = {
        {50, 50, true, 0, 0},   {200, 50, true, 0, 2},  {100, 170, true, 1, 0},
        {105, 50, false, 0, 0}, // on the edge between two cells
        {50, 157, false, 0, 0}, // on the edge between two bands
        {30, 170, false, 0, 0}, // over the stretch section 1 does not reach
        {3, 50, false, 0, 0},   {50, 199, false, 0, 0}, {400, 50, false, 0, 0},
    };
    for (const auto& k : cases) {
        int section = -7, layer = -7;
        EXPECT_EQ(HitTest(pos, k.x, k.y, section, layer), k.hit) << k.x << "," << k.y;
        if (k.hit) {
            EXPECT_EQ(section, k.section) << k.x << "," << k.y;
            EXPECT_EQ(layer, k.layer) << k.x << "," << k.y;
        }
    }
}

TEST(Lighten, TowardsWhiteAndBlack)
{
    const TColor c = RgbColor(100, 0, 255);
    EXPECT_EQ(Lighten(c, 0), c);
    EXPECT_EQ(Lighten(c, 1), clWhite);
    EXPECT_EQ(Lighten(c, -1), clBlack);
    EXPECT_EQ(Lighten(c, 2), clWhite); // limited to the range
    EXPECT_EQ(Lighten(clBlack, 0.55), RgbColor(140, 140, 140));
    EXPECT_EQ(Lighten(c, 0.5), RgbColor(178, 128, 255)); // 177.5 and 127.5: ties to even
    EXPECT_EQ(Lighten(c, -0.25), RgbColor(75, 0, 191));  // 191.25
}

TEST(DrawConstruction, CellsInGroupColourAndHatching)
{
    const auto mats = DrawingMaterials();
    const TConstruction c = Build(mats, "002[:0.1@CON;0.1@WOO(ONR);]");
    TRecordingCanvas canvas;
    TGraphicPositions pos;
    DrawConstruction(c, canvas, 210, pos, false, 100);
    const auto rects = CallsOf(canvas, TCanvasOp::Rectangle);
    ASSERT_EQ(rects.size(), 5u);
    EXPECT_EQ(rects[0]->R, (TRect{-1, -1, 212, 102})); // the white background
    EXPECT_EQ(rects[0]->Brush, (TBrush{clWhite, bsSolid}));
    EXPECT_EQ(rects[1]->R, (TRect{5, 5, 105, 95}));
    EXPECT_EQ(rects[1]->Brush, (TBrush{GroupColour(3), bsSolid}));
    EXPECT_EQ(rects[2]->Brush, (TBrush{clBlack, bsDiagCross}));
    EXPECT_EQ(rects[2]->Pen, (TPen{clBlack, 1, TPenStyle::Solid}));
    // The not-renewed wood is lightened, its hatching grey.
    EXPECT_EQ(rects[3]->R, (TRect{105, 5, 205, 95}));
    EXPECT_EQ(rects[3]->Brush, (TBrush{Lighten(GroupColour(kWoodGroup), 0.55), bsSolid}));
    EXPECT_EQ(rects[4]->Brush, (TBrush{RgbColor(140, 140, 140), bsBDiagonal}));
    EXPECT_EQ(pos.size(), 2u); // kept for the hit test

    DrawConstruction(c, canvas, 210, pos, true, 100);
    EXPECT_TRUE(pos.empty());

    // An empty construction leaves the box white.
    canvas.Clear();
    DrawConstruction(TConstruction(), canvas, 210, pos, false, 100);
    EXPECT_EQ(canvas.Calls.size(), 1u);
}

TEST(DrawConstruction, VentilatedAirWaves)
{
    const auto mats = DrawingMaterials();
    // A slightly ventilated air layer of class 2 in a 40-pixel cell: two waves.
    const TConstruction c = Build(mats, "002[:0.05@CON;0.04@AIR(ASLE1000);0.05@CON;]");
    TRecordingCanvas canvas;
    TGraphicPositions pos;
    DrawConstruction(c, canvas, 150, pos, false, 60);
    ASSERT_EQ(pos[0].X, (std::vector<int>{5, 55, 95, 145}));
    const auto waves = CallsOf(canvas, TCanvasOp::Polyline);
    ASSERT_EQ(waves.size(), 2u);
    for (int k = 1; k <= 2; ++k) {
        const TCanvasCall& w = *waves[static_cast<size_t>(k - 1)];
        EXPECT_EQ(w.Pen, (TPen{kAirWaveColour, 1, TPenStyle::Solid}));
        ASSERT_EQ(w.Points.size(), 51u); // y 5..55
        for (const auto& p : w.Points) {
            const double a = 40 / 2.0 - 3;
            const int x = static_cast<int>(std::nearbyint(55 + 2 + a + a * std::sin(2 * std::numbers::pi * (p.Y - 5 + 4 * k) / 40)));
            ASSERT_EQ(p.X, x) << "wave " << k << " y " << p.Y;
        }
    }
    EXPECT_EQ(waves[0]->Points.front().Y, 5);
    EXPECT_EQ(waves[0]->Points.back().Y, 55);
    EXPECT_EQ(canvas.Pen, (TPen{clBlack, 1, TPenStyle::Solid}));
}

TEST(DrawConstruction, IntegratedHeatingPipes)
{
    const auto mats = DrawingMaterials();
    struct Case {
        int height;
        size_t ellipses, pixels;
    };
    // Cells 100 wide and 50, 25, 9 and 6 high: pipes of 24 (inset 2) in 4 x 2; of 22
    // (inset 1) in 4 x 1; of 7 in 14 x 1; of 4, too small for a ring inside: a pixel. A box
    // 14 high would leave 4 pixels, raised to the 6-pixel minimum.
    const Case cases[] = {{60, 16, 0}, {35, 8, 0}, {19, 28, 0}, {16, 24, 24}, {14, 24, 24}};
    for (const auto& k : cases) {
        TRecordingCanvas canvas;
        TGraphicPositions pos;
        DrawConstruction(Build(mats, "002[:0.1@SCR(OIH);]"), canvas, 110, pos, true, k.height);
        const auto ellipses = CallsOf(canvas, TCanvasOp::Ellipse);
        const auto pixels = CallsOf(canvas, TCanvasOp::Pixel);
        EXPECT_EQ(ellipses.size(), k.ellipses) << k.height;
        EXPECT_EQ(pixels.size(), k.pixels) << k.height;
        for (const auto* e : ellipses) {
            EXPECT_EQ(e->Pen.Width, 2);
            EXPECT_TRUE(e->Pen.Color == kHeatingInnerColour || e->Pen.Color == kHeatingOuterColour);
            EXPECT_EQ(e->Brush, (TBrush{clBlack, GroupHatching(8)})); // filled with the hatching
        }
        EXPECT_EQ(canvas.Pen, (TPen{clBlack, 1, TPenStyle::Solid}));
    }
    // 100 x 50 cell at (5, 5): 4 columns and 2 rows of 24 centred at left 7, top 6; the
    // first pipe at (9, 8): inner ring (10, 9, 26, 25), outer ring (9, 8, 27, 26).
    TRecordingCanvas canvas;
    TGraphicPositions pos;
    DrawConstruction(Build(mats, "002[:0.1@SCR(OIH);]"), canvas, 110, pos, true, 60);
    const auto ellipses = CallsOf(canvas, TCanvasOp::Ellipse);
    ASSERT_GE(ellipses.size(), 2u);
    EXPECT_EQ(ellipses[0]->R, (TRect{10, 9, 26, 25}));
    EXPECT_EQ(ellipses[0]->Pen.Color, kHeatingInnerColour);
    EXPECT_EQ(ellipses[1]->R, (TRect{9, 8, 27, 26}));
    EXPECT_EQ(ellipses[1]->Pen.Color, kHeatingOuterColour);
    // 100 x 6 cell: pipes of 4 from left 7, top 6; the first one's pixel at (9, 8).
    canvas.Clear();
    DrawConstruction(Build(mats, "002[:0.1@SCR(OIH);]"), canvas, 110, pos, true, 16);
    const auto pixels = CallsOf(canvas, TCanvasOp::Pixel);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[0]->R.Left, 9);
    EXPECT_EQ(pixels[0]->R.Top, 8);
    EXPECT_EQ(pixels[0]->Pen.Color, kHeatingInnerColour);
}

TEST(MaterialSwatch, GroupPatternWithTheCurrentPen)
{
    const auto mats = DrawingMaterials();
    TRecordingCanvas canvas;
    canvas.Pen = {clRed, 1, TPenStyle::Solid};
    canvas.Brush = {RgbColor(1, 2, 3), bsVertical};
    DrawMaterialSwatch(*mats.Find("INS"), canvas, {2, 3, 40, 20});
    ASSERT_EQ(canvas.Calls.size(), 2u);
    EXPECT_EQ(canvas.Calls[0].R, (TRect{2, 3, 40, 20}));
    EXPECT_EQ(canvas.Calls[0].Brush, (TBrush{GroupColour(5), bsSolid}));
    EXPECT_EQ(canvas.Calls[1].Brush, (TBrush{clBlack, bsCross}));
    EXPECT_EQ(canvas.Calls[1].Pen.Color, clRed);
    EXPECT_EQ(canvas.Brush, (TBrush{RgbColor(1, 2, 3), bsVertical}));
}

TEST(SvgCanvas, DrawingAsVectorFile)
{
    const auto mats = DrawingMaterials();
    TSvgCanvas svg(210, 100);
    TGraphicPositions pos;
    DrawConstruction(Build(mats, "002[:0.1@CON;0.1@INS;]"), svg, 210, pos, true, 100);
    svg.Font.Size = 8;
    svg.TextOut(5, 5, "R < 1 & \"U\"");
    const std::string s = svg.Svg();
    EXPECT_EQ(s.rfind("<?xml", 0), 0u);
    EXPECT_NE(s.find("width=\"210\" height=\"100\""), std::string::npos);
    // Two hatch tiles (diagonal cross of concrete, cross of insulation), each defined once.
    EXPECT_NE(s.find("<pattern id=\"h0\""), std::string::npos);
    EXPECT_NE(s.find("<pattern id=\"h1\""), std::string::npos);
    EXPECT_EQ(s.find("<pattern id=\"h2\""), std::string::npos);
    // Concrete's colour 0x399954 (blue-green-red) is red 54, green 99, blue 39 in CSS.
    EXPECT_NE(s.find("fill=\"#54993" ), std::string::npos);
    EXPECT_NE(s.find("R &lt; 1 &amp; &quot;U&quot;"), std::string::npos);
    EXPECT_EQ(s.substr(s.size() - 7), "</svg>\n");
}
