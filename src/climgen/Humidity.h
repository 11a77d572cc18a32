// Moisture and sky: saturation pressure and dew point relations, hourly cloud
// cover from the direct fraction of the irradiance, the humidity year with its
// monthly relative humidity, and the sky temperature for long-wave exchange.
#pragma once

#include "climgen/WorkState.h"

namespace kivo::climgen {

// Returns the saturation vapour pressure over water at t degC (t limited to at least -100), hPa.
double SaturationPressure(double t);

// Returns the dew point (degC) of the vapour pressure e (hPa, above 0): the
// inverse of SaturationPressure.
double DewPointOfPressure(double e);

// Returns the relative humidity (%) of air at t with dew point td; -999 unless
// -80 < td < 50 and -80 < t < 70.
double RelativeHumidity(double t, double td);

// Returns the dew point (degC) of air at t with relative humidity rh (%);
// rh exactly 0 is taken as 70; -999 unless 0 < rh < 101 and -80 < t < 80.
double DewPointFromHumidity(double rh, double t);

// Returns the air pressure (hPa) at altitude z (m) and air temperature t (degC).
double AirPressure(double z, double t);

// Returns the humidity ratio (g of water per kg of dry air) for dew point td and air pressure p (hPa).
double HumidityRatio(double td, double p);

// Returns the cloud cover (octas 0..8) of a daylight hour from global and
// diffuse irradiance and their clear-sky values.
double CloudOctas(double g, double d, double clearGlobal, double clearDiffuse);

// Fills the hourly cloud cover of the year.
void CloudCover(WorkState& s);

// Fills the hourly dew point, relative humidity and humidity ratio and the
// monthly relative humidity (seed 0 first).
void Humidity(WorkState& s);

// Fills the hourly sky temperature.
void SkyTemperature(WorkState& s);

} // namespace kivo::climgen
