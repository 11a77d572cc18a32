#include "climgen/Humidity.h"

#include "climgen/Temperature.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kivo::climgen {

namespace {

// Daylight for cloud cover and clearness: the sun above 5 degrees, or above
// 0.01 rad north of 60 degrees where the sun stays low.
bool Daylight(const HourSun& sun, double latitude)
{
    return sun.elevation > (latitude > 60.0 ? 0.01 : 0.0873);
}

// Fills the hours that are not known by linear interpolation between the
// nearest known hours (flat before the first and after the last).
void FillGaps(HourValues& v, const std::array<bool, kYearHours>& known, double fallback)
{
    int previous = -1;
    for (int i = 0; i <= kYearHours; ++i) {
        if (i < kYearHours && !known[i])
            continue;
        const int gapStart = previous + 1;
        for (int j = gapStart; j < i; ++j) {
            if (previous < 0 && i == kYearHours)
                v[j] = fallback;
            else if (previous < 0)
                v[j] = v[i];
            else if (i == kYearHours)
                v[j] = v[previous];
            else
                v[j] = v[previous] + (v[i] - v[previous]) * (j - previous) / static_cast<double>(i - previous);
        }
        previous = i;
    }
}

// The generated humidity of one month for a given adjustment of the target humidity.
struct MonthHumidity {
    double dewPointSum = 0;
    int hours = 0;
};

// Every day's dew point is moved by dewShift (K) after it is drawn; the hours
// keep at most the air temperature.
MonthHumidity HumidityMonth(WorkState& s, int m, double targetHumidity, double dewShift = 0.0)
{
    const MonthDistribution& dist = s.distribution[m];
    MonthHumidity result;
    for (int d = FirstDay(m); d <= LastDay(m); ++d) {
        const double offset = 24.0 * s.random.Uniform() - 12.0;
        double rh = 90.0; // a dark day
        if (s.clearnessDay[d] >= 0.01) {
            double cloud = 0;
            for (int h = 1; h <= 5; ++h)
                cloud += s.cloudCover[HourIndex(d, h)];
            rh = cloud / 5.0 > 5.0 ? std::clamp(targetHumidity - 5.0, 25.0, 90.0)
                                   : std::clamp(targetHumidity + 5.0, 25.0, 95.0);
        }
        rh = std::clamp(rh + offset, 25.0, 97.0);

        double dayDew = DewPointFromHumidity(rh, s.temperatureMin[d]);
        if (IsValid(dayDew) && dist.valid)
            dayDew = std::max(std::min(dayDew, dist.dewHighest), dist.dewLowest - 6.0);
        if (IsValid(dayDew))
            dayDew += dewShift;

        // The day's dew point holds from the hour of the lowest temperature on;
        // before it the hours move from yesterday's value toward today's.
        const double yesterday = d > 1 && IsValid(s.dewPointHour[HourIndex(d - 1, kHoursPerDay)])
                                     ? s.dewPointHour[HourIndex(d - 1, kHoursPerDay)]
                                     : dayDew;
        int coldest = 1;
        for (int h = 2; h <= kHoursPerDay; ++h)
            if (s.temperatureHour[HourIndex(d, h)] < s.temperatureHour[HourIndex(d, coldest)])
                coldest = h;
        for (int h = 1; h <= kHoursPerDay; ++h) {
            const int i = HourIndex(d, h);
            const double t = s.temperatureHour[i];
            if (!IsValid(dayDew) || !IsValid(t)) {
                s.dewPointHour[i] = kMissing;
                continue;
            }
            const double td = h >= coldest ? dayDew : yesterday + (dayDew - yesterday) * h / coldest;
            s.dewPointHour[i] = std::min(td, t); // air is never supersaturated
            result.dewPointSum += s.dewPointHour[i];
            ++result.hours;
        }
    }
    return result;
}

double MeanDewPoint(const MonthHumidity& month) { return month.dewPointSum / month.hours; }

// The humidity drawn at the daily minimum stays within about 25 % and 97 %, so
// a humid month with a wide daily range (nights at saturation) or a dry month
// with a narrow one cannot reach its dew point by the target humidity alone.
// Then every day's dew point moves by the same amount, found by bisection, the
// hours that reach saturation staying at the air temperature, until the
// month's mean hourly dew point is the target. The mean only grows with the
// shift, so the bisection always ends; a month drier or wetter than any shift
// can make keeps the closest one.
MonthHumidity ShiftedMonth(WorkState& s, int m, double targetHumidity, double target, std::uint32_t seed)
{
    auto run = [&](double shift) {
        s.random.SetSeed(seed);
        return HumidityMonth(s, m, targetHumidity, shift);
    };
    double meanInside = MeanDewPoint(run(0.0));
    const double direction = target > meanInside ? 1.0 : -1.0;
    double inside = 0.0, outside = 0.0; // shifts on the near and the far side of the target
    double meanOutside = meanInside;
    for (double step = 1.0; step <= 64.0; step *= 2.0) {
        outside = direction * step;
        meanOutside = MeanDewPoint(run(outside));
        if ((meanOutside - target) * direction >= 0.0)
            break;
        inside = outside;
        meanInside = meanOutside;
    }
    for (int i = 0; i < 40 && std::fabs(outside - inside) > 1e-3; ++i) {
        const double middle = (inside + outside) / 2.0;
        const double mean = MeanDewPoint(run(middle));
        if ((mean - target) * direction >= 0.0) {
            outside = middle;
            meanOutside = mean;
        } else {
            inside = middle;
            meanInside = mean;
        }
    }
    // The month is drawn once more with the closer shift, which leaves the hours in place.
    return run(std::fabs(meanInside - target) < std::fabs(meanOutside - target) ? inside : outside);
}

// Relative humidity and humidity ratio of the month's hours from their dew points.
void HourlyMoisture(WorkState& s, int m)
{
    for (int i = HourIndex(FirstDay(m), 1); i <= HourIndex(LastDay(m), kHoursPerDay); ++i) {
        const double t = s.temperatureHour[i];
        const double td = s.dewPointHour[i];
        if (!IsValid(td) || !IsValid(t)) {
            s.relativeHumidityHour[i] = s.humidityRatio[i] = kMissing;
            continue;
        }
        const double rh = RelativeHumidity(t, td);
        s.relativeHumidityHour[i] = IsValid(rh) ? std::max(10.0, rh) : kMissing;
        s.humidityRatio[i] = HumidityRatio(td, AirPressure(s.site.altitude, t));
    }
}

} // namespace

