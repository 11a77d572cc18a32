#include "render/QtCanvas.h"

#include <QLine>
#include <QList>
#include <QPolygon>
#include <QString>

#include <algorithm>
#include <vector>

namespace kivo {

namespace {

constexpr int kFillBand = 64;

Qt::BrushStyle QtHatch(TBrushStyle style)
{
    switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern;
    case bsBDiagonal: return Qt::BDiagPattern;
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    default: return Qt::NoBrush;
    }
}

QString Utf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The shape's rectangle with the pen's line inside the right and bottom edges excluded.
QRectF Inside(int x1, int y1, int x2, int y2, int penWidth)
{
    const double half = penWidth / 2.0;
    return QRectF(x1 + half, y1 + half, x2 - x1 - penWidth, y2 - y1 - penWidth);
}

// The hatch lines of a brush inside a rectangle, on the same 8-pixel grid as the vector
// drawings' tiles: rows and columns 3 mod 8, "\\" where x - y is 0 mod 8, "/" where x + y
// is 7 mod 8. Drawing the lines is much cheaper than a pattern fill of a large area.
QList<QLine> HatchLines(TBrushStyle style, int x1, int y1, int x2, int y2)
{
    QList<QLine> lines;
    const auto firstFrom = [](int from, int residue) { return from + ((residue - from) % 8 + 8) % 8; };
    const bool horizontal = style == bsHorizontal || style == bsCross;
    const bool vertical = style == bsVertical || style == bsCross;
    const bool down = style == bsFDiagonal || style == bsDiagCross;
    const bool up = style == bsBDiagonal || style == bsDiagCross;
    if (horizontal)
        for (int y = firstFrom(y1, 3); y < y2; y += 8)
            lines.append(QLine(x1, y, x2 - 1, y));
    if (vertical)
        for (int x = firstFrom(x1, 3); x < x2; x += 8)
            lines.append(QLine(x, y1, x, y2 - 1));
    if (down)
        for (int c = firstFrom(x1 - (y2 - 1), 0); c <= x2 - 1 - y1; c += 8) {
            const int ya = std::max(y1, x1 - c), yb = std::min(y2 - 1, x2 - 1 - c);
            if (ya <= yb)
                lines.append(QLine(ya + c, ya, yb + c, yb));
        }
    if (up)
        for (int s = firstFrom(x1 + y1, 7); s <= x2 + y2 - 2; s += 8) {
            const int ya = std::max(y1, s - (x2 - 1)), yb = std::min(y2 - 1, s - x1);
            if (ya <= yb)
                lines.append(QLine(s - ya, ya, s - yb, yb));
        }
    return lines;
}

} // namespace

QColor ToQColor(TColor colour)
{
    return QColor(RedOf(colour), GreenOf(colour), BlueOf(colour));
}

TQtCanvas::TQtCanvas(QPainter& painter) : painter_(painter)
{
    painter_.save();
}

TQtCanvas::~TQtCanvas()
{
    FlushFill();
    painter_.restore();
}

QPen TQtCanvas::QtPen() const
{
    if (!Outlined())
        return QPen(Qt::NoPen);
    QPen pen(ToQColor(Pen.Color), Pen.Width, Pen.Style == TPenStyle::Dash ? Qt::DashLine : Qt::SolidLine,
             Qt::FlatCap, Qt::BevelJoin);
    return pen;
}

QBrush TQtCanvas::QtBrush() const
{
    return QBrush(ToQColor(Brush.Color), QtHatch(Brush.Style));
}

bool TQtCanvas::Outlined() const
{
    return Pen.Style != TPenStyle::Clear && Pen.Width > 0;
}

const QFont& TQtCanvas::QtFont() const
{
    if (fontSize_ != Font.Size) {
        font_ = painter_.font();
        font_.setPixelSize(std::max(1, FontPixelSize(Font.Size)));
        font_.setBold(false);
        font_.setItalic(false);
        font_.setUnderline(false);
        metrics_.emplace(font_, painter_.device());
        fontSize_ = Font.Size;
    }
    return font_;
}

void TQtCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    const QRect r(x1, y1, x2 - x1, y2 - y1);
    if (Brush.Style == bsSolid) {
        // Held back: the drawings hatch most filled rectangles at once.
        FlushFill();
        pendingFill_ = {r, Brush.Color, Pen};
        return;
    }
    if (Brush.Style != bsClear && pendingFill_ && pendingFill_->Rect == r && pendingFill_->Outline == Pen &&
        Outlined()) {
        // Hatching over the fill just made, outlined again the same way: one opaque tiled
        // fill, far cheaper than a fill, hatch lines blended over it and two outlines.
        const TColor fill = pendingFill_->Colour;
        pendingFill_.reset();
        // In bands of at most 64 rows: Qt's raster engine hands a larger textured fill to its
        // worker threads, whose wake-ups cost more than the fill of a drawing's rectangle.
        const QBrush tile(HatchTile(fill));
        for (int top = r.top(); top <= r.bottom(); top += kFillBand)
            painter_.fillRect(QRect(r.left(), top, r.width(), std::min(kFillBand, r.bottom() + 1 - top)), tile);
        Outline(r, Pen);
        return;
    }
    FlushFill();
    if (Brush.Style != bsClear) {
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setPen(QPen(ToQColor(Brush.Color), 0));
        painter_.drawLines(HatchLines(Brush.Style, x1, y1, x2, y2));
    }
    Outline(r, Pen);
}

void TQtCanvas::FlushFill()
{
    if (!pendingFill_)
        return;
    const TPendingFill f = *pendingFill_;
    pendingFill_.reset();
    painter_.fillRect(f.Rect, ToQColor(f.Colour));
    Outline(f.Rect, f.Outline);
}

void TQtCanvas::Outline(const QRect& r, const TPen& pen)
{
    if (pen.Style == TPenStyle::Clear || pen.Width <= 0)
        return;
    // The pen's line inside the rectangle, as four solid strips.
    const int w = std::min({pen.Width, r.width(), r.height()});
    const QColor c = ToQColor(pen.Color);
    painter_.fillRect(QRect(r.left(), r.top(), r.width(), w), c);
    painter_.fillRect(QRect(r.left(), r.bottom() + 1 - w, r.width(), w), c);
    painter_.fillRect(QRect(r.left(), r.top(), w, r.height()), c);
    painter_.fillRect(QRect(r.right() + 1 - w, r.top(), w, r.height()), c);
}

const QImage& TQtCanvas::HatchTile(TColor fill)
{
    const auto key = std::make_tuple(fill, Brush.Color, static_cast<int>(Brush.Style));
    auto it = tiles_.find(key);
    if (it != tiles_.end())
        return it->second;
    QImage tile(8, 8, QImage::Format_RGB32);
    tile.fill(ToQColor(fill));
    const QRgb ink = ToQColor(Brush.Color).rgb();
    const TBrushStyle style = Brush.Style;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = ((style == bsHorizontal || style == bsCross) && y == 3) ||
                            ((style == bsVertical || style == bsCross) && x == 3) ||
                            ((style == bsFDiagonal || style == bsDiagCross) && (x - y + 8) % 8 == 0) ||
                            ((style == bsBDiagonal || style == bsDiagCross) && (x + y) % 8 == 7);
            if (on)
                tile.setPixel(x, y, ink);
        }
    return tiles_.emplace(key, std::move(tile)).first->second;
}

void TQtCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    FlushFill();
    if (x2 <= x1 || y2 <= y1)
        return;
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(QtPen());
    painter_.setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QtBrush());
    painter_.drawEllipse(Inside(x1, y1, x2, y2, Outlined() ? Pen.Width : 0));
}

void TQtCanvas::Line(int x1, int y1, int x2, int y2)
{
    FlushFill();
    if (!Outlined())
        return;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(QtPen());
    painter_.drawLine(x1, y1, x2, y2);
}

void TQtCanvas::Polyline(std::span<const TPoint> points)
{
    FlushFill();
    if (points.size() < 2 || !Outlined())
        return;
    QPolygon polygon(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        polygon.setPoint(static_cast<int>(i), points[i].X, points[i].Y);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(QtPen());
    painter_.drawPolyline(polygon);
}

void TQtCanvas::SetPixel(int x, int y, TColor colour)
{
    FlushFill();
    painter_.fillRect(QRect(x, y, 1, 1), ToQColor(colour));
}

void TQtCanvas::TextOut(int x, int y, std::string_view text)
{
    FlushFill();
    painter_.setFont(QtFont());
    painter_.setPen(ToQColor(Font.Color));
    painter_.drawText(QPoint(x, y + metrics_->ascent()), Utf8(text));
}

int TQtCanvas::TextWidth(std::string_view text) const
{
    QtFont();
    return metrics_->horizontalAdvance(Utf8(text));
}

int TQtCanvas::TextHeight(std::string_view) const
{
    QtFont();
    return metrics_->height();
}

} // namespace kivo
