// Sun position, extraterrestrial irradiance, air mass and Rayleigh optical
// thickness: the geometry every radiation step builds on.
#pragma once

#include "climgen/WorkState.h"

namespace kivo::climgen {

// Returns the extraterrestrial irradiance at normal incidence on day d (1..365), W/m2.
double ExtraterrestrialIrradiance(int d);

// Returns declination (series of Bourges), equation of time, sunset hour
// angle and noon elevation of day d at the site.
DaySun ComputeDaySun(int d, const SiteState& site);

// Returns the sun at the middle of hour k (1..24) of the day whose sun is given.
HourSun ComputeHourSun(const DaySun& day, int k, const SiteState& site);

// Returns the monthly mean (24-hour) extraterrestrial irradiance on a
// horizontal plane at a latitude (degrees) in month m (1..12), W/m2.
double ExtraterrestrialMonth(double latitude, int m);

// Returns the relative air mass (Kasten-Young, refraction-corrected elevation)
// times pressureRatio for a sun at elevation h (radians); pressureRatio * 37.92 when h <= 0.
double AirMass(double elevation, double pressureRatio);

// Returns the Rayleigh optical thickness for the sea-level air mass x,
// corrected for the site's altitude (ESRA altitude factor).
double RayleighThickness(double x, const SiteState& site);

// Fills the day and hour sun tables of the state for the whole year.
void FillSunTables(WorkState& s);

} // namespace kivo::climgen
