// The editor's changes to a construction, checked on the construction text they leave.
#include "ConstructionFixtures.h"
#include "materials/ConstructionEdit.h"
#include "materials/MaterialEntries.h"

#include <gtest/gtest.h>

#include <functional>

namespace kivo {
namespace {

using testing::StandardMaterials;
using testing::TMaterialTable;

class ConstructionEdit : public ::testing::Test {
protected:
    ConstructionEdit() : table(StandardMaterials())
    {
        table.Add("BOARD", 0.2, 0, 0.9, 0.015); // a product of fixed thickness
    }
    TMatSections Parse(std::string_view text) const { return table.Parse(text); }
    const TMaterial* M(std::string_view id) const { return table.Find(id); }
    TMaterialTable table;
};

// The corrections name a layer of the main section by index: inserting, deleting, moving
// and dropping layers keeps them on their layer (the insulation here), or -1 when it goes.
TEST_F(ConstructionEdit, CorrectionsFollowTheirLayer)
{
    const struct {
        const char* edit;
        std::function<void(TMatSections&)> apply;
        int expected; // the fastener layer after the edit
    } cases[] = {
        {"insert before", [&](TMatSections& s) { InsertLayer(s, {0, 0}, M("PLA"), 0.01); }, 2},
        {"insert after", [&](TMatSections& s) { InsertLayer(s, {0, 2}, M("PLA"), 0.01); }, 1},
        {"insert in another section", [&](TMatSections& s) { InsertLayer(s, {1, 0}, M("PLA"), 0.01); }, 1},
        {"delete before", [&](TMatSections& s) { DeleteLayer(s, {0, 0}); }, 0},
        {"delete it", [&](TMatSections& s) { DeleteLayer(s, {0, 1}); }, -1},
        {"move it inwards", [&](TMatSections& s) { MoveLayer(s, {0, 1}, -1); }, 0},
        {"move the first outwards", [&](TMatSections& s) { MoveLayer(s, {0, 0}, 1); }, 0},
        {"drop it after the last", [&](TMatSections& s) { DropLayer(s, {0, 1}, {0, 2}, true); }, 2},
        {"drop a copy of the first after the last", [&](TMatSections& s) { DropLayer(s, {0, 0}, {0, 2}, false); }, 1},
        {"drop the first after the last", [&](TMatSections& s) { DropLayer(s, {0, 0}, {0, 2}, true); }, 0},
        {"drop it into another section", [&](TMatSections& s) { DropLayer(s, {0, 1}, {1, 0}, true); }, -1},
    };
    for (const auto& c : cases) {
        TMatSections s = Parse("001[1;0:0.0125@GYP;0.16@INS;0.2@CON;][0.2;0:0.0125@GYP;0.16@WOO;]");
        s[0].Corrections.FastenerCount = 4;
        s[0].Corrections.FastenerLayer = 1;
        c.apply(s);
        EXPECT_EQ(s[0].Corrections.FastenerLayer, c.expected) << c.edit;
        if (c.expected >= 0) {
            EXPECT_EQ(s[0].Layers[static_cast<size_t>(c.expected)].Material, M("INS")) << c.edit;
        }
    }
}

TEST_F(ConstructionEdit, AddInsertChangeAndDeleteLayers)
{
    TMatSections s;
    NormaliseSections(s);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(AppendLayer(s, 0, M("GYP"), 0.0125), (TLayerPos{0, 0}));
    EXPECT_EQ(AppendLayer(s, 0, M("CON"), 0.2), (TLayerPos{0, 1}));
    EXPECT_EQ(InsertLayer(s, {0, 1}, M("INS"), 0.16), (TLayerPos{0, 1}));
    EXPECT_EQ(SectionsToText(s), "001[1;0:0.0125@GYP;0.16@INS;0.2@CON;]");
    EXPECT_TRUE(ChangeLayer(s, {0, 2}, M("PLA"), 0.02));
    EXPECT_EQ(SectionsToText(s), "001[1;0:0.0125@GYP;0.16@INS;0.02@PLA;]");
    // The focus goes to the next layer, else the previous one, else the section row.
    EXPECT_EQ(DeleteLayer(s, {0, 1}), (TLayerPos{0, 1}));
    EXPECT_EQ(DeleteLayer(s, {0, 1}), (TLayerPos{0, 0}));
    EXPECT_EQ(DeleteLayer(s, {0, 0}), (TLayerPos{0, -1}));
    EXPECT_TRUE(s[0].Layers.empty());
    // Without a material or at a bad place nothing happens.
    EXPECT_EQ(AppendLayer(s, 3, M("GYP"), 0.01), (TLayerPos{}));
    EXPECT_EQ(AppendLayer(s, 0, nullptr, 0.01), (TLayerPos{}));
    EXPECT_EQ(InsertLayer(s, {0, 0}, M("GYP"), 0.01), (TLayerPos{}));
    // No section at all: appending makes one.
    TMatSections none;
    EXPECT_EQ(AppendLayer(none, -1, M("GYP"), 0.01), (TLayerPos{0, 0}));
}

TEST_F(ConstructionEdit, MovingWrapsAroundTheSection)
{
    struct Case {
        int from, direction, to;
        const char* text;
    } cases[] = {
        {0, -1, 2, "001[1;0:0.16@INS;0.2@CON;0.0125@GYP;]"}, // first inwards becomes last
        {2, +1, 0, "001[1;0:0.2@CON;0.0125@GYP;0.16@INS;]"}, // last outwards becomes first
        {1, -1, 0, "001[1;0:0.16@INS;0.0125@GYP;0.2@CON;]"},
        {1, +1, 2, "001[1;0:0.0125@GYP;0.2@CON;0.16@INS;]"},
    };
    for (const Case& c : cases) {
        TMatSections s = Parse("001[1;0:0.0125@GYP;0.16@INS;0.2@CON;]");
        EXPECT_EQ(MoveLayer(s, {0, c.from}, c.direction), (TLayerPos{0, c.to})) << c.from << " " << c.direction;
        EXPECT_EQ(SectionsToText(s), c.text) << c.from << " " << c.direction;
    }
}

TEST_F(ConstructionEdit, DroppingCopiesOrMovesLayers)
{
    struct Case {
        TLayerPos dragged, onto;
        bool move;
        TLayerPos result;
        const char* text;
    } cases[] = {
        // onto a layer: after it; onto a section row: first layer of that section
        {{0, 0}, {0, 2}, true, {0, 2}, "001[1;0:0.16@INS;0.2@CON;0.0125@GYP;][0.2;0:0.15@WOO;]"},
        {{0, 2}, {0, -1}, true, {0, 0}, "001[1;0:0.2@CON;0.0125@GYP;0.16@INS;][0.2;0:0.15@WOO;]"},
        {{0, 1}, {1, -1}, false, {1, 0}, "001[1;0:0.0125@GYP;0.16@INS;0.2@CON;][0.2;0:0.16@INS;0.15@WOO;]"},
        {{1, 0}, {0, 0}, true, {0, 1}, "001[1;0:0.0125@GYP;0.15@WOO;0.16@INS;0.2@CON;][0.2;0:]"},
        {{0, 1}, {0, 1}, true, {}, "001[1;0:0.0125@GYP;0.16@INS;0.2@CON;][0.2;0:0.15@WOO;]"}, // onto itself
        {{0, 1}, {0, 1}, false, {0, 2}, "001[1;0:0.0125@GYP;0.16@INS;0.16@INS;0.2@CON;][0.2;0:0.15@WOO;]"},
    };
    for (const Case& c : cases) {
        TMatSections s = Parse("001[1;0:0.0125@GYP;0.16@INS;0.2@CON;][0.2;0:0.15@WOO;]");
        EXPECT_EQ(DropLayer(s, c.dragged, c.onto, c.move), c.result) << c.text;
        EXPECT_EQ(SectionsToText(s), c.text);
    }
}

TEST_F(ConstructionEdit, SectionZeroStaysTheReference)
{
    TMatSections s = Parse("001[1;0:0.0125@GYP;0.16@INS;]");
    EXPECT_FALSE(SetSectionProportion(s, 0, 0.5));
    EXPECT_FALSE(SetSectionOffset(s, 0, 0.01));
    EXPECT_FALSE(DeleteSection(s, 0));
    EXPECT_EQ(DuplicateSection(s, 0), 1);
    EXPECT_TRUE(SetSectionProportion(s, 1, 0.15));
    EXPECT_TRUE(SetSectionOffset(s, 1, 0.01));
    s[1].Name = "Studs";
    EXPECT_EQ(DuplicateSection(s, 1), 2);
    EXPECT_EQ(s[2].Name, ""); // the name is not duplicated
    EXPECT_DOUBLE_EQ(s[2].Proportion, 0.15);
    EXPECT_EQ(AddSection(s, M("WOO"), 0.16), (TLayerPos{3, 0}));
    EXPECT_DOUBLE_EQ(s[3].Proportion, 1);
    EXPECT_TRUE(DeleteSection(s, 1));
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].Name, "");
    EXPECT_DOUBLE_EQ(s[1].Offset, 0.01);
}

