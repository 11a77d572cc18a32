#pragma once
// A canvas that draws nothing and keeps the list of drawing calls with the pen, brush and
// font each was made with, so that tests can read a drawing back call by call.
#include "calculation/Canvas.h"

#include <string>
#include <vector>

namespace kivo {

enum class TCanvasOp : std::uint8_t { Rectangle, Ellipse, Line, Polyline, Pixel, Text };

// One drawing call. Rectangle, Ellipse and Line keep their coordinates in R (a line from
// (Left, Top) to (Right, Bottom)); Polyline its points; Pixel (Left, Top) and the colour in
// Pen.Color; Text its position in (Left, Top), the text and the font.
struct TCanvasCall {
    TCanvasOp Op = TCanvasOp::Rectangle;
    TRect R;
    TPen Pen;
    TBrush Brush;
    TFont Font;
    std::vector<TPoint> Points;
    std::string Text;
};

class TRecordingCanvas final : public TCanvas {
public:
    std::vector<TCanvasCall> Calls;

    // Forgets the calls (keeps their memory) and resets pen, brush and font.
    void Clear();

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
    TCanvasCall& Add(TCanvasOp op, int x1, int y1, int x2, int y2);
};

} // namespace kivo
