#include "calculation/ConstructionDrawing.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace kivo {

namespace {

// Depths closer than this are one boundary, m.
constexpr double kDepthEps = 1e-12;
// The most waves an air layer gets (the well-ventilated class).
constexpr int kMaxWaves = 4;

int RoundEven(double x)
{
    return static_cast<int>(std::nearbyint(x));
}

const TMaterialGroup& GroupOf(int group)
{
    return kMaterialGroups[group >= 0 && static_cast<size_t>(group) < kMaterialGroups.size()
                               ? static_cast<size_t>(group)
                               : 0];
}

// Adds a depth boundary, keeping X ascending and free of near-duplicates.
void InsertDepth(std::vector<double>& x, double depth)
{
    const auto at = std::lower_bound(x.begin(), x.end(), depth);
    if ((at != x.end() && std::abs(*at - depth) <= kDepthEps) ||
        (at != x.begin() && std::abs(*(at - 1) - depth) <= kDepthEps))
        return;
    x.insert(at, depth);
}

// The layer of a section that fills the depth slot starting at x, or none.
TMatrixCell SlotCell(const TMatSection& section, double x)
{
    double start = section.Offset;
    for (size_t k = 0; k < section.Layers.size(); ++k) {
        const TLayer& layer = section.Layers[k];
        const double end = start + layer.Thickness;
        if (start - x > kDepthEps)
            break;
        if (end - x > kDepthEps)
            return {layer.Material, static_cast<std::int32_t>(k)};
        start = end;
    }
    return {};
}

std::vector<double> Differences(const std::vector<double>& v)
{
    std::vector<double> d;
    for (size_t i = 1; i < v.size(); ++i)
        d.push_back(v[i] - v[i - 1]);
    return d;
}

// Ventilated air: `count` waves down the cell, one cell width long, each 4 pixels lower.
void DrawAirWaves(TCanvas& canvas, int x1, int y1, int x2, int y2, int count)
{
    const int w = x2 - x1;
    if (w == 0)
        return;
    canvas.Pen = {kAirWaveColour, 1, TPenStyle::Solid};
    const double a = w / 2.0 - 3;
    std::vector<TPoint> points;
    for (int k = 1; k <= std::min(count, kMaxWaves); ++k) {
        points.clear();
        for (int y = y1; y <= y2; ++y)
            points.push_back(
                {RoundEven(x1 + 2 + a + a * std::sin(2 * std::numbers::pi * (y - y1 + 4 * k) / w)), y});
        canvas.Polyline(points);
    }
    canvas.Pen = {clBlack, 1, TPenStyle::Solid};
}

// Integrated heating: a centred grid of pipes, each a red ring around a light-blue one.
void DrawHeating(TCanvas& canvas, int x1, int y1, int x2, int y2)
{
    const int w = x2 - x1, h = y2 - y1;
    const int c = std::min({24, h - 2, w - 2});
    const bool near22 = c == 22 || c == 23;
    const int d = near22 ? 22 : c;
    const int e = c >= 24 ? 2 : near22 ? 1 : 0;
    const int f = d - 2 * e;
    if (f < 3)
        return;
    const int columns = (w - 2) / d, rows = (h - 2) / d;
    if (columns == 0 || rows == 0)
        return;
    const int left = x1 + (w - d * columns) / 2, top = y1 + (h - d * rows) / 2;
    canvas.Pen.Width = 2;
    canvas.Pen.Style = TPenStyle::Solid;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < rows; ++j) {
            const int cx = left + d * i + e, cy = top + e + d * j;
            canvas.Pen.Color = kHeatingInnerColour;
            if (f < 7)
                canvas.SetPixel(cx + (f - e) / 2, cy + (f - e) / 2, kHeatingInnerColour);
            else
                canvas.Ellipse(cx + 1, cy + 1, cx + f - e - 1, cy + f - e - 1);
            canvas.Pen.Color = kHeatingOuterColour;
            canvas.Ellipse(cx, cy, cx + f - e, cy + f - e);
        }
    canvas.Pen = {clBlack, 1, TPenStyle::Solid};
}

void DrawCell(TCanvas& canvas, const TLayer& layer, const TMaterial& material, int x1, int y1, int x2, int y2)
{
    const bool notRenewed = (layer.Options & loNR) != 0;
    const TColor colour = GroupColour(material.Group);
    canvas.Brush = {notRenewed ? Lighten(colour, kNotRenewedLighten) : colour, bsSolid};
    canvas.Rectangle(x1, y1, x2, y2);
    canvas.Brush = {notRenewed ? Lighten(clBlack, kNotRenewedLighten) : clBlack, GroupHatching(material.Group)};
    canvas.Rectangle(x1, y1, x2, y2);
    if (layer.AirOption > 0)
        DrawAirWaves(canvas, x1, y1, x2, y2, layer.AirOption);
    if ((layer.Options & loIH) != 0)
        DrawHeating(canvas, x1, y1, x2, y2);
}

} // namespace

TColor GroupColour(int group)
{
    return static_cast<TColor>(GroupOf(group).color) & 0xFFFFFF;
}

TBrushStyle GroupHatching(int group)
{
    return static_cast<TBrushStyle>(GroupOf(group).brushStyle);
}