double SaturationPressure(double t)
{
    t = std::max(t, -100.0);
    return 6.11 * std::exp(17.1 * t / (t + 234.2));
}

double DewPointOfPressure(double e)
{
    const double l = std::log(e / 6.11);
    return 234.2 * l / (17.1 - l);
}

double RelativeHumidity(double t, double td)
{
    if (!(td > -80.0 && td < 50.0 && t > -80.0 && t < 70.0))
        return kMissing;
    return 100.0 * SaturationPressure(td) / SaturationPressure(t);
}

double DewPointFromHumidity(double rh, double t)
{
    if (rh == 0.0)
        rh = 70.0; // no humidity known: a typical value
    if (!(rh > 0.0 && rh < 101.0 && t > -80.0 && t < 80.0))
        return kMissing;
    return 1.0 / (1.0 / (t + 273.15) - 1.85e-4 * std::log(rh / 100.0)) - 273.15;
}

double AirPressure(double z, double t)
{
    return 1013.0 * std::pow(1.0 - 0.0065 * z / (t + 288.15), 5.255);
}

double HumidityRatio(double td, double p)
{
    const double e = SaturationPressure(td);
    return 622.0 * e / (p - e);
}

double CloudOctas(double g, double d, double clearGlobal, double clearDiffuse)
{
    double q = 0; // no direct part: overcast
    if (g > 0 && clearGlobal > 0 && 1.0 - clearDiffuse / clearGlobal > 0)
        q = 1.15 * (1.0 - d / g) / (1.0 - clearDiffuse / clearGlobal);
    const double octas = q < 1.0 ? 8.0 * std::sqrt((1.0 - q) / 0.825) : 0.0;
    return std::clamp(octas, 0.0, 8.0);
}

void CloudCover(WorkState& s)
{
    std::array<bool, kYearHours> known{};
    for (int d = 1; d <= kDaysInYear; ++d) {
        for (int h = 1; h <= kHoursPerDay; ++h) {
            const int i = HourIndex(d, h);
            if (s.clearnessDay[d] == 0.0) {
                s.cloudCover[i] = 4.0; // no sun all day: nothing to tell the sky by
                known[i] = true;
            } else if (Daylight(s.hourSun[i], s.site.latitude) && s.globalHour[i] > -5.0) {
                s.cloudCover[i] = CloudOctas(s.globalHour[i], s.diffuseHour[i], s.clearGlobal[i], s.clearDiffuse[i]);
                known[i] = true;
            }
        }
    }
    FillGaps(s.cloudCover, known, 4.0);
}

