#include "calculation/VapourPressure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kivo {

int MonthDays(int month)
{
    return month >= 1 && month <= 12 ? kMonthDays[static_cast<size_t>(month)] : 0;
}

double SaturationPressure(double theta)
{
    if (theta >= 0)
        return 610.5 * std::exp(17.269 * theta / (237.3 + theta));
    return 610.5 * std::exp(21.875 * theta / (265.5 + theta));
}

double SaturationPressureTetens(double theta)
{
    if (theta >= 0)
        return 610.5 * std::exp(17.27 * theta / (237.3 + theta));
    return 610.5 * std::exp(22.5 * theta / (273.0 + theta));
}

double AutomaticInteriorVapourPressure(double thetaE)
{
    // Quadratic fit of the interior vapour pressure against the exterior temperature:
    // the moisture load of occupied rooms rises in the warm months with the outdoor air.
    return 1112.2 + 27.607 * thetaE + 0.3744 * thetaE * thetaE;
}

double SaturationTemperature(double p)
{
    if (!(p > 0))
        return std::numeric_limits<double>::quiet_NaN();
    // SaturationPressure solved for theta, branch by branch (610.5 Pa is 0 degrees C).
    const double l = std::log(p / 610.5);
    if (p >= 610.5)
        return 237.3 * l / (17.269 - l);
    return 265.5 * l / (21.875 - l);
}

double HumidityClassExcess(int humidityClass, double thetaE)
{
    const int k = std::clamp(humidityClass, 1, 5);
    // Full load while heating against frost, none once the outdoor air is as warm as the
    // rooms are kept: ventilation then carries the moisture away.
    const double share = std::clamp(1.0 - thetaE / 20.0, 0.0, 1.0);
    return 270.0 * k * share;
}

double ClassInteriorVapourPressure(double pe, double thetaE, int humidityClass, double safetyFactor)
{
    return pe + safetyFactor * HumidityClassExcess(humidityClass, thetaE);
}

} // namespace kivo