TEST_F(ConstructionEdit, FixedThicknessRefusesEditsAndComesWithReplacement)
{
    TMatSections s = Parse("001[1;0:0.0125@GYP;0.16@INS;][0.2;0:0.0125@GYP;0.16@WOO;]");
    EXPECT_TRUE(SetLayerThickness(s, {0, 1}, 0.2));
    EXPECT_FALSE(SetLayerThickness(s, {0, 1}, 0));
    EXPECT_EQ(ReplaceMaterial(s, 1, M("GYP"), M("BOARD")), 1);
    EXPECT_EQ(SectionsToText(s), "001[1;0:0.0125@GYP;0.2@INS;][0.2;0:0.015@BOARD;0.16@WOO;]");
    EXPECT_FALSE(SetLayerThickness(s, {1, 0}, 0.03));
    EXPECT_EQ(ReplaceMaterial(s, -1, M("GYP"), M("BOARD")), 1);
    EXPECT_EQ(ReplaceMaterial(s, -1, M("BOARD"), M("PLA")), 2);
    EXPECT_EQ(SectionsToText(s), "001[1;0:0.015@PLA;0.2@INS;][0.2;0:0.015@PLA;0.16@WOO;]");
}

TEST_F(ConstructionEdit, OptionsFollowTheMaterial)
{
    TMatSections s = Parse("001[1;0:0.0125@GYP;0.04@AIR;0.16@INS;][0.2;0:0.03@AIR;0.1@WOO;]");
    // One slightly ventilated class per construction.
    EXPECT_TRUE(SetAirOption(s, {0, 1}, 2));
    EXPECT_EQ(UsedVentClass(s, {1, 0}), 2);
    EXPECT_FALSE(SetAirOption(s, {1, 0}, 1));
    EXPECT_TRUE(SetAirOption(s, {1, 0}, 2));
    EXPECT_TRUE(SetAirOption(s, {1, 0}, 4));
    EXPECT_FALSE(SetAirOption(s, {0, 0}, 4)); // not an air layer
    // SP and SN exclude each other; heating is for solid layers only.
    EXPECT_TRUE(SetLayerOption(s, {0, 2}, loSP, true));
    EXPECT_TRUE(SetLayerOption(s, {0, 2}, loSN, true));
    EXPECT_EQ(s[0].Layers[2].Options, loSN);
    EXPECT_FALSE(SetLayerOption(s, {0, 1}, loIH, true));
    EXPECT_TRUE(SetLayerOption(s, {0, 1}, loNR, true));
    // A new material clears what does not fit it.
    EXPECT_TRUE(ChangeLayer(s, {0, 1}, M("INS"), 0.04));
    EXPECT_EQ(s[0].Layers[1].AirOption, 0);
    EXPECT_TRUE(ChangeLayer(s, {0, 2}, M("AIR"), 0.04));
    EXPECT_EQ(s[0].Layers[2].Options, 0);
}

