#include "calculation/CondensationDiagram.h"

#include "calculation/ConstructionDrawing.h"
#include "calculation/UValue.h"
#include "helpers/Numbers.h"

#include <cmath>
#include <vector>

namespace kivo {

namespace {

constexpr int kSideMargin = 75;   // left and right of the layer bands: the scales
constexpr int kEdgeMargin = 15;   // above and below the layer bands
constexpr int kStub = 6;          // length of the air stubs at each face
constexpr int kCurveWidth = 2;
constexpr int kScaleTop = 30;     // y of the highest scale value
constexpr double kBandLighten = 0.6;

int RoundEven(double x)
{
    return static_cast<int>(std::nearbyint(x));
}

double LayerValue(const TGlaserLayer& l, int abscissa)
{
    switch (abscissa) {
    case abscissaThickness: return l.D;
    case abscissaResistance: return l.R;
    default: return l.D * l.Mu;
    }
}

double SubLayerValue(const TGlaserSubLayer& s, int abscissa)
{
    switch (abscissa) {
    case abscissaThickness: return s.D;
    case abscissaResistance: return s.R;
    default: return s.Sd;
    }
}

int GroupOfLayer(const TGlaserLayer& l)
{
    return l.Material != nullptr ? l.Material->Group : 0;
}

// Whether q is a whole number, allowing for the error of the division that gave it.
bool Whole(double q)
{
    return std::abs(q - std::round(q)) < 1e-9;
}

// 10^Trunc(log10(range)), halved when fewer than 5 steps fit.
double StepFor(double range)
{
    double s = std::pow(10.0, std::trunc(std::log10(range)));
    if (range / s < 5)
        s /= 2;
    return s;
}

// A vertical axis with its unit at the top.
struct TAxis {
    TDiagramScale Scale;
    int X = 0;            // x of the axis line
    int MajorFrom = 0, MajorTo = 0, MinorFrom = 0, MinorTo = 0; // tick x ranges
    int LabelX = 0;
    double K = 0;         // pixels per unit
    std::string Unit;
    int UnitX = 0;
    bool IntegerLabels = false;
};

int ValueY(const TAxis& a, int y0, double v)
{
    return y0 - RoundEven((v - a.Scale.Min) * a.K);
}

void DrawAxis(TCanvas& canvas, const TAxis& a, int height, int y0)
{
    canvas.Line(a.X, kEdgeMargin, a.X, height - 2 * kEdgeMargin);
    canvas.TextOut(a.UnitX, 1, a.Unit);
    const int t = canvas.TextHeight("20");
    const double s = a.Scale.Step;
    const long steps = std::lround((a.Scale.Max - a.Scale.Min) / s);
    for (long i = 0; i <= steps; ++i) {
        const double v = a.Scale.Min + static_cast<double>(i) * s;
        const int y = ValueY(a, y0, v);
        canvas.Line(a.MajorFrom, y, a.MajorTo, y);
        if (i < steps)
            for (int q = 1; q <= 9; ++q) {
                const int ym = ValueY(a, y0, v + q * s / 10);
                canvas.Line(a.MinorFrom, ym, a.MinorTo, ym);
            }
        const std::string label = a.IntegerLabels ? IntToText(RoundEven(v))
                                                  : FloatToGeneral(std::nearbyint(v * 10) / 10, '.');
        canvas.TextOut(a.LabelX, y - t / 2, label);
    }
}

} // namespace

TDiagramScale PressureScale(double pmax)
{
    if (!(pmax > 0) || !std::isfinite(pmax))
        return {0, 0, 0};
    const double s = StepFor(pmax);
    return {0, (std::trunc(pmax / s) + 1) * s, s};
}

TDiagramScale TemperatureScale(double ti, double te)
{
    double range = 10, tmax = te + 5, tmin = te - 5;
    if (ti != te) {
        range = std::abs(ti - te);
        tmax = std::max(ti, te);
        tmin = std::min(ti, te);
    }
    if (!std::isfinite(range) || range <= 0)
        return {0, 0, 0};
    const double s = StepFor(range);
    const double qmax = tmax / s, qmin = tmin / s;
    // Up to the next multiple of the step; down to one, and a step lower at or below 0.
    const double top = Whole(qmax) ? std::round(qmax) : tmax > 0 ? std::trunc(qmax) + 1 : std::trunc(qmax);
    const double base = Whole(qmin) ? std::round(qmin) : std::trunc(qmin);
    return {(tmin > 0 ? base : base - 1) * s, top * s, s};
}

int DefaultDiagramMonth(const TGlaserSection& g)
{
    return g.StartMonth >= 1 && g.StartMonth <= 12 ? g.StartMonth : 1;
}

void DrawCondensationDiagram(const TGlaserSection& g, int m, int fontSize, int abscissa, int minimum, int height,
                             int width, TCanvas& canvas, const TTextLookup& manualText)
{
    canvas.Font = {fontSize, clWindowText};
    ClearCanvas(canvas, width, height, clWhite);
    if (m < 1 || m > 12 || !GlaserCalculable(g.Flags) || g.Layers.empty() || g.SubLayers.empty())
        return;
    const TGlaserMonth& mo = g.Months[static_cast<size_t>(m)];
    const TDiagramScale pScale = PressureScale(std::max(mo.PsatTi, mo.PsatTe));
    const TDiagramScale tScale = TemperatureScale(mo.Ti, mo.Te);
    if (pScale.Step <= 0 || tScale.Step <= 0)
        return;

    // Layer bands.
    const size_t n = g.Layers.size();
    std::vector<double> values(n);
    for (size_t k = 0; k < n; ++k)
        values[k] = LayerValue(g.Layers[k], abscissa);
    const std::vector<int> widths = AllocatePixels(values, width - 2 * kSideMargin, minimum);
    std::vector<int> x(n + 1, kSideMargin);
    std::vector<double> perUnit(n, 0);
    for (size_t k = 0; k < n; ++k) {
        const int w = widths.empty() ? 0 : widths[k];
        x[k + 1] = x[k] + w;
        perUnit[k] = values[k] != 0 ? w / values[k] : 0;
    }
    const int bottom = height - 2 * kEdgeMargin;
    for (size_t k = 0; k < n; ++k) {
        const int group = GroupOfLayer(g.Layers[k]);
        canvas.Pen = {clSilver, 1, TPenStyle::Solid};
        canvas.Brush = {Lighten(GroupColour(group), kBandLighten), bsSolid};
        canvas.Rectangle(x[k], kEdgeMargin, x[k + 1], bottom);
        canvas.Brush = {clSilver, GroupHatching(group)};
        canvas.Rectangle(x[k], kEdgeMargin, x[k + 1], bottom);
    }
    canvas.Pen = {clBlack, 1, TPenStyle::Solid};

    // Scales: pressure on the right, temperature on the left.
    const int y0 = height - 3 * kEdgeMargin;
    TAxis p;
    p.Scale = pScale;
    p.X = width - kSideMargin + 3 * kStub + 12;
    p.MajorFrom = p.X - 1, p.MajorTo = p.X + 4, p.MinorFrom = p.X, p.MinorTo = p.X + 2;
    p.LabelX = p.X + 5, p.UnitX = p.X + 5;
    p.K = (y0 - kScaleTop) / pScale.Max;
    p.Unit = "[Pa]";
    p.IntegerLabels = true;
    DrawAxis(canvas, p, height, y0);
    TAxis t;
    t.Scale = tScale;
    t.X = kSideMargin - 3 * kStub - 12;
    t.MajorFrom = t.X - 4, t.MajorTo = t.X + 1, t.MinorFrom = t.X, t.MinorTo = t.X - 2;
    t.LabelX = kEdgeMargin, t.UnitX = kEdgeMargin;
    t.K = (y0 - kScaleTop) / (tScale.Max - tScale.Min);
    t.Unit = "[°C]";
    DrawAxis(canvas, t, height, y0);

    // The strip of condensation marks and its legend.
    const int stripLeft = t.X, stripRight = width - (kSideMargin - 3 * kStub - 12);
    canvas.Brush = {clSilver, bsSolid};
    canvas.Pen = {clSilver, 1, TPenStyle::Solid};
    canvas.Rectangle(stripLeft, height - 14, stripRight, height - 1);
    canvas.Brush.Style = bsClear;
    canvas.Pen = {clBlack, 1, TPenStyle::Solid};
    canvas.TextOut(stripLeft, height - kEdgeMargin - canvas.TextHeight("Tg"),
                   manualText("CondensationZI", "Zones/Interfaces de condensation"));

    // Curves: interior air, every sub-layer's exterior face, exterior air.
    const auto yT = [&](double v) { return ValueY(t, y0, v); };
    const auto yP = [&](double v) { return ValueY(p, y0, v); };
    const int x0 = kSideMargin, xIn = x0 - 2 * kStub, xMid = x0 - kStub;
    std::vector<TPoint> temperature{{xIn, yT(mo.Ti)}, {xMid, yT(mo.Ti)}, {x0, yT(mo.ThetaSi)}};
    std::vector<TPoint> saturation{{xIn, yP(mo.PsatTi)}, {xMid, yP(mo.PsatTi)}, {x0, yP(mo.PsatSi)}};
    std::vector<TPoint> vapour{{xIn, yP(mo.Pi)}, {x0, yP(mo.Pi)}};
    struct TMark {
        int From, To;
        bool Condensing;
    };
    std::vector<TMark> marks;
    int layer = -1, base = x0, xPrev = x0;
    double running = 0;
    for (const auto& s : g.SubLayers) {
        if (s.Layer != layer) {
            layer = s.Layer;
            running = 0;
            base = x[static_cast<size_t>(layer)];
        }
        running += SubLayerValue(s, abscissa);
        const int xs = base + RoundEven(perUnit[static_cast<size_t>(layer)] * running);
        const TGlaserSubMonth& sm = s.Months[static_cast<size_t>(m)];
        temperature.push_back({xs, yT(sm.T)});
        saturation.push_back({xs, yP(sm.Psat)});
        vapour.push_back({xs, yP(sm.P)});
        if (sm.Gc != 0)
            marks.push_back({xPrev, xs > xPrev ? xs : xPrev + 1, sm.Gc > 0});
        xPrev = xs;
    }
    const int xOut = xPrev + kStub, xEnd = xPrev + 2 * kStub;
    temperature.insert(temperature.end(), {{xOut, yT(mo.Te)}, {xEnd, yT(mo.Te)}});
    saturation.insert(saturation.end(), {{xOut, yP(mo.PsatTe)}, {xEnd, yP(mo.PsatTe)}});
    vapour.push_back({xEnd, yP(mo.Pe)});
    canvas.Pen = {kTemperatureColour, kCurveWidth, TPenStyle::Dash};
    canvas.Polyline(temperature);
    canvas.Pen = {kSaturationColour, kCurveWidth, TPenStyle::Solid};
    canvas.Polyline(saturation);
    canvas.Pen = {kVapourColour, kCurveWidth, TPenStyle::Solid};
    canvas.Polyline(vapour);
    for (const auto& mark : marks) {
        const TColor c = mark.Condensing ? kCondensationColour : kEvaporationColour;
        canvas.Pen = {c, 1, TPenStyle::Solid};
        canvas.Brush = {c, bsSolid};
        canvas.Rectangle(mark.From, height - 14, mark.To, height - 1);
    }
    canvas.Pen = {clBlack, 1, TPenStyle::Solid};
}

TDiagramLegend CondensationLegend(const TGlaserSection& g, int month, const TTextLookup& manualText,
                                  const TMonthNameFunc& monthName)
{
    TDiagramLegend legend;
    legend.Vapour = manualText("DiagramVapourPressure", "Pression de vapeur d'eau [Pa]");
    legend.Saturation = manualText("DiagramSaturationPressure", "Press. de saturation [Pa]");
    legend.Temperature = manualText("DiagramTemperature", "Temperature [°C]");
    legend.Strip = manualText("CondensationZI", "Zones/Interfaces de condensation");
    if (month >= 1 && month <= 12) {
        const TGlaserMonth& mo = g.Months[static_cast<size_t>(month)];
        const auto one = [](double v) { return FloatToGeneral(RoundTo(v, 1), '.'); };
        legend.Month = monthName(month) + ": Ti " + one(mo.Ti) + " °C, HRi " + one(mo.HRi * 100) + " %, Te " +
                       one(mo.Te) + " °C, HRe " + one(mo.HRe * 100) + " %";
    }
    return legend;
}

int DrawCondensationLegend(const TDiagramLegend& legend, int x, int y, TCanvas& canvas)
{
    const int line = canvas.TextHeight("Tg") + 4;
    int top = y;
    const std::pair<TColor, const std::string*> curves[] = {
        {kVapourColour, &legend.Vapour}, {kSaturationColour, &legend.Saturation},
        {kTemperatureColour, &legend.Temperature}};
    for (const auto& [colour, text] : curves) {
        canvas.Pen = {colour, 1, TPenStyle::Solid};
        canvas.Brush = {colour, bsSolid};
        canvas.Rectangle(x, top + line / 2 - 2, x + 24, top + line / 2 + 2);
        canvas.Brush.Style = bsClear;
        canvas.TextOut(x + 30, top + 2, *text);
        top += line;
    }
    canvas.Pen = {clBlack, 1, TPenStyle::Solid};
    if (!legend.Month.empty()) {
        canvas.TextOut(x, top + 2, legend.Month);
        top += line;
    }
    return top - y;
}

} // namespace kivo
