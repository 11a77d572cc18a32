// kivo-cli draw run in-process: SVG files of the construction drawing and the condensation
// diagram from construction texts, and the errors a user can meet.
#include "support/CliRun.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using kivo::test::TCliRun;
using kivo::test::TTempFolder;

const std::string kMaterials = std::string(KIVO_FIXTURES) + "/calc/materials.json";
const std::string kConditions = std::string(KIVO_FIXTURES) + "/calc/conditions.json";
const std::string kWall = "001[1;0:0.0125@GYP8;0.16@INS;0.06@WFB;]";

// Runs draw with the test materials in an empty program folder (no dictionary: French texts).
TCliRun Draw(const TTempFolder& folder, std::vector<std::string> args)
{
    std::filesystem::create_directories(folder / "program");
    args.insert(args.begin(), {"--program-folder", folder / "program", "draw", "--materials", kMaterials});
    return kivo::test::RunCliArgs(std::move(args));
}

} // namespace

TEST(CliDraw, SvgDrawingAndDiagram)
{
    const TTempFolder folder;
    TCliRun run = Draw(folder, {"--construction", kWall, "--output", folder / "wall.svg", "--width", "400"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("construction drawing, 1 sections, 400 x 300 pixels"), std::string::npos) << run.out;
    std::string svg = kivo::test::ReadFile(folder / "wall.svg");
    EXPECT_NE(svg.find("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"300\""), std::string::npos);
    EXPECT_NE(svg.find("<rect x=\"5.5\" y=\"5.5\""), std::string::npos) << svg.substr(0, 600);

    // The diagram shows the first month of the condensation period by default.
    run = Draw(folder, {"--construction", kWall, "--conditions", kConditions, "--kind", "condensation", "--output",
                        folder / "wall-diagram.SVG"});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find("condensation diagram of section 0, Novembre, 700 x 450 pixels"), std::string::npos)
        << run.out;
    svg = kivo::test::ReadFile(folder / "wall-diagram.SVG");
    EXPECT_NE(svg.find(">Zones/Interfaces de condensation</text>"), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#000080\" stroke-width=\"2\" stroke-dasharray"), std::string::npos); // temperature
    EXPECT_NE(svg.find("fill=\"#0000FF\""), std::string::npos); // a condensation mark
}

TEST(CliDraw, Errors)
{
    const TTempFolder folder;
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string message;
    };
    const std::string out = folder / "x.svg";
    const Case cases[] = {
        {{"--output", out}, 2, "no construction given"},
        {{"--construction", "001[1;0:0.1@NOPE;]", "--output", out}, 1, "unknown material 'NOPE'"},
        {{"--construction", kWall, "--output", folder / "x.jpg"}, 1, "must be an .svg or a .png file"},
        {{"--construction", kWall, "--kind", "condensation", "--conditions", kConditions, "--section", "2",
          "--output", out},
         1, "has no section 2 (1 sections)"},
        {{"--construction", "001[1;0:0.1@NOLAMBDA;]", "--kind", "condensation", "--conditions", kConditions,
          "--output", out},
         1, "section 0 cannot be calculated for condensation"},
        {{"--construction", kWall, "--month", "13", "--output", out}, 105, "month"},
        {{"--entry", "00000000-0000-0000-0000-000000000000", "--output", out}, 1, "no construction entry"},
    };
    for (const auto& c : cases) {
        const TCliRun run = Draw(folder, c.args);
        EXPECT_EQ(run.code, c.code) << c.message << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(out));
}
