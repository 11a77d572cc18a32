#include "calculation/Canvas.h"

#include <algorithm>
#include <cmath>

namespace kivo {

namespace {

// Nearest integer, ties to even (the drawings' rounding).
int RoundEven(double x)
{
    return static_cast<int>(std::nearbyint(x));
}

int Towards(int c, double x)
{
    const int v = x > 0 ? RoundEven(c + x * (255 - c)) : RoundEven(c + x * c);
    return std::clamp(v, 0, 255);
}

} // namespace

TColor Lighten(TColor colour, double x)
{
    if (x == 0 || std::isnan(x))
        return colour;
    x = std::clamp(x, -1.0, 1.0);
    return RgbColor(Towards(RedOf(colour), x), Towards(GreenOf(colour), x), Towards(BlueOf(colour), x));
}

int FontPixelSize(int pointSize)
{
    return RoundEven(pointSize * 96.0 / 72.0);
}

int EstimatedTextHeight(int pointSize)
{
    // A sans-serif line is about 1.2 em high: 8 points give 13 pixels, as on screen.
    return RoundEven(pointSize * 96.0 / 72.0 * 1.2);
}

int EstimatedTextWidth(int pointSize, std::string_view utf8)
{
    const auto chars = std::count_if(utf8.begin(), utf8.end(), [](char ch) {
        return (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    });
    return RoundEven(static_cast<double>(chars) * pointSize * 96.0 / 72.0 * 0.55);
}

} // namespace kivo
