#pragma once
// Water-vapour pressures over water and ice, and the calendar the monthly balances use.
#include <array>

namespace kivo {

// Days of each month of a 365-day year; element 0 holds no month.
inline constexpr std::array<int, 13> kMonthDays{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days of month m (1..12); 0 outside.
int MonthDays(int month);

// Saturation vapour pressure in Pa at theta degrees C as the condensation balance of
// EN ISO 13788 uses it: over water from 0 degrees C up, over ice below.
double SaturationPressure(double theta);

// Saturation vapour pressure in Pa with the coefficients of the automatic interior
// humidity of the calculation options (17.27/237.3 over water, 22.5/273 below 0).
double SaturationPressureTetens(double theta);

// Interior vapour pressure in Pa of a dwelling with normal occupancy when the exterior
// air is at thetaE degrees C (the "automatic" interior humidity).
double AutomaticInteriorVapourPressure(double thetaE);

// The temperature in degrees C at which the saturation pressure (SaturationPressure) is p
// Pa: the dew point of air holding that vapour pressure. Over ice below 610.5 Pa; NaN for
// p <= 0.
double SaturationTemperature(double p);

// Internal moisture excess of a humidity class (1 unoccupied or storage, 2 offices and
// dwellings with normal occupancy, 3 unknown occupancy, 4 sports halls, kitchens,
// canteens, 5 special buildings) in Pa: 270 * class up to 0 degrees C outside, falling
// linearly to 0 at 20 degrees C and above. A class outside 1..5 is taken as the nearest.
double HumidityClassExcess(int humidityClass, double thetaE);

// Design interior vapour pressure of a humidity class in Pa: the exterior vapour pressure
// pe plus the class's moisture excess at thetaE times the safety factor.
double ClassInteriorVapourPressure(double pe, double thetaE, int humidityClass, double safetyFactor);

} // namespace kivo
