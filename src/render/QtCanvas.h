#pragma once
// The canvas of the drawings on a QPainter: widgets, report pages, printers and images.
// Rectangles, lines and curves stay on whole pixels (no anti-aliasing), as the layout
// computed them; only the pipe rings are anti-aliased. A solid rectangle is painted when
// the next call comes, so that a hatched one over it costs a single tiled fill.
#include "calculation/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <map>
#include <optional>
#include <tuple>
#include <utility>

namespace kivo {

class TQtCanvas final : public TCanvas {
public:
    // Draws through the painter, which must stay active while the canvas is used. The
    // painter's pen, brush, font and hints are restored when the canvas goes (after it has
    // painted what it still held back). Paint nothing else on the painter meanwhile.
    explicit TQtCanvas(QPainter& painter);
    ~TQtCanvas() override;
    TQtCanvas(const TQtCanvas&) = delete;
    TQtCanvas& operator=(const TQtCanvas&) = delete;

    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Line(int x1, int y1, int x2, int y2) override;
    void Polyline(std::span<const TPoint> points) override;
    void SetPixel(int x, int y, TColor colour) override;
    void TextOut(int x, int y, std::string_view text) override;
    // From the font's metrics (the font of Font.Size points at 96 pixels per inch).
    int TextWidth(std::string_view text) const override;
    int TextHeight(std::string_view text) const override;

private:
    QPainter& painter_;
    mutable std::optional<QFontMetrics> metrics_;
    mutable QFont font_;
    mutable int fontSize_ = -1;
    // A solid rectangle not painted yet: its fill colour and outline.
    struct TPendingFill {
        QRect Rect;
        TColor Colour;
        TPen Outline;
    };
    std::optional<TPendingFill> pendingFill_;
    std::map<std::tuple<TColor, TColor, int>, QImage> tiles_; // fill, hatch colour, hatch -> 8 x 8 tile

    QPen QtPen() const;
    QBrush QtBrush() const;
    const QFont& QtFont() const;
    bool Outlined() const;
    const QImage& HatchTile(TColor fill);
    void FlushFill();
    void Outline(const QRect& r, const TPen& pen);
};

// The Qt colour of a blue-green-red colour.
QColor ToQColor(TColor colour);

} // namespace kivo