TEST_F(ConstructionEdit, AirMeantVentilatedTakesItsClassWhenChosen)
{
    // Air layers whose library says they are ventilated (well, and slightly with 750 mm2/m).
    TSimpleMaterialDB entry;
    for (const char* code : {"SVE", "SLE750"})
        entry.AddLayer().SetRecord(TLayerRecord::Other, "",
                                   {0.9, 0.0, 0.0, std::string(), std::string(code)});
    table.Add("CAVITY", 0.025, kAirGroup).Layer = entry.Layer(0);
    table.Add("SLIGHT", 0.025, kAirGroup).Layer = entry.Layer(1);
    EXPECT_EQ(MeantVentilation(*M("CAVITY")), kAirOptionWellVentilated);
    EXPECT_EQ(MeantVentilation(*M("SLIGHT")), 1);
    EXPECT_EQ(MeantVentilation(*M("AIR")), 0);
    TMatSections s = Parse("001[1;0:0.0125@GYP;0.16@INS;][0.2;0:0.1@WOO;]");
    // Every way a material comes into a layer gives the layer the material's class.
    EXPECT_EQ(AppendLayer(s, 0, M("CAVITY"), 0.04), (TLayerPos{0, 2}));
    EXPECT_EQ(InsertLayer(s, {0, 1}, M("AIR"), 0.02), (TLayerPos{0, 1}));
    EXPECT_TRUE(ChangeLayer(s, {0, 1}, M("CAVITY"), 0.02));
    EXPECT_EQ(ReplaceMaterial(s, 1, M("WOO"), M("CAVITY")), 1);
    EXPECT_EQ(SectionsToText(s), "001[1;0:0.0125@GYP;0.02@CAVITY(ASVE);0.16@INS;0.04@CAVITY(ASVE);][0.2;0:0.1@CAVITY(ASVE);]");
    EXPECT_TRUE(StillAirMeantVentilated(s).empty());
    // Set back to still air by hand, it is found; a still air material is not.
    EXPECT_TRUE(SetAirOption(s, {0, 3}, 0));
    EXPECT_EQ(InsertLayer(s, {0, 0}, M("AIR"), 0.01), (TLayerPos{0, 0}));
    EXPECT_EQ(StillAirMeantVentilated(s), (std::vector<TLayerPos>{{0, 4}}));
    // A slightly ventilated class other than the construction's own is not forced.
    EXPECT_TRUE(SetAirOption(s, {0, 4}, 2));
    const TLayerPos slight = AppendLayer(s, 1, M("SLIGHT"), 0.02);
    EXPECT_EQ(s[1].Layers[static_cast<std::size_t>(slight.Layer)].AirOption, 0);
    EXPECT_EQ(StillAirMeantVentilated(s), (std::vector<TLayerPos>{slight}));
}

