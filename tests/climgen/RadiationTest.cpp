// Radiation: sun geometry, clear sky and its upper bound, daily and hourly
// generation, the direct/diffuse split and the ground albedo.
#include "ClimgenTestSupport.h"
#include "climgen/ClearSky.h"
#include "climgen/DirectDiffuse.h"
#include "climgen/Facades.h"
#include "climgen/RunSequence.h"
#include "climgen/SolarGeneration.h"
#include "climgen/SunGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivo::climgen;
using namespace climgen_test;

TEST(ClimgenSun, DeclinationEquationOfTimeAndIrradiance)
{
    WorkState& s = StateAt(46.9, 7.4, 550, DataFolder());
    EXPECT_NEAR(23.44, s.daySun[172].declination / kDegToRad, 0.1);
    EXPECT_NEAR(-23.44, s.daySun[355].declination / kDegToRad, 0.1);
    EXPECT_NEAR(-0.23, s.daySun[43].equationOfTime, 0.02); // about -14 minutes in mid-February
    EXPECT_NEAR(0.27, s.daySun[307].equationOfTime, 0.02);  // about +16 minutes early in November
    EXPECT_NEAR(1367.0 * 1.0334, ExtraterrestrialIrradiance(3), 1.0);
    // At midsummer noon the sun stands 90 - 46.9 + 23.4 degrees high, in the south.
    double highest = -1;
    int noon = 0;
    for (int h = 1; h <= 24; ++h)
        if (SunAt(s, 172, h).elevation > highest)
            highest = SunAt(s, 172, h).elevation, noon = h;
    EXPECT_EQ(12, noon); // time zone 0 is plausible here: the hour ending at 12:00 Greenwich time
    EXPECT_NEAR(66.5, highest / kDegToRad, 2.5);
    EXPECT_LT(SunAt(s, 172, 8).azimuth, -1.0); // morning sun in the east
    EXPECT_GT(SunAt(s, 172, 18).azimuth, 1.0);
}

TEST(ClimgenSun, PolarNightDay)
{
    WorkState& s = StateAt(80, 10, 0, DataFolder());
    EXPECT_EQ(0.0, s.daySun[355].sunsetAngle);
    EXPECT_NEAR(M_PI, s.daySun[172].sunsetAngle, 1e-12); // midnight sun
    ASSERT_GT(climgen_test::Decode80(Monthly(80, 10, 0, DataFolder())->MinTemperature), CLIMGEN_STATUS_LIMIT);
    const WorkState& run = SharedState();
    EXPECT_EQ(0.0, run.extraterrestrialDay[355]);
    EXPECT_EQ(0.0, run.clearSkyDay[355]);
    EXPECT_EQ(0.0, run.globalDay[355]);
    EXPECT_GT(run.globalDay[172], 0.0);
}

