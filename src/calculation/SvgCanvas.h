#pragma once
// A canvas that writes Scalable Vector Graphics, without any graphics library: the
// drawings as vector files where Qt is not built (kivo-cli draw --output F.svg). Lines of
// odd width lie on pixel centres and shapes are drawn with crisp edges, so that the file
// looks like the raster drawing; hatched brushes become 8-pixel tile patterns.
#include "calculation/Canvas.h"

#include <map>
#include <string>

namespace kivo {

class TSvgCanvas final : public TCanvas {
public:
    // A drawing of width x height pixels.
    TSvgCanvas(int width, int height);

    // The complete SVG document (UTF-8).
    std::string Svg() const;

    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(std::span<const TPoint> points) override;
    void SetPixel(int x, int y, TColor colour) override;
    void TextOut(int x, int y, std::string_view text) override;
    // Estimated from the font size (EstimatedTextWidth, EstimatedTextHeight).
    int TextWidth(std::string_view text) const override;
    int TextHeight(std::string_view text) const override;

private:
    int width_, height_;
    std::string body_;
    std::map<std::pair<int, TColor>, std::string> patterns_; // (hatch, colour) -> id

    std::string FillOf();
    std::string StrokeOf() const;
};

} // namespace kivo
