#include "render/QtCanvas.h"

#include <QPolygon>
#include <QString>

#include <vector>

namespace kivo {

namespace {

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
    painter_.restore();
}

QPen TQtCanvas::QtPen() const
{
    if (!Outlined())
        return QPen(Qt::NoPen);
    QPen pen(ToQColor(Pen.Color), Pen.Width, Pen.Style == TPenStyle::Dash ? Qt::DashLine : Qt::SolidLine,
             Qt::FlatCap, Pen.Width > 1 ? Qt::RoundJoin : Qt::MiterJoin);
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
    painter_.setRenderHint(QPainter::Antialiasing, false);
    if (Brush.Style != bsClear)
        painter_.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), QtBrush());
    if (!Outlined())
        return;
    if (x2 - x1 <= Pen.Width || y2 - y1 <= Pen.Width) {
        painter_.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), ToQColor(Pen.Color));
        return;
    }
    painter_.setPen(QtPen());
    painter_.setBrush(Qt::NoBrush);
    if (Pen.Width == 1)
        painter_.drawRect(QRect(x1, y1, x2 - x1 - 1, y2 - y1 - 1));
    else
        painter_.drawRect(Inside(x1, y1, x2, y2, Pen.Width));
}

void TQtCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    if (x2 <= x1 || y2 <= y1)
        return;
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setPen(QtPen());
    painter_.setBrush(Brush.Style == bsClear ? QBrush(Qt::NoBrush) : QtBrush());
    painter_.drawEllipse(Inside(x1, y1, x2, y2, Outlined() ? Pen.Width : 0));
}

void TQtCanvas::Line(int x1, int y1, int x2, int y2)
{
    if (!Outlined())
        return;
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setPen(QtPen());
    painter_.drawLine(x1, y1, x2, y2);
}

void TQtCanvas::Polyline(std::span<const TPoint> points)
{
    if (points.size() < 2 || !Outlined())
        return;
    QPolygon polygon(static_cast<int>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        polygon.setPoint(static_cast<int>(i), points[i].X, points[i].Y);
    painter_.setRenderHint(QPainter::Antialiasing, Pen.Width > 1);
    painter_.setPen(QtPen());
    painter_.drawPolyline(polygon);
}

void TQtCanvas::SetPixel(int x, int y, TColor colour)
{
    painter_.fillRect(QRect(x, y, 1, 1), ToQColor(colour));
}

void TQtCanvas::TextOut(int x, int y, std::string_view text)
{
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