TEST(ClimgenClearSky, UpperBoundCoefficientRows)
{
    const struct {
        double elevation;
        int row;
    } cases[] = {{90, 0}, {30, 0}, {29.999, 1}, {15.001, 1}, {15, 2}, {2, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c.row, UpperBoundRow(c.elevation)) << c.elevation;
}

TEST(ClimgenClearSky, UpperBoundCapsTheMonthAndKeepsTheYear)
{
    WorkState& s = StateAt(46.9, 7.4, 550, DataFolder());
    for (int m = 1; m <= 13; ++m) {
        s.temperature[m] = 10;
        s.global[m] = 30;
    }
    s.global[6] = 900; // impossible: far above the clear sky
    s.global[13] = (11 * 30 + 900) / 12.0;
    ClearSkyUpperBound(s);
    EXPECT_LT(s.global[6], 450.0);
    EXPECT_GT(s.global[6], 250.0);
    EXPECT_NEAR((11 * 30 + s.global[6]) / 12.0, s.global[13], 1e-9);
    EXPECT_EQ(30.0, s.global[1]);
}

TEST(ClimgenGeneration, DarkMonthsNeedNoRandomDraws)
{
    WorkState& s = StateAt(46.9, 7.4, 550, DataFolder());
    MonthlyTurbidity(s);
    HourlyClearSky(s);
    for (int m = 1; m <= 12; ++m)
        s.global[m] = m == 3 ? 0.0 : 2.0;
    TransitionTable table{};
    DailyGlobal(s, table);
    EXPECT_EQ(0u, s.random.Seed());
    HourlyProfile(s);
    HourlyGlobal(s);
    EXPECT_EQ(0u, s.random.Seed());
    EXPECT_FALSE(s.failed);
    for (int d = 1; d <= kDaysInYear; ++d) {
        EXPECT_EQ(0.0, s.globalDay[d]);
        for (int h = 1; h <= kHoursPerDay; ++h)
            ASSERT_EQ(0.0, s.globalHour[HourIndex(d, h)]);
    }
}

TEST(ClimgenGeneration, ClearMonthReproducesTheClearSkyDays)
{
    WorkState& s = StateAt(46.9, 7.4, 550, DataFolder());
    MonthlyTurbidity(s);
    HourlyClearSky(s);
    for (int m = 1; m <= 12; ++m)
        s.global[m] = -999;
    s.global[7] = 0.99 * s.clearSkyMonth[7];
    DailyGlobal(s, ReadTransitionTable(DataFolder()));
    ASSERT_FALSE(s.failed);
    double sum = 0;
    const double ratio = s.globalDay[FirstDay(7)] / s.clearSkyDay[FirstDay(7)];
    for (int d = FirstDay(7); d <= LastDay(7); ++d) {
        sum += s.globalDay[d];
        EXPECT_NEAR(ratio, s.globalDay[d] / s.clearSkyDay[d], 1e-9);
        EXPECT_NEAR(s.globalDay[d] / s.extraterrestrialDay[d], s.clearnessDay[d], 1e-9);
    }
    EXPECT_NEAR(s.global[7], sum / 31, 1e-6);
    EXPECT_EQ(-999.0, s.globalDay[1]);
}

TEST(ClimgenGeneration, AMonthTheDrawsCannotReachStillGetsItsMean)
{
    // Every row draws the darkest class: no draw comes near a clear-sky index of 0.5 (as
    // in a twilight month whose few sunlit days carry the mean). The run goes on with
    // the closest draw scaled to the mean instead of failing.
    WorkState& s = StateAt(46.9, 7.4, 550, DataFolder());
    MonthlyTurbidity(s);
    HourlyClearSky(s);
    for (int m = 1; m <= 12; ++m)
        s.global[m] = -999;
    s.global[4] = 0.5 * s.clearSkyMonth[4];
    TransitionTable table{};
    for (auto& row : table)
        row = {1000, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    DailyGlobal(s, table);
    ASSERT_FALSE(s.failed);
    double sum = 0;
    for (int d = FirstDay(4); d <= LastDay(4); ++d) {
        sum += s.globalDay[d];
        EXPECT_LE(s.globalDay[d], 1.1 * s.clearSkyDay[d]);
    }
    EXPECT_NEAR(s.global[4], sum / 30, 1e-6);
}

TEST(ClimgenGeneration, MarkovDraws)
{
    TransitionTable table{};
    table[0] = {1000, 0, 0, 0, 0, 0, 0, 0, 0, 0};    // P 1, Z 1
    table[13] = {0, 0, 500, 500, 0, 0, 0, 0, 0, 0};  // P 2, Z 4
    // Row P 2, Z 5 is empty: the row of class 4 serves; P 2, Z 1 and its neighbours too: class 1 alone.
    EXPECT_EQ(table[13], ChooseTransitionRow(table, 2, 5));
    const TransitionRow unit = ChooseTransitionRow(table, 2, 1);
    EXPECT_EQ(1000, unit[0]);
    EXPECT_EQ(table[13], ChooseTransitionRow(table, 2, 2)); // two below is out of range: two above
    EXPECT_NEAR(0.25, DrawClearSkyIndex(table[13], 0.25), 1e-12); // inside class 3
    EXPECT_NEAR(0.35, DrawClearSkyIndex(table[13], 0.75), 1e-12); // inside class 4
    EXPECT_NEAR(0.05, DrawClearSkyIndex(table[0], 0.5), 1e-12);
}

TEST(ClimgenSplit, DirintZenithInterpolationForClearSkies)
{
    DirintTable table;
    for (int i = 1; i <= 6; ++i)
        for (int j = 1; j <= 6; ++j)
            for (int k = 1; k <= 7; ++k)
                table.Set(i, j, k, 5, i == 6 ? 10.0 * j : j + 0.01 * i);
    // Cloudier classes take their cell as it is.
    EXPECT_NEAR(3.04, DirintCoefficient(table, 0.6, 50, 2), 1e-12);
    // Class 5, kt' below 0.75: class 5 alone, interpolated across zenith class centres.
    EXPECT_NEAR(1.05, DirintCoefficient(table, 0.72, 19, 1), 1e-12);
    EXPECT_NEAR(1.55, DirintCoefficient(table, 0.72, 25.75, 1), 1e-12);
    EXPECT_NEAR(1.05, DirintCoefficient(table, 0.72, 10, 1), 1e-12);
    EXPECT_NEAR(6.05, DirintCoefficient(table, 0.72, 84, 7), 1e-12);
    // kt' from 0.82 up: class 6 alone.
    EXPECT_NEAR(35.0, DirintCoefficient(table, 0.85, (47.5 + 62.5) / 2, 3), 1e-12);
}

TEST(ClimgenSplit, LowSunHasNoDirectPart)
{
    WorkState& s = StateAt(46.9, 7.4, 550, DataFolder());
    const int i = HourIndex(100, 12);
    s.hourSun[i].sinElevation = 0.005;
    s.globalHour[i] = 20;
    const int j = HourIndex(100, 13);
    s.globalHour[j] = -999;
    SplitDirectDiffuse(s, DirintTable::Read(DataFolder()));
    EXPECT_EQ(0.0, s.diffuseHour[i]);
    EXPECT_EQ(-999.0, s.diffuseHour[j]);
}

TEST(ClimgenAlbedo, FromTheTemperature)
{
    EXPECT_EQ(0.5, AlbedoFor(-10, true)); // 0.617726 + 0.44 limited
    EXPECT_EQ(0.2, AlbedoFor(20, false));
    EXPECT_NEAR(0.422654, AlbedoFor(0, false), 1e-12);
    EXPECT_NEAR(0.617726 - 0.0441622 * 5, AlbedoFor(5, true), 1e-12);

    MonthValues t{};
    t.fill(5);
    t[12] = t[1] = t[2] = -4;
    EXPECT_TRUE(SnowClimate(t, 46));
    EXPECT_FALSE(SnowClimate(t, -46));
    t[2] = 0;
    EXPECT_FALSE(SnowClimate(t, 46)); // mean -2.67

    WorkState& s = StateAt(46.9, 7.4, 550, DataFolder());
    s.temperature.fill(-10);
    DailyAlbedo(s);
    EXPECT_EQ(0.5, s.albedo[1]);
    s.temperature[12] = -999;
    DailyAlbedo(s);
    EXPECT_EQ(0.2, s.albedo[200]);
}
