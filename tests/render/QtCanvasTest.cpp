// The QPainter canvas keeps the drawings' pixel rules: rectangles without their right and
// bottom edges, hatching over the fill, and the drawing painted into a rectangle of a
// larger surface with its hit test in the surface's coordinates.
#include "render/Paint.h"
#include "render/QtCanvas.h"

#include "QtApplication.h"

#include <gtest/gtest.h>

using namespace kivo;

namespace {

QRgb Rgb(TColor c)
{
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

} // namespace

TEST(QtCanvas, RectangleEdgesAndHatching)
{
    ASSERT_TRUE(test::QtApplicationReady());
    const TColor fill = RgbColor(200, 100, 50);
    const QImage image = DrawingImage(60, 40, [&](TCanvas& canvas) {
        canvas.Pen = {clBlack, 1, TPenStyle::Solid};
        canvas.Brush = {fill, bsSolid};
        canvas.Rectangle(5, 5, 25, 15);
        canvas.Brush = {clRed, bsHorizontal};
        canvas.Pen.Style = TPenStyle::Clear;
        canvas.Rectangle(30, 5, 50, 35);
    });
    EXPECT_EQ(image.pixel(5, 5), Rgb(clBlack));
    EXPECT_EQ(image.pixel(24, 14), Rgb(clBlack)); // the last column and row inside
    EXPECT_EQ(image.pixel(25, 14), Rgb(clWhite)); // the right edge is excluded
    EXPECT_EQ(image.pixel(24, 15), Rgb(clWhite));
    EXPECT_EQ(image.pixel(6, 6), Rgb(fill));
    // Hatch lines in the brush colour over what lay below, nothing outside.
    int red = 0, white = 0;
    for (int y = 5; y < 35; ++y) {
        red += image.pixel(40, y) == Rgb(clRed);
        white += image.pixel(40, y) == Rgb(clWhite);
    }
    EXPECT_GE(red, 3);
    EXPECT_GE(white, 20);
    EXPECT_EQ(image.pixel(50, 20), Rgb(clWhite));
    EXPECT_EQ(image.pixel(29, 20), Rgb(clWhite));
}

// A tall hatched fill is painted in bands: the pattern runs on across their seams, on the
// drawings' 8-pixel grid, and the outline stays whole.
TEST(QtCanvas, TallHatchedFillKeepsItsPattern)
{
    ASSERT_TRUE(test::QtApplicationReady());
    const TColor fill = RgbColor(200, 100, 50);
    const QImage image = DrawingImage(120, 400, [&](TCanvas& canvas) {
        canvas.Pen = {clBlack, 1, TPenStyle::Solid};
        canvas.Brush = {fill, bsSolid};
        canvas.Rectangle(10, 7, 110, 390);
        canvas.Brush = {clBlue, bsDiagCross};
        canvas.Rectangle(10, 7, 110, 390);
    });
    int ink = 0;
    for (int y = 8; y < 389 - 8; ++y)
        for (int x = 11; x < 109 - 8; ++x) {
            ASSERT_EQ(image.pixel(x, y), image.pixel(x, y + 8)) << x << "," << y;
            ASSERT_EQ(image.pixel(x, y), image.pixel(x + 8, y)) << x << "," << y;
            ink += image.pixel(x, y) == Rgb(clBlue);
        }
    EXPECT_GT(ink, 0);
    for (int y = 7; y < 390; ++y)
        ASSERT_EQ(image.pixel(10, y), Rgb(clBlack)) << y;
}

TEST(QtCanvas, DrawingInARectangleAndItsHitTest)
{
    ASSERT_TRUE(test::QtApplicationReady());
    TMaterial concrete, insulation;
    concrete.Group = 3;
    insulation.Group = 5;
    TConstruction c;
    c.Sections.resize(1);
    c.Sections[0].Layers = {{&concrete, 0.2}, {&insulation, 0.2}};
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::green);
    TGraphicPositions positions;
    {
        QPainter painter(&image);
        PaintConstruction(painter, QRect(50, 40, 210, 100), c, positions);
        PaintConstruction(painter, QRect(0, 150, 100, 50), c); // the main window's way: nothing kept
    }
    EXPECT_EQ(image.pixel(49, 60), qRgb(0, 255, 0)); // nothing outside the rectangle
    EXPECT_EQ(image.pixel(50, 40), Rgb(clWhite));
    EXPECT_EQ(image.pixel(55, 45), Rgb(clBlack));    // the first cell's corner
    int section = -1, layer = -1;
    ASSERT_TRUE(HitTestAt(positions, QRect(50, 40, 210, 100), QPoint(200, 90), section, layer));
    EXPECT_EQ(section, 0);
    EXPECT_EQ(layer, 1);
    EXPECT_FALSE(HitTestAt(positions, QRect(50, 40, 210, 100), QPoint(155, 90), section, layer)); // on the edge

    QImage swatch(20, 10, QImage::Format_RGB32);
    swatch.fill(Qt::white);
    {
        QPainter painter(&swatch);
        PaintMaterialSwatch(painter, QRect(0, 0, 20, 10), insulation, Qt::blue);
    }
    EXPECT_EQ(swatch.pixel(0, 0), qRgb(0, 0, 255));
    EXPECT_EQ(swatch.pixel(19, 9), qRgb(0, 0, 255));
}
