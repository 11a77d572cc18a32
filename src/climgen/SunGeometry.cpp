#include "climgen/SunGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivo::climgen {

double ExtraterrestrialIrradiance(int d)
{
    return 1367.0 * (1.0 + 0.03344 * std::cos(kTwoPi * d / 365.25 - 0.048869));
}

DaySun ComputeDaySun(int d, const SiteState& site)
{
    DaySun sun;
    sun.extraterrestrial = ExtraterrestrialIrradiance(d);

    const double b = (d - 0.5 - site.lonRad / kTwoPi - 78.5514) * 0.01720279;
    sun.declination = 0.0064979 + 0.405906 * std::sin(b) + 0.0020054 * std::sin(2 * b) -
                      0.002988 * std::sin(3 * b) - 0.0132296 * std::cos(b) + 0.0063809 * std::cos(2 * b) +
                      0.0003508 * std::cos(3 * b);

    const double a = kTwoPi * d / 365.25;
    sun.equationOfTime = 0.0072 * std::cos(a) - 0.0528 * std::cos(2 * a) - 0.0012 * std::cos(3 * a) -
                         0.1229 * std::sin(a) - 0.1565 * std::sin(2 * a) - 0.0041 * std::sin(3 * a);

    const double c = -site.tanLat * std::tan(sun.declination);
    if (c > 1.0)
        sun.sunsetAngle = 0.0; // polar night
    else if (c < -1.0)
        sun.sunsetAngle = std::numbers::pi; // midnight sun
    else
        sun.sunsetAngle = std::acos(c);

    // The true noon elevation in both hemispheres.
    sun.noonElevation = std::numbers::pi / 2 - std::fabs(site.latRad - sun.declination);
    return sun;
}

// Monthly mean (24-hour) extraterrestrial irradiance on a horizontal plane at
// a latitude, W/m2: the days' integrals over the sunlit half of the day.
double ExtraterrestrialMonth(double latitude, int m)
{
    SiteState at;
    at.latRad = latitude * kDegToRad;
    at.sinLat = std::sin(at.latRad);
    at.cosLat = std::cos(at.latRad);
    at.tanLat = std::tan(at.latRad);
    double sum = 0;
    for (int d = FirstDay(m); d <= LastDay(m); ++d) {
        const DaySun sun = ComputeDaySun(d, at);
        const double w = sun.sunsetAngle;
        sum += sun.extraterrestrial / std::numbers::pi *
               (w * at.sinLat * std::sin(sun.declination) + at.cosLat * std::cos(sun.declination) * std::sin(w));
    }
    return sum / kMonthDays[m];
}

double AirMass(double elevation, double pressureRatio)
{
    if (elevation <= 0.0)
        return pressureRatio * 37.92;
    const double h = elevation;
    const double refracted = h + 0.061359 * (0.1594 + 1.123 * h + 0.065656 * h * h) / (1.0 + 28.9344 * h + 277.3971 * h * h);
    const double degrees = refracted / kDegToRad;
    return pressureRatio / (std::sin(refracted) + 0.50572 * std::pow(degrees + 6.07995, -1.6364));
}

HourSun ComputeHourSun(const DaySun& day, int k, const SiteState& site)
{
    HourSun sun;
    sun.hourAngle = (k + site.solarOffset + day.equationOfTime - 12.0) * 0.2618;
    const double sinDecl = std::sin(day.declination);
    const double cosDecl = std::cos(day.declination);
    const double sinH = std::clamp(site.sinLat * sinDecl + site.cosLat * cosDecl * std::cos(sun.hourAngle), -1.0, 1.0);
    sun.sinElevation = sinH;
    sun.elevation = std::asin(sinH);
    sun.cosElevation = std::cos(sun.elevation);
    sun.zenith = std::acos(sinH);
    if (sun.cosElevation > 1e-12) {
        const double cosA = std::clamp(
            (std::cos(sun.hourAngle) * site.sinLat * cosDecl - site.cosLat * sinDecl) / sun.cosElevation, -1.0, 1.0);
        const double sign = sun.hourAngle > 0 ? 1.0 : (sun.hourAngle < 0 ? -1.0 : 0.0);
        sun.azimuth = sign * std::acos(cosA);
    }
    sun.airMass = AirMass(sun.elevation, site.pressureRatio);
    return sun;
}

double RayleighThickness(double x, const SiteState& site)
{
    const double inverse = x <= 20.0
                               ? 6.625928 + 1.92969 * x - 0.170073 * x * x + 0.011517 * x * x * x - 0.000285 * x * x * x * x
                               : 10.4 + 0.718 * x;
    double k = 1.0;
    if (site.altitude >= 5.0) {
        const double p = site.pressureRatio;
        const double k75 = 1.248174 - 0.011997 * x + 0.00037 * x * x;
        const double k50 = 1.68219 - 0.03059 * x + 0.00089 * x * x;
        if (p >= 0.75)
            k = (p - 0.75) / 0.25 + k75 * (1.0 - p) / 0.25;
        else if (p >= 0.5)
            k = k75 * (p - 0.5) / 0.25 + k50 * (0.75 - p) / 0.25;
        else
            k = k50;
    }
    return 1.0 / (k * inverse);
}

void FillSunTables(WorkState& s)
{
    for (int d = 1; d <= kDaysInYear; ++d) {
        s.daySun[d] = ComputeDaySun(d, s.site);
        for (int k = 1; k <= kHoursPerDay; ++k)
            s.hourSun[HourIndex(d, k)] = ComputeHourSun(s.daySun[d], k, s.site);
    }
}

} // namespace kivo::climgen
