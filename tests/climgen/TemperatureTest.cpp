// Temperature and humidity: the quantile table, the coldest spell, the lowest
// four-day mean, moisture relations and cloud cover.
#include "ClimgenTestSupport.h"
#include "climgen/Humidity.h"
#include "climgen/Temperature.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <numeric>

using namespace kivo::climgen;

namespace {

const std::array<double, 7> kPoints = {0, 10, 20, 30, 40, 50, 60};

} // namespace

TEST(ClimgenTemperature, QuantileTableByMonthLength)
{
    struct Case {
        int n, rank;
        double expected;
    };
    const Case cases[] = {
        {28, 0, 0},       {28, 1, 5},       {28, 2, 10},      {28, 3, 10 + 10.0 / 3}, {28, 5, 20},
        {28, 6, 20 + 10.0 / 9}, {28, 13, 20 + 80.0 / 9}, {28, 14, 30}, {28, 22, 30 + 80.0 / 9}, {28, 23, 40},
        {28, 24, 45},     {28, 25, 50},     {28, 26, 55},     {28, 27, 60},
        {30, 14, 29},     {30, 15, 30},     {30, 16, 30 + 10.0 / 9}, {30, 24, 40}, {30, 25, 40 + 10.0 / 3},
        {30, 27, 50},     {30, 28, 55},     {30, 29, 60},
        {31, 15, 30},     {31, 16, 31},     {31, 24, 39},     {31, 25, 40},     {31, 27, 40 + 20.0 / 3},
        {31, 28, 50},     {31, 29, 55},     {31, 30, 60},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, QuantileValue(kPoints, c.n, c.rank), 1e-12) << c.n << " " << c.rank;
}

TEST(ClimgenTemperature, QuantileMappingKeepsTheOrderOfTheDays)
{
    std::vector<double> t(28);
    for (int i = 0; i < 28; ++i)
        t[i] = 100.0 - i; // the last day is the coldest
    t[5] = t[6];         // a tie: the earlier day ranks first
    MapToQuantiles(t, kPoints);
    EXPECT_EQ(0.0, t[27]);
    EXPECT_EQ(60.0, t[0]);
    EXPECT_LT(t[5], t[6]);
}

TEST(ClimgenTemperature, ColdestSpell)
{
    // 31 days at 0 degC with a spell of -5 on days 10..13.
    auto month = [] {
        std::vector<double> t(31, 0.0);
        for (int i = 9; i < 13; ++i)
            t[i] = -5.0;
        return t;
    };
    const std::array<double, 7> p = {-10, -4, -2, 0, 2, 4, 10};
    struct Case {
        double tmin4;
        double spell;    // value of the spell days afterwards
        double neighbour; // value of days 14..17 afterwards
    };
    const Case cases[] = {
        {-5.2, -5.0, 0.0}, // within 0.25 K: unchanged
        {-6.0, -5.0, 0.0}, // exactly 1 K: unchanged
        {-5.5, -5.5, 0.0}, // lowered by e, no compensation
        {-8.0, -8.0, 3.0}, // lowered by 3 K, the four days after rise by 3 K
        {-2.0, -2.0, -3.0}, // a spell colder than the year's: raised, neighbours lowered
    };
    for (const Case& c : cases) {
        std::vector<double> t = month();
        AdjustColdestSpell(t, p, c.tmin4);
        for (int i = 9; i < 13; ++i)
            EXPECT_NEAR(c.spell, t[i], 1e-12) << c.tmin4;
        for (int i = 13; i < 17; ++i)
            EXPECT_NEAR(c.neighbour, t[i], 1e-12) << c.tmin4;
        EXPECT_EQ(0.0, t[0]);
    }
    // The lowest point stops the lowering; the shortfall falls on the day still above it.
    std::vector<double> t = month();
    t[12] = -2.0; // spell -5, -5, -5, -2: mean -4.25
    const std::array<double, 7> floor = {-7, -4, -2, 0, 2, 4, 10};
    AdjustColdestSpell(t, floor, -6.5); // e = 2.25; three days stop at -7, change -8.25
    EXPECT_EQ(-7.0, t[9]);
    EXPECT_EQ(-7.0, t[11]);
    EXPECT_NEAR(-2.0 - 2.25 - 0.333 * (4 * 2.25 - 8.25), t[12], 1e-12);
    EXPECT_NEAR(2.25, t[13], 1e-12);
}

TEST(ClimgenTemperature, LowestFourDayMean)
{
    DayValues t{};
    t.fill(10.0);
    for (int d = 1; d <= 4; ++d)
        t[d] = 0.0;
    EXPECT_EQ(0.0, LowestFourDayMean(t));
    t.fill(10.0);
    for (int d = 362; d <= 365; ++d)
        t[d] = -20.0;
    EXPECT_EQ((10.0 - 60.0) / 4.0, LowestFourDayMean(t)); // windows start on day 361 at the latest
    t.fill(60.0);
    EXPECT_EQ(50.0, LowestFourDayMean(t));
}

