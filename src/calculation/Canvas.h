#pragma once
// The drawing surface of the construction drawing, the condensation diagram and the
// material swatches: an abstract raster canvas with a current pen, brush and font, as the
// drawings set them. The windows and reports paint through a QPainter adapter, kivo-cli
// writes SVG through TSvgCanvas, the tests read the calls back from TRecordingCanvas.
//
// Coordinates are integer pixels, origin at the top left. Colours are 24-bit values
// blue-green-red (0x800000 navy, 0xFF0000 blue, 0x0000FF red), the order the material
// groups store them in.
#include "materials/MatDBCodes.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kivo {

using TColor = std::uint32_t;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clWindowText = clBlack; // the text colour of the drawings

// Red, green and blue parts of a colour, 0..255.
inline constexpr int RedOf(TColor c) { return static_cast<int>(c & 0xFF); }
inline constexpr int GreenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
inline constexpr int BlueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
inline constexpr TColor RgbColor(int r, int g, int b)
{
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// The colour moved towards white (x > 0) or black (x < 0) by the fraction |x| of the way,
// each component rounded to the nearest integer, ties to even; x is limited to -1..1, and
// 0 answers the colour unchanged.
TColor Lighten(TColor colour, double x);

enum class TPenStyle : std::uint8_t { Solid, Dash, Clear };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::Solid;
    bool operator==(const TPen&) const = default;
};

// A brush: solid fill, no fill (bsClear), or hatch lines in its colour over what lies below.
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    bool operator==(const TBrush&) const = default;
};

// A font by size in points (drawn at 96 pixels per inch); the face is the canvas's own.
struct TFont {
    int Size = 8;
    TColor Color = clWindowText;
    bool operator==(const TFont&) const = default;
};

struct TPoint {
    int X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool operator==(const TRect&) const = default;
};

class TCanvas {
public:
    TPen Pen;
    TBrush Brush;
    TFont Font;

    virtual ~TCanvas() = default;
    // Fills (x1, y1)-(x2, y2) with the brush and outlines it with the pen; the right and
    // bottom edges are excluded.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    // The ellipse inscribed in the rectangle, filled and outlined as Rectangle.
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    // A line with the pen.
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // Connected lines through the points with the pen (one dash pattern along all of them).
    virtual void Polyline(std::span<const TPoint> points) = 0;
    // One pixel in the colour.
    virtual void SetPixel(int x, int y, TColor colour) = 0;
    // The text with its top left corner at (x, y), in the font, with no background.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    // Size of the text in the current font, pixels.
    virtual int TextWidth(std::string_view text) const = 0;
    virtual int TextHeight(std::string_view text) const = 0;
};

// Text metrics without a font engine, for the canvases that have none: the height of a
// line and an average width per character of a sans-serif face at the size in points.
int EstimatedTextHeight(int pointSize);
int EstimatedTextWidth(int pointSize, std::string_view utf8);
// The pixel size of a font of this many points at 96 pixels per inch.
int FontPixelSize(int pointSize);

} // namespace kivo
