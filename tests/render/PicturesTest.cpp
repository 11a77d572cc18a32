// kivo-cli draw writes the pictures of a shipped construction as PNG images: the drawing
// with its layers from the interior (left) to the exterior (right) in their groups'
// colours, and the condensation diagram with its curves, strip and legend.
#include "support/CliRun.h"
#include "support/TempFolder.h"

#include "QtApplication.h"
#include "calculation/CondensationDiagram.h"
#include "calculation/ConstructionDrawing.h"

#include <QImage>

#include <gtest/gtest.h>

#include <map>

using namespace kivo;

namespace {

// Reinforced concrete wall, rendered EPS outside (KivoGeneric.cel).
const char* kConcreteWall = "D198D5D1-6AAE-3081-A9E3-0A03B579B5BF";
const std::string kConditions = std::string(KIVO_FIXTURES) + "/calc/conditions.json";

test::TCliRun Draw(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--program-folder", KIVO_PROGRAM_FOLDER, "draw", "--entry", kConcreteWall});
    return test::RunCliArgs(std::move(args));
}

QRgb Rgb(TColor c)
{
    return qRgb(RedOf(c), GreenOf(c), BlueOf(c));
}

// The most frequent colour of a region.
QRgb Dominant(const QImage& image, const QRect& r)
{
    std::map<QRgb, int> counts;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++counts[image.pixel(x, y)];
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

int Count(const QImage& image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

} // namespace

TEST(Pictures, ShippedConstructionDrawing)
{
    ASSERT_TRUE(test::QtApplicationReady());
    test::TTempFolder folder;
    const std::string path = folder / "wall.png";
    const auto run = Draw({"--output", path, "--width", "600", "--height", "300"});
    ASSERT_EQ(run.code, 0) << run.err;
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(600, 300));
    // 1 cm plaster, 20 cm concrete, 20 cm EPS, 5 + 2 mm render over 590 pixels.
    EXPECT_EQ(Dominant(image, QRect(25, 10, 270, 280)), Rgb(GroupColour(3)));  // concrete inside
    EXPECT_EQ(Dominant(image, QRect(305, 10, 270, 280)), Rgb(GroupColour(5))); // insulation outside
    EXPECT_EQ(image.pixel(2, 150), Rgb(clWhite));                              // the margin
    EXPECT_EQ(image.pixel(5, 5), Rgb(clBlack));                                // the first cell's corner
}

TEST(Pictures, ShippedConstructionCondensationDiagram)
{
    ASSERT_TRUE(test::QtApplicationReady());
    test::TTempFolder folder;
    const std::string path = folder / "diagram.png";
    const auto run = Draw({"--kind", "condensation", "--conditions", kConditions, "--month", "1", "--legend",
                           "--lang", "en", "--output", path});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("January"), std::string::npos) << run.out;
    QImage image(QString::fromStdString(path));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 700);
    EXPECT_GT(image.height(), 450); // the legend below
    EXPECT_GT(Count(image, Rgb(kVapourColour)), 300);
    EXPECT_GT(Count(image, Rgb(kSaturationColour)), 300);
    EXPECT_GT(Count(image, Rgb(kTemperatureColour)), 200);
    EXPECT_EQ(image.pixel(350, 450 - 7), Rgb(clSilver)); // the condensation strip
}