TEST(ClimgenHumidity, MoistureRelations)
{
    EXPECT_EQ(DewPointFromHumidity(70, 15), DewPointFromHumidity(0, 15));
    EXPECT_EQ(-999.0, DewPointFromHumidity(101, 15));
    EXPECT_EQ(-999.0, DewPointFromHumidity(50, 80));
    EXPECT_EQ(-999.0, RelativeHumidity(20, 50));
    EXPECT_EQ(-999.0, RelativeHumidity(70, 10));
    EXPECT_EQ(-999.0, RelativeHumidity(20, -80));
    EXPECT_NEAR(93.5, RelativeHumidity(10, 9), 0.1); // dew point 1 K below: about 93 %
    EXPECT_NEAR(100.0, RelativeHumidity(12, 12), 1e-12);
    EXPECT_NEAR(10.0, DewPointFromHumidity(RelativeHumidity(20, 10), 20), 0.5);
    EXPECT_NEAR(6.11, SaturationPressure(0), 1e-12);
    EXPECT_NEAR(SaturationPressure(-100), SaturationPressure(-150), 1e-15);
    EXPECT_NEAR(1013.0, AirPressure(0, 10), 1e-9);
    EXPECT_NEAR(7.6, HumidityRatio(10, 1013), 0.1);
}

TEST(ClimgenHumidity, CloudOctas)
{
    EXPECT_EQ(0.0, CloudOctas(500, 50, 600, 60));  // as clear as the clear sky
    EXPECT_EQ(8.0, CloudOctas(200, 200, 600, 60)); // no direct part
    EXPECT_EQ(8.0, CloudOctas(0, 0, 600, 60));
    const double half = CloudOctas(400, 200, 600, 60);
    EXPECT_GT(half, 2.0);
    EXPECT_LT(half, 7.0);
}

TEST(ClimgenHumidity, MonthlyDewPointIsReproduced)
{
    const auto r = climgen_test::Monthly(46.9F, 7.4F, 550.0F, climgen_test::DataFolder());
    ASSERT_GT(climgen_test::Decode80(r->MinTemperature), CLIMGEN_STATUS_LIMIT);
    const WorkState& s = SharedState();
    for (int m = 1; m <= 12; ++m) {
        EXPECT_NEAR(s.dewPoint[m], s.hourlyDewPointMonth[m], 0.1) << m;
        EXPECT_NEAR(RelativeHumidity(s.temperature[m], s.hourlyDewPointMonth[m]), s.relativeHumidity[m], 1e-9);
    }
    for (int i = 0; i < kYearHours; ++i) {
        ASSERT_LE(s.dewPointHour[i], s.temperatureHour[i]);
        ASSERT_GT(s.skyTemperature[i], -100.0);
        ASSERT_LT(s.skyTemperature[i], s.temperatureHour[i] + 5.0);
        ASSERT_GE(s.cloudCover[i], 0.0);
        ASSERT_LE(s.cloudCover[i], 8.0);
    }
}

TEST(ClimgenHumidity, MonthlyDewPointHoldsWhateverTheDailyRange)
{
    // A year of identical days: the hourly temperature swings by the daily
    // range around the monthly mean (coldest at 5 h, warmest at 15 h), partly
    // cloudy mornings. The humidity drawn at the daily minimum alone cannot give
    // the dew point of a humid month with a wide range (a tropical city: nights
    // at saturation) nor of a dry month with a narrow one; the month's mean
    // hourly dew point must still be the monthly one, no hour supersaturated.
    struct Case {
        double mean, range, dewPoint;
    };
    const Case cases[] = {
        {27.0, 7.0, 25.0},  // tropical city, 89 %: the dew point above the nights' minimum
        {27.0, 7.0, 26.0},  // fog most nights: 94 %
        {10.0, 8.0, 5.0},   // temperate: reached by the drawn humidity alone
        {30.0, 6.0, -10.0}, // desert: 7 %, far below what the driest draw gives
        {-20.0, 4.0, -22.0},
    };
    for (const Case& c : cases) {
        WorkState& s = climgen_test::StateAt(46.9, 7.4, 500, climgen_test::DataFolder());
        for (int m = 1; m <= 12; ++m) {
            s.temperature[m] = c.mean;
            s.dewPoint[m] = c.dewPoint;
            s.distribution[m].valid = true;
            s.distribution[m].dewLowest = c.dewPoint - 5.0;
            s.distribution[m].dewHighest = c.dewPoint + 4.0;
        }
        for (int d = 1; d <= kDaysInYear; ++d) {
            s.clearnessDay[d] = 0.5;
            s.temperatureMin[d] = c.mean - c.range / 2.0;
            for (int h = 1; h <= kHoursPerDay; ++h) {
                const int i = HourIndex(d, h);
                s.temperatureHour[i] = c.mean - c.range / 2.0 * std::cos((h - 5) * std::numbers::pi / 10.0);
                if (h > 15)
                    s.temperatureHour[i] = c.mean + c.range / 2.0 * std::cos((h - 15) * std::numbers::pi / 14.0);
                s.cloudCover[i] = d % 3 == 0 ? 7.0 : 2.0;
            }
        }
        Humidity(s);
        for (int m = 1; m <= 12; ++m) {
            ASSERT_NEAR(c.dewPoint, s.hourlyDewPointMonth[m], 0.1) << c.mean << " " << c.dewPoint << " month " << m;
            EXPECT_NEAR(RelativeHumidity(c.mean, c.dewPoint), s.relativeHumidity[m], 0.7) << c.mean << " " << m;
        }
        for (int i = 0; i < kYearHours; ++i)
            ASSERT_LE(s.dewPointHour[i], s.temperatureHour[i] + 1e-9) << i;
    }
}
