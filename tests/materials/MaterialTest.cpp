#include "materials/Material.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace kivo;

TEST(Material, DerivedValues)
{
    TMaterial m;
    m.SetNames({"Béton", "Beton", "Concrete", "Calcestruzzo"});
    m.Lambda = 2.0;
    m.Density = 2400;
    m.SpecificHeat = 0.28; // Wh/(kg K) = 1008 J/(kg K)
    m.MuMin = 60;
    m.MuMax = 100;
    m.SellingFrom = std::chrono::sys_days{std::chrono::year{2019} / 3 / 1};
    EXPECT_EQ(m.Name(2), "Concrete");
    EXPECT_EQ(m.Name(4), "");
    EXPECT_EQ(m.Name(-1), "");
    EXPECT_EQ(m.SellingYear(), 2019);
    EXPECT_DOUBLE_EQ(m.MeanMu(), 80);
    // 2400 * 0.28 * 3600 * 0.1 / 1000 = 241.92 kJ/(m2 K), the smaller thickness counts
    EXPECT_NEAR(m.ArealHeatCapacity(0.1, 0.2), 241.92, 1e-12);
    EXPECT_NEAR(m.ArealHeatCapacity(0.3, 0.1), 241.92, 1e-12);
    // sqrt(2 * 86400 / (0.28 * pi * 3600 * 2400)) = 0.1507860... m
    EXPECT_NEAR(m.PenetrationDepth(), 0.15078600877302684, 1e-15);
    EXPECT_FALSE(m.IsInsulating());
    EXPECT_FALSE(m.IsWood());
    EXPECT_FALSE(m.IsAirLayer());
}

TEST(Material, EdgeCases)
{
    TMaterial m;
    m.Lambda = 0.5;
    m.SpecificHeat = 0.25;
    m.Density = 0;
    EXPECT_EQ(m.ArealHeatCapacity(0.1, 0.1), 0);
    EXPECT_EQ(m.PenetrationDepth(), 0);
    m.Density = 1000;
    m.SpecificHeat = 100; // values in J/(kg K) by mistake: no depth rather than a wrong one
    EXPECT_EQ(m.PenetrationDepth(), 0);
    m.SpecificHeat = 0.25;
    m.Lambda = 0;
    EXPECT_EQ(m.PenetrationDepth(), 0);

    TMaterial air;
    air.Group = kAirGroup;
    air.Lambda = 0.02;
    EXPECT_TRUE(air.IsAirLayer());
    EXPECT_FALSE(air.IsInsulating());
    TMaterial wood;
    wood.Group = kWoodGroup;
    wood.Lambda = 0.069;
    EXPECT_TRUE(wood.IsWood());
    EXPECT_TRUE(wood.IsInsulating());
    wood.Lambda = 0.07;
    EXPECT_FALSE(wood.IsInsulating());
}

TEST(Material, LifeCycleReferenceAndEmissions)
{
    struct Case {
        const char* ref;
        bool has;
    };
    const Case cases[] = {
        {"", false},
        {"{00000000-0000-0000-0000-000000000000}", false},
        {"00000000-0000-0000-0000-000000000000", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"{0F8FAD5B-D9CB-469F-A165-70867728950E}", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950", false},
        {"not a guid", false},
    };
    for (const auto& c : cases) {
        TMaterial m;
        m.LcaRef = c.ref;
        EXPECT_EQ(m.HasLcaRef(), c.has) << c.ref;
    }
    TMaterial m;
    EXPECT_FALSE(m.HasEmissionData());
    m.Formaldehyde = 0;
    EXPECT_FALSE(m.HasEmissionData());
    m.Tvoc = 12;
    EXPECT_TRUE(m.HasEmissionData());
}