std::vector<int> AllocatePixels(const std::vector<double>& fractions, int total, int minimum)
{
    const size_t n = fractions.size();
    double sum = std::accumulate(fractions.begin(), fractions.end(), 0.0);
    if (n == 0 || minimum < 0 || total <= 0 || sum == 0 || !std::isfinite(sum))
        return {};
    std::vector<double> f = fractions;
    const double m = static_cast<double>(minimum) / total;
    if (sum != 1) {
        for (auto& x : f)
            x /= sum;
        sum = 1;
    }
    for (auto& x : f)
        if (x < m) {
            sum += m - x;
            x = m;
        }
    if (sum != 1)
        for (auto& x : f)
            if (x > m)
                x /= sum;
    // Items too small for the minimum get it; the others share what is left.
    std::vector<int> p(n, 0);
    std::vector<bool> fixed(n, false);
    double fRem = 1, pRem = total;
    for (size_t i = 0; i < n; ++i)
        if (RoundEven(f[i] * total) < minimum) {
            p[i] = minimum;
            fixed[i] = true;
            fRem -= f[i];
            pRem -= minimum;
        }
    for (size_t i = 0; i < n; ++i)
        if (!fixed[i])
            p[i] = fRem > 0 ? RoundEven(f[i] / fRem * pRem) : 0;
    return p;
}

void BuildSectionMatrix(const TMatSections& sections, TMatSectionsMatrix& matrix)
{
    matrix.X.clear();
    matrix.Y.clear();
    matrix.Cells.clear();
    if (sections.empty())
        return;
    double running = 0;
    for (const auto& section : sections) {
        matrix.Y.push_back(running);
        running += section.Proportion;
        if (section.Layers.empty())
            continue;
        double depth = section.Offset;
        InsertDepth(matrix.X, depth);
        for (const auto& layer : section.Layers) {
            depth += layer.Thickness;
            InsertDepth(matrix.X, depth);
        }
    }
    matrix.Y.push_back(running);
    const size_t slots = matrix.X.empty() ? 0 : matrix.X.size() - 1;
    matrix.Cells.resize(sections.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        matrix.Cells[i].resize(slots);
        for (size_t j = 0; j < slots; ++j)
            matrix.Cells[i][j] = SlotCell(sections[i], matrix.X[j]);
    }
}

bool Layout(const TConstruction& construction, int width, int height, TGraphicPositions& positions, int minimum,
            int top, int left)
{
    positions.clear();
    TMatSectionsMatrix matrix;
    BuildSectionMatrix(construction.Sections, matrix);
    const std::vector<int> heights = AllocatePixels(Differences(matrix.Y), height - 2 * top, minimum);
    if (heights.empty())
        return false;
    const std::vector<int> widths = AllocatePixels(Differences(matrix.X), width - 2 * left, minimum);
    if (widths.empty())
        return false;
    const size_t n = heights.size();
    positions.resize(n + 1);
    positions[0].Y = top;
    for (size_t i = 0; i < n; ++i) {
        positions[i + 1].Y = positions[i].Y + heights[i];
        // Runs of slots of one layer (or of nothing) make one cell.
        const auto& cells = matrix.Cells[i];
        TGraphicsXPos& band = positions[i];
        band.X.push_back(left);
        for (size_t j = 0; j < cells.size();) {
            int w = 0;
            size_t k = j;
            for (; k < cells.size() && cells[k].Layer == cells[j].Layer; ++k)
                w += widths[k];
            band.Cells.push_back(cells[j]);
            band.X.push_back(band.X.back() + w);
            j = k;
        }
    }
    return true;
}

void DrawConstruction(const TConstruction& construction, TCanvas& canvas, int width, TGraphicPositions& positions,
                      bool release, int height)
{
    ClearCanvas(canvas, width, height, clWhite);
    Layout(construction, width, height, positions);
    canvas.Pen = {clBlack, 1, TPenStyle::Solid};
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        const TGraphicsXPos& band = positions[i];
        const TMatSection& section = construction.Sections[i];
        for (size_t j = 0; j < band.Cells.size(); ++j) {
            const TMatrixCell& cell = band.Cells[j];
            if (cell.Material == nullptr || cell.Layer < 0 || static_cast<size_t>(cell.Layer) >= section.Layers.size())
                continue;
            DrawCell(canvas, section.Layers[static_cast<size_t>(cell.Layer)], *cell.Material, band.X[j],
                     band.Y, band.X[j + 1], positions[i + 1].Y);
        }
    }
    if (release)
        positions.clear();
}

bool HitTest(const TGraphicPositions& positions, int x, int y, int& section, int& layer)
{
    for (size_t i = 0; i + 1 < positions.size(); ++i) {
        if (!(positions[i].Y < y && y < positions[i + 1].Y))
            continue;
        const TGraphicsXPos& band = positions[i];
        for (size_t j = 0; j + 1 < band.X.size() && j < band.Cells.size(); ++j)
            if (band.X[j] < x && x < band.X[j + 1]) {
                if (band.Cells[j].Layer < 0)
                    return false;
                section = static_cast<int>(i);
                layer = band.Cells[j].Layer;
                return true;
            }
        return false;
    }
    return false;
}

void ClearCanvas(TCanvas& canvas, int width, int height, TColor colour)
{
    canvas.Pen = {colour, 1, TPenStyle::Solid};
    canvas.Brush = {colour, bsSolid};
    canvas.Rectangle(-1, -1, width + 2, height + 2);
    canvas.Pen = {clBlack, 1, TPenStyle::Solid};
}

void DrawMaterialSwatch(const TMaterial& material, TCanvas& canvas, const TRect& rect)
{
    const TBrush kept = canvas.Brush;
    canvas.Brush = {GroupColour(material.Group), bsSolid};
    canvas.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
    canvas.Brush = {clBlack, GroupHatching(material.Group)};
    canvas.Rectangle(rect.Left, rect.Top, rect.Right, rect.Bottom);
    canvas.Brush = kept;
}

} // namespace kivo