TEST_F(ConstructionEdit, AreaShareOfTheWeights)
{
    // Studs typed as a weight of 9.6 % beside section 1's 100 % get 8.8 % of the area;
    // the weight for a share b/s = 9.6 % keeps the other weights.
    TMatSections s = Parse("001[1;0:0.16@INS;][0.096;0:0.16@WOO;][0;0:0.16@WOO;]");
    EXPECT_NEAR(SectionAreaShare(s, 0), 1 / 1.096, 1e-12);
    EXPECT_NEAR(SectionAreaShare(s, 1), 0.096 / 1.096, 1e-12);
    EXPECT_EQ(SectionAreaShare(s, 2), 0);
    EXPECT_EQ(SectionAreaShare(s, 3), 0);
    const double w = ProportionForShare(s, 1, 0.096);
    EXPECT_NEAR(w, 0.096 / 0.904, 1e-12);
    ASSERT_TRUE(SetSectionProportion(s, 1, w));
    EXPECT_NEAR(SectionAreaShare(s, 1), 0.096, 1e-12);
    // Studs of more than half the area need a weight above section 1's.
    EXPECT_NEAR(ProportionForShare(s, 1, 0.6), 1.5, 1e-12);
    for (double refused : {1.0, 1.5, -0.1})
        EXPECT_EQ(ProportionForShare(s, 1, refused), -1) << refused;
    EXPECT_EQ(ProportionForShare(s, 0, 0.5), -1); // section 1 is the reference
}

TEST_F(ConstructionEdit, SectionThicknessCountsOnlyEnclosedAir)
{
    const struct {
        const char* text;
        double thickness;
    } cases[] = {
        {"001[1;0:0.02@AIR;0.1@CON;0.03@AIR;0.05@INS;0.04@AIR;]", 0.18},
        {"001[1;0:0.1@CON;0.015@BOARD;]", 0.115}, // fixed thickness counts
        {"001[1;0:0.05@AIR;]", 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(SectionThickness(Parse(c.text)[0]), c.thickness, 1e-12) << c.text;
}

TEST_F(ConstructionEdit, ImportFillsAnEmptyLastSectionThenAppends)
{
    const TMatSections imported = Parse("002[:0.0125@GYP;0.16@INS;][RP=0.15;off=0.01;name=Studs:0.16@WOO;]");
    TMatSections empty;
    NormaliseSections(empty);
    // The empty section takes the first imported one whole (its weight too).
    EXPECT_EQ(ImportSections(empty, Parse("001[0.85;0:0.0125@GYP;][0.15;0:0.16@WOO;]"), 0), (TLayerPos{0, -1}));
    EXPECT_EQ(SectionsToText(empty), "001[0.85;0:0.0125@GYP;][0.15;0:0.16@WOO;]");
    empty.clear();
    NormaliseSections(empty);
    EXPECT_EQ(ImportSections(empty, imported, 0), (TLayerPos{0, -1}));
    EXPECT_EQ(SectionsToText(empty), "001[1;0:0.0125@GYP;0.16@INS;][0.15;0.01:0.16@WOO;]");
    TMatSections full = Parse("001[1;0:0.2@CON;]");
    EXPECT_EQ(ImportSections(full, imported, 0), (TLayerPos{1, -1}));
    EXPECT_EQ(full.size(), 3u);
    EXPECT_DOUBLE_EQ(full[1].Proportion, 1);
}

} // namespace
} // namespace kivo
