#include "calculation/RecordingCanvas.h"

namespace kivo {

void TRecordingCanvas::Clear()
{
    Calls.clear();
    Pen = TPen();
    Brush = TBrush();
    Font = TFont();
}

TCanvasCall& TRecordingCanvas::Add(TCanvasOp op, int x1, int y1, int x2, int y2)
{
    TCanvasCall& c = Calls.emplace_back();
    c.Op = op;
    c.R = {x1, y1, x2, y2};
    c.Pen = Pen;
    c.Brush = Brush;
    return c;
}

void TRecordingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    Add(TCanvasOp::Rectangle, x1, y1, x2, y2);
}

void TRecordingCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    Add(TCanvasOp::Ellipse, x1, y1, x2, y2);
}

void TRecordingCanvas::Line(int x1, int y1, int x2, int y2)
{
    Add(TCanvasOp::Line, x1, y1, x2, y2);
}

void TRecordingCanvas::Polyline(std::span<const TPoint> points)
{
    Add(TCanvasOp::Polyline, 0, 0, 0, 0).Points.assign(points.begin(), points.end());
}

void TRecordingCanvas::SetPixel(int x, int y, TColor colour)
{
    Add(TCanvasOp::Pixel, x, y, x + 1, y + 1).Pen.Color = colour;
}

void TRecordingCanvas::TextOut(int x, int y, std::string_view text)
{
    TCanvasCall& c = Add(TCanvasOp::Text, x, y, x + TextWidth(text), y + TextHeight(text));
    c.Text.assign(text);
    c.Font = Font;
}

int TRecordingCanvas::TextWidth(std::string_view text) const
{
    return EstimatedTextWidth(Font.Size, text);
}

int TRecordingCanvas::TextHeight(std::string_view) const
{
    return EstimatedTextHeight(Font.Size);
}

} // namespace kivo