void Humidity(WorkState& s)
{
    s.random.Reset();
    for (int m = 1; m <= 12; ++m) {
        const double monthT = s.temperature[m];
        const int n = kMonthDays[m];
        if (!IsValid(monthT)) {
            for (int i = HourIndex(FirstDay(m), 1); i <= HourIndex(LastDay(m), kHoursPerDay); ++i)
                s.dewPointHour[i] = s.relativeHumidityHour[i] = s.humidityRatio[i] = kMissing;
            s.relativeHumidity[m] = s.hourlyDewPointMonth[m] = kMissing;
            continue;
        }
        const double target = SiteDewPoint(s, m);
        // Each repetition replays the month's random draws, so only the adjustment changes.
        const std::uint32_t seed = s.random.Seed();
        double adjustment = 0;
        MonthHumidity month;
        for (int repetition = 1; repetition <= 20; ++repetition) {
            s.random.SetSeed(seed);
            const double targetHumidity = std::clamp(0.79 * monthT + 23.0 + adjustment, 30.0, 95.0);
            month = HumidityMonth(s, m, targetHumidity);
            if (month.hours == 0 || !IsValid(target))
                break;
            const double difference = target - month.dewPointSum / month.hours;
            if (std::fabs(difference) <= 0.1)
                break;
            // d(dew point)/d(humidity) from the dew point relation at the target.
            const double slope = 1.85e-4 * (target + 273.15) * (target + 273.15) / targetHumidity;
            adjustment += difference / slope;
        }
        if (month.hours > 0 && IsValid(target) && std::fabs(target - MeanDewPoint(month)) > 0.1)
            month = ShiftedMonth(s, m, std::clamp(0.79 * monthT + 23.0 + adjustment, 30.0, 95.0), target, seed);
        HourlyMoisture(s, m);
        if (month.hours > 18 * n) {
            s.hourlyDewPointMonth[m] = month.dewPointSum / month.hours;
            s.relativeHumidity[m] = RelativeHumidity(monthT, s.hourlyDewPointMonth[m]);
        } else {
            s.hourlyDewPointMonth[m] = s.relativeHumidity[m] = kMissing;
        }
    }
    double rhSum = 0, dewSum = 0;
    bool all = true;
    for (int m = 1; m <= 12; ++m) {
        all = all && IsValid(s.relativeHumidity[m]) && IsValid(s.hourlyDewPointMonth[m]);
        rhSum += s.relativeHumidity[m];
        dewSum += s.hourlyDewPointMonth[m];
    }
    s.relativeHumidity[13] = all ? rhSum / 12.0 : kMissing;
    s.hourlyDewPointMonth[13] = all ? dewSum / 12.0 : kMissing;
}

void SkyTemperature(WorkState& s)
{
    HourValues clearness{};
    std::array<bool, kYearHours> known{};
    for (int d = 1; d <= kDaysInYear; ++d) {
        const double i0 = s.daySun[d].extraterrestrial;
        for (int h = 1; h <= kHoursPerDay; ++h) {
            const int i = HourIndex(d, h);
            const HourSun& sun = s.hourSun[i];
            if (Daylight(sun, s.site.latitude) && IsValid(s.globalHour[i])) {
                clearness[i] = s.globalHour[i] / (i0 * sun.sinElevation);
                known[i] = true;
            }
        }
    }
    FillGaps(clearness, known, 0.0);
    for (int i = 0; i < kYearHours; ++i) {
        const double t = s.temperatureHour[i];
        const double td = s.dewPointHour[i];
        if (!IsValid(t) || !IsValid(td)) {
            s.skyTemperature[i] = kMissing;
            continue;
        }
        const double e = SaturationPressure(td);
        const double sky = 94.0 + 12.6 * std::log(100.0 * e) - 13.0 * clearness[i] + 0.341 * (t + 273.15) - 273.15;
        s.skyTemperature[i] = (sky >= -100.0 && sky <= 100.0) ? sky : kMissing;
    }
}

} // namespace kivo::climgen
