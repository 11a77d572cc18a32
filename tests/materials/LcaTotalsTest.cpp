// Life-cycle totals per m2 of element: the quantity each category unit asks for, the
// section shares, and what makes the totals incomplete, on hand-calculated cases.
#include "materials/LcaTotals.h"

#include "ConstructionFixtures.h"

#include <gtest/gtest.h>

namespace kivo {
namespace {

// Per unit: nre kWh, gwp kg CO2-eq, ubp points.
const char kCategories[] =
    "uqId;Unit;density;nre;gwp;ubp;\r\n"
    "{00000000-0000-0000-0000-0000000000A1};kg;500;2;0.5;1000;\r\n"    // per kg
    "{00000000-0000-0000-0000-0000000000A2};m3;;100;30;50000;\r\n"     // per m3
    "{00000000-0000-0000-0000-0000000000A3};m2;;10;4;5000;\r\n"        // per m2 of product
    "{00000000-0000-0000-0000-0000000000A4};pce;;300;60;90000;\r\n"    // per piece
    "00000000-0000-0000-0000-0000000000A5;kg;;1;1;1;\r\n";             // per kg, no density

TEST(LcaTotals, LayersCountInTheirCategoryUnitWeightedBySection)
{
    TLcaTable table;
    table.LoadFromText(kCategories);
    const TLcaIndex index(table);
    auto mats = testing::StandardMaterials();
    const auto add = [&](const char* id, double density, const char* ref, double fixed = 0) {
        TMaterial& m = mats.Add(id, 1.0, 0, 0.9, fixed);
        m.Density = density;
        m.LcaRef = ref;
    };
    add("CONC", 2000, "{00000000-0000-0000-0000-0000000000A1}");  // 0.2 m: 400 kg/m2
    add("LITE", 0, "{00000000-0000-0000-0000-0000000000A1}");     // the category's 500 kg/m3
    add("BOX", 300, "{00000000-0000-0000-0000-0000000000A2}");
    add("FILM", 900, "{00000000-0000-0000-0000-0000000000A3}");
    add("DOOR", 600, "{00000000-0000-0000-0000-0000000000A4}");
    add("NODENS", 0, "{00000000-0000-0000-0000-0000000000A5}");
    add("LOWER", 2000, "00000000-0000-0000-0000-0000000000a1");   // braces and case do not matter
    add("GONE", 2000, "{00000000-0000-0000-0000-0000000000FF}");  // not in the table
    add("PANEL", 300, "{00000000-0000-0000-0000-0000000000A2}", 0.04); // fixed product thickness
    const struct {
        const char* Text;
        double Gwp, Nre, Ubp;
        int Counted, Missing;
    } cases[] = {
        {"001[1;0:0.2@CONC;]", 200, 800, 400000, 1, 0},                 // kg: 2000 x 0.2
        {"001[1;0:0.1@LITE;]", 25, 100, 50000, 1, 0},                   // kg: 500 x 0.1
        {"001[1;0:0.1@BOX;]", 3, 10, 5000, 1, 0},                       // m3: 0.1
        {"001[1;0:0.002@FILM;]", 4, 10, 5000, 1, 0},                    // m2: 1 whatever the thickness
        {"001[1;0:0.1@PANEL;]", 1.2, 4, 2000, 1, 0},                    // m3 of the product's 40 mm
        {"001[1;0:0.2@LOWER;]", 200, 800, 400000, 1, 0},
        {"001[1;0:0.2@CONC;0.05@DOOR;]", 200, 800, 400000, 1, 1},       // per piece: not per m2 of element
        {"001[1;0:0.2@CONC;0.015@PLA;]", 200, 800, 400000, 1, 1},       // no category
        {"001[1;0:0.2@CONC;0.1@GONE;]", 200, 800, 400000, 1, 1},        // unknown category
        {"001[1;0:0.1@NODENS;]", 0, 0, 0, 0, 1},                        // per kg without any density
        // Shares 3:1 as the U-value weights them: 0.75 x 400 kg + 0.25 x 0.2 m3.
        {"001[3;0:0.2@CONC;][1;0:0.2@BOX;]", 151.5, 605, 302500, 2, 0},
        // Air, a layer not renewed, one of no thickness and a section without share add nothing.
        {"001[1;0:0.2@CONC;0.05@AIR;0.1@PLA(ONR);0@PLA;][0;0:0.1@PLA;]", 200, 800, 400000, 1, 0},
    };
    for (const auto& c : cases) {
        const TConstruction construction(mats.Lookup(), c.Text);
        ASSERT_FALSE(construction.Sections.empty()) << c.Text;
        const TLcaTotals t = ConstructionLcaTotals(construction, index);
        EXPECT_NEAR(t.Gwp, c.Gwp, 1e-9 * (1 + c.Gwp)) << c.Text;
        EXPECT_NEAR(t.Nre, c.Nre, 1e-9 * (1 + c.Nre)) << c.Text;
        EXPECT_NEAR(t.Ubp, c.Ubp, 1e-9 * (1 + c.Ubp)) << c.Text;
        EXPECT_EQ(t.CountedLayers, c.Counted) << c.Text;
        EXPECT_EQ(t.MissingLayers, c.Missing) << c.Text;
        EXPECT_EQ(t.Complete(), c.Counted > 0 && c.Missing == 0) << c.Text;
    }
    // A material that lacks its category in two sections is named once.
    const TLcaTotals twice = ConstructionLcaTotals(
        TConstruction(mats.Lookup(), "001[1;0:0.2@CONC;0.015@PLA;][1;0:0.015@PLA;0.1@GONE;0.1@DOOR;]"), index);
    EXPECT_EQ(twice.MissingLayers, 4);
    EXPECT_EQ(twice.Missing, (std::vector<const TMaterial*>{mats.Find("PLA"), mats.Find("GONE"), mats.Find("DOOR")}));
    // Without a category table nothing is counted and every layer lacks its category.
    const TLcaTotals none = ConstructionLcaTotals(TConstruction(mats.Lookup(), "001[1;0:0.2@CONC;]"), TLcaIndex());
    EXPECT_FALSE(none.HasValues());
    EXPECT_EQ(none.MissingLayers, 1);
}

} // namespace
} // namespace kivo
