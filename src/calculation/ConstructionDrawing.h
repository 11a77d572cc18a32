#pragma once
// The construction drawing: the sections stacked as horizontal bands in proportion to
// their weights, each band cut into its layers from the interior face on the left to the
// exterior face on the right, coloured and hatched by material group, with waves in
// ventilated air layers and pipes in layers with integrated heating. The editor keeps the
// pixel positions of the cells to find the layer under the mouse; the main window, the
// material windows, the editor's tree and the reports draw material swatches.
#include "calculation/Canvas.h"
#include "materials/Construction.h"

#include <cstdint>
#include <vector>

namespace kivo {

// Layout defaults: smallest band or cell, top and left margins, pixels.
inline constexpr int kDrawMinimum = 6;
inline constexpr int kDrawMargin = 5;
// Colour of the waves of a ventilated air layer and of the heating pipes' two rings.
inline constexpr TColor kAirWaveColour = 12959278;
inline constexpr TColor kHeatingInnerColour = 16765702;
inline constexpr TColor kHeatingOuterColour = 11513;
// How far a not-renewed layer is lightened.
inline constexpr double kNotRenewedLighten = 0.55;

// The default colour and hatching of a material group (0..17; any other index: group 0).
TColor GroupColour(int group);
TBrushStyle GroupHatching(int group);

// Pixel sizes for the fractions: their sum is about `total`, none below `minimum` where
// possible, each rounded to the nearest integer (ties to even). Empty when there is no
// fraction, minimum < 0, total <= 0 or the fractions sum to 0. Fractions need not sum to
// 1; fractions below the minimum's share (also negative ones) are raised to it.
std::vector<int> AllocatePixels(const std::vector<double>& fractions, int total, int minimum);

// One cell of the depth grid: the layer (index in its section) that fills it, or none.
struct TMatrixCell {
    const TMaterial* Material = nullptr;
    std::int32_t Layer = -1;
    bool operator==(const TMatrixCell&) const = default;
};

// The common depth grid of all sections.
struct TMatSectionsMatrix {
    std::vector<double> X; // depth boundaries from the interior face, m, ascending, none within 1e-12
    std::vector<double> Y; // running sums of the section proportions, n + 1 values from 0
    // Cells[i][j]: the layer of section i between X[j] and X[j + 1].
    std::vector<std::vector<TMatrixCell>> Cells;
};

// Builds the grid from the layers' entered thicknesses and the sections' offsets; an
// empty section list gives an empty matrix. Zero-thickness layers fill no slot.
void BuildSectionMatrix(const TMatSections& sections, TMatSectionsMatrix& matrix);

// One band of the drawing: its top edge, the x edges of its cells (one more than cells)
// and the layer of each cell (Material null and Layer -1 for an empty stretch).
struct TGraphicsXPos {
    int Y = 0;
    std::vector<int> X;
    std::vector<TMatrixCell> Cells;
};
// One element per section and a last one that holds only the bottom edge of the last band.
using TGraphicPositions = std::vector<TGraphicsXPos>;

// Pixel positions of the drawing in a width x height box. Answers false and leaves the
// positions empty when there is nothing to lay out (no section, proportions or depths
// summing to 0, a box not larger than the margins).
bool Layout(const TConstruction& construction, int width, int height, TGraphicPositions& positions,
            int minimum = kDrawMinimum, int top = kDrawMargin, int left = kDrawMargin);

// Draws the construction on a white width x height box. The positions are those of the
// drawing; with release they are cleared at the end (the main window has no use for them).
void DrawConstruction(const TConstruction& construction, TCanvas& canvas, int width, TGraphicPositions& positions,
                      bool release, int height);

// The layer under the point (x, y): its section and layer index. False on an edge, outside
// the drawing or over an empty stretch.
bool HitTest(const TGraphicPositions& positions, int x, int y, int& section, int& layer);

// Fills (-1, -1, width + 2, height + 2) in the colour, then leaves a black pen of width 1.
void ClearCanvas(TCanvas& canvas, int width, int height, TColor colour);

// The material's pattern in the rectangle, outlined with the canvas's current pen: its
// group's colour, then its group's hatching in black. The brush is left as it was.
void DrawMaterialSwatch(const TMaterial& material, TCanvas& canvas, const TRect& rect);

} // namespace kivo
