#pragma once
// The canvas of the drawings on a QPainter: widgets, report pages, printers and images.
// Rectangles and lines stay on whole pixels (no anti-aliasing) so that the cells meet
// as the layout computed them; curves and pipe rings are anti-aliased.
#include "calculation/Canvas.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <optional>

namespace kivo {

class TQtCanvas final : public TCanvas {
public:
    // Draws through the painter, which must stay active while the canvas is used. The
    // painter's pen, brush, font and hints are restored when the canvas goes.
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

    QPen QtPen() const;
    QBrush QtBrush() const;
    const QFont& QtFont() const;
    bool Outlined() const;
};

// The Qt colour of a blue-green-red colour.
QColor ToQColor(TColor colour);

} // namespace kivo
