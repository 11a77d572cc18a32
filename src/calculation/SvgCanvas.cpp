#include "calculation/SvgCanvas.h"

#include <cstdio>

namespace kivo {

namespace {

std::string Css(TColor c)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", RedOf(c), GreenOf(c), BlueOf(c));
    return buf;
}

// A coordinate in the shortest form ("12", "12.5").
std::string Num(double v)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string Escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

// The lines of one 8 x 8 hatch tile.
std::string HatchLines(int style)
{
    const std::string h = "M0 3.5H8", v = "M3.5 0V8", f = "M0 0L8 8M-1 7L1 9M7 -1L9 1", b = "M0 8L8 0M-1 1L1 -1M7 9L9 7";
    switch (style) {
    case bsHorizontal: return h;
    case bsVertical: return v;
    case bsFDiagonal: return f;
    case bsBDiagonal: return b;
    case bsCross: return h + v;
    case bsDiagCross: return f + b;
    default: return {};
    }
}

// Offset that puts a line of this width on pixel centres (odd widths) or edges (even).
double Centre(int width)
{
    return width % 2 == 1 ? 0.5 : 0.0;
}

} // namespace

TSvgCanvas::TSvgCanvas(int width, int height) : width_(width), height_(height) {}

std::string TSvgCanvas::FillOf()
{
    switch (Brush.Style) {
    case bsSolid: return Css(Brush.Color);
    case bsClear: return "none";
    default: break;
    }
    const auto key = std::make_pair(static_cast<int>(Brush.Style), Brush.Color);
    auto it = patterns_.find(key);
    if (it == patterns_.end())
        it = patterns_.emplace(key, "h" + std::to_string(patterns_.size())).first;
    return "url(#" + it->second + ")";
}

std::string TSvgCanvas::StrokeOf() const
{
    if (Pen.Style == TPenStyle::Clear || Pen.Width <= 0)
        return " stroke=\"none\"";
    std::string s = " stroke=\"" + Css(Pen.Color) + "\" stroke-width=\"" + std::to_string(Pen.Width) + "\"";
    if (Pen.Style == TPenStyle::Dash)
        s += " stroke-dasharray=\"" + std::to_string(3 * Pen.Width) + " " + std::to_string(2 * Pen.Width) + "\"";
    return s;
}

void TSvgCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    const int w = x2 - x1, h = y2 - y1;
    if (w <= 0 || h <= 0)
        return;
    const bool stroke = Pen.Style != TPenStyle::Clear && Pen.Width > 0;
    const std::string fill = FillOf();
    if (!stroke || w <= Pen.Width || h <= Pen.Width) {
        // Too small for an outline inside it: the pen covers it all.
        body_ += "<rect x=\"" + Num(x1) + "\" y=\"" + Num(y1) + "\" width=\"" + Num(w) + "\" height=\"" + Num(h) +
                 "\" fill=\"" + (stroke ? Css(Pen.Color) : fill) + "\"/>\n";
        return;
    }
    const double inset = Pen.Width / 2.0;
    body_ += "<rect x=\"" + Num(x1 + inset) + "\" y=\"" + Num(y1 + inset) + "\" width=\"" + Num(w - Pen.Width) +
             "\" height=\"" + Num(h - Pen.Width) + "\" fill=\"" + fill + "\"" + StrokeOf() + "/>\n";
}

void TSvgCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    const double inset = (Pen.Style == TPenStyle::Clear ? 0 : Pen.Width) / 2.0;
    const double rx = (x2 - x1) / 2.0 - inset, ry = (y2 - y1) / 2.0 - inset;
    if (rx <= 0 || ry <= 0)
        return;
    body_ += "<ellipse cx=\"" + Num((x1 + x2) / 2.0) + "\" cy=\"" + Num((y1 + y2) / 2.0) + "\" rx=\"" + Num(rx) +
             "\" ry=\"" + Num(ry) + "\" fill=\"" + FillOf() + "\"" + StrokeOf() + "/>\n";
}

void TSvgCanvas::Line(int x1, int y1, int x2, int y2)
{
    const TPoint points[2] = {{x1, y1}, {x2, y2}};
    Polyline(points);
}

void TSvgCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.size() < 2 || Pen.Style == TPenStyle::Clear)
        return;
    const double c = Centre(Pen.Width);
    std::string list;
    for (const auto& p : points) {
        if (!list.empty())
            list += ' ';
        list += Num(p.X + c) + "," + Num(p.Y + c);
    }
    body_ += "<polyline points=\"" + list + "\" fill=\"none\"" + StrokeOf() + "/>\n";
}

void TSvgCanvas::SetPixel(int x, int y, TColor colour)
{
    body_ += "<rect x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" width=\"1\" height=\"1\" fill=\"" + Css(colour) + "\"/>\n";
}

void TSvgCanvas::TextOut(int x, int y, std::string_view text)
{
    const int px = FontPixelSize(Font.Size);
    // The baseline lies an ascent below the top: about 0.93 em for a sans-serif face.
    body_ += "<text x=\"" + Num(x) + "\" y=\"" + Num(y + px * 0.93 + (TextHeight(text) - px * 1.17) / 2) +
             "\" font-size=\"" + Num(px) + "\" fill=\"" + Css(Font.Color) + "\">" + Escaped(text) + "</text>\n";
}

int TSvgCanvas::TextWidth(std::string_view text) const
{
    return EstimatedTextWidth(Font.Size, text);
}

int TSvgCanvas::TextHeight(std::string_view) const
{
    return EstimatedTextHeight(Font.Size);
}

std::string TSvgCanvas::Svg() const
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(width_) + "\" height=\"" + std::to_string(height_) + "\" viewBox=\"0 0 " +
                      std::to_string(width_) + " " + std::to_string(height_) + "\">\n";
    if (!patterns_.empty()) {
        out += "<defs>\n";
        for (const auto& [key, id] : patterns_)
            out += "<pattern id=\"" + id +
                   "\" patternUnits=\"userSpaceOnUse\" width=\"8\" height=\"8\"><path d=\"" + HatchLines(key.first) +
                   "\" stroke=\"" + Css(key.second) + "\" stroke-width=\"1\" fill=\"none\"/></pattern>\n";
        out += "</defs>\n";
    }
    out += "<g shape-rendering=\"crispEdges\" font-family=\"DejaVu Sans, Verdana, Arial, sans-serif\">\n";
    out += body_;
    out += "</g>\n</svg>\n";
    return out;
}

} // namespace kivo
