// The generator on the shipped data succeeds everywhere on land: a sweep of
// land points over the globe and a few remote places.
#include "ClimDataSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace climdata_test;

namespace {

void ExpectPlausible(const Climate& c, const std::string& where)
{
    ASSERT_TRUE(c.ok()) << where << ": status " << c.first;
    for (int m = 0; m < 12; ++m) {
        EXPECT_TRUE(c.t[m] > -75 && c.t[m] < 45) << where << " month " << m + 1 << ": " << c.t[m];
        EXPECT_TRUE(c.rh[m] > 0 && c.rh[m] <= 100) << where << " month " << m + 1 << ": " << c.rh[m];
        EXPECT_TRUE(c.gh[m] >= 0 && c.gh[m] < 420) << where << " month " << m + 1 << ": " << c.gh[m];
    }
}

} // namespace

TEST(GeneratedClimate, EveryLandPointOfAFiveDegreeGridGetsAClimate)
{
    // Land from the half-degree terrain grid (sea cells hold 0 m), rows from 90 S.
    const std::vector<std::int32_t> terrain = ReadInts(GeneratorFolder() + "tbase_30d.bin");
    ASSERT_EQ(terrain.size(), 1u + 360 * 720);
    int sites = 0;
    for (double lat = -87.5; lat < 90; lat += 5) {
        for (double lon = -177.5; lon < 180; lon += 5) {
            const int altitude = terrain[1 + static_cast<int>((lat + 90) * 2) * 720 + static_cast<int>((lon + 180) * 2)];
            if (altitude <= 0)
                continue;
            ++sites;
            ExpectPlausible(Generate(static_cast<float>(lat), static_cast<float>(lon), static_cast<float>(altitude)),
                            std::to_string(lat) + " " + std::to_string(lon));
        }
    }
    EXPECT_GT(sites, 500);
}

TEST(GeneratedClimate, NoPointOfATenDegreeGridFailsInItsDailyIrradiance)
{
    // Every node of a 10-degree grid, poles, polar twilight and sea included: land nodes
    // get a climate; sea nodes far from every station may be refused, but never for
    // daily irradiance that does not come out (status -997).
    const std::vector<std::int32_t> terrain = ReadInts(GeneratorFolder() + "tbase_30d.bin");
    ASSERT_EQ(terrain.size(), 1u + 360 * 720);
    int sites = 0;
    for (int lat = -90; lat <= 90; lat += 10) {
        for (int lon = -180; lon <= 180; lon += 10) {
            const int row = std::min(359, (lat + 90) * 2), column = std::min(719, (lon + 180) * 2);
            const int altitude = terrain[1 + row * 720 + column];
            const std::string where = std::to_string(lat) + " " + std::to_string(lon);
            const Climate c = Generate(static_cast<float>(lat), static_cast<float>(lon),
                                       static_cast<float>(std::max(0, altitude)));
            ++sites;
            EXPECT_NE(c.first, -997) << where;
            if (altitude > 0)
                ExpectPlausible(c, where);
        }
    }
    EXPECT_EQ(sites, 703);
}

TEST(GeneratedClimate, RemotePlacesGetAClimate)
{
    struct Place {
        const char* name;
        float lat, lon, alt;
    } places[] = {
        {"South Pole", -89.9f, 0.0f, 2835.0f},  {"Summit, Greenland", 72.6f, -38.5f, 3200.0f},
        {"Hilo, Hawaii", 19.7f, -155.1f, 20.0f}, {"Easter Island", -27.15f, -109.4f, 50.0f},
        {"Lhasa", 29.65f, 91.1f, 3650.0f},       {"Svalbard", 78.2f, 15.6f, 10.0f},
        {"Tuamotu", -15.5f, -147.5f, 3.0f},      {"Timbuktu", 16.8f, -3.0f, 260.0f},
    };
    for (const Place& p : places)
        ExpectPlausible(Generate(p.lat, p.lon, p.alt), p.name);
}
