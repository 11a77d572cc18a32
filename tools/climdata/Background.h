// The gridded background between stations: the CRU monthly climatologies
// 1961-90 (New et al. 1999, 0.5 degree; New et al. 2002, 10' values at
// station points). Near a station the station's normals stay; farther away
// records carrying the grid's values, adjusted by the differences between the
// grid and the stations around them, take over in the generator's tables.
#pragma once

#include "ClimData.h"
#include "StationData.h"

#include <deque>
#include <string>
#include <vector>

namespace kivo::climdata {

// CRU CL 2.0 values at the points of cru_points.csv.gz.
struct GridPoint {
    double lat = 0, lon = 0, alt = 0; // alt: the station's elevation where the file gives it, else 0
    double cellAlt = 0;               // mean terrain altitude of the 10' cell, m: where the temperature belongs
    UnitVector unit;
    Months humidity{}, sunshine{}, range{}, temperature{}; // %, % of the possible, K, degC
};
std::vector<GridPoint> ReadGridPoints(const std::string& path);

// CRU CL 1.0 surface global radiation, W/m2: twelve half-degree grids, 360
// rows from 89.75 N, 720 columns from 179.75 W, NaN where the grid has no land.
std::vector<Grid<double>> ReadRadiationGrid(const std::string& path);

// Radiation of the grid at a position: bilinear between the four nearest
// cell centres that hold a value, NaN when none does.
double RadiationAt(const std::vector<Grid<double>>& grid, double lat, double lon, int month);

// Owns the stations of the background records.
class BackgroundStore {
public:
    Station& Add(double lat, double lon, double alt);

private:
    std::deque<Station> stations_;
    int nextKey_ = 800000;
};

// How the background joins a table.
struct BlendRule {
    double minDistanceKm = 50;   // no background record within this distance of a station of the table
    double correctionKm = 300;   // scale over which the station-grid differences fade out
    bool multiplicative = false; // differences as ratios (irradiance) rather than offsets (humidity)
};

// Station-grid difference at every point: the inverse-distance mean of the
// differences at the six nearest stations, times exp(-d / scale) of the
// nearest one, so that far from every station the grid stands as it is.
// stations[i].values are a station's own months, gridAtStations[i] the grid's
// months there (stations whose grid months are incomplete take no part).
std::vector<Months> Corrections(const std::vector<UnitVector>& points, const std::vector<Series>& stations,
                                const std::vector<Months>& gridAtStations, const BlendRule& rule);

// Background records: one per point farther than the rule's distance from
// every station of the table and from every excluded position, with the
// point's own value corrected by the stations around it.
std::vector<Series> BackgroundRecords(const std::vector<GridPoint>& points,
                                      const std::vector<Months>& pointValues, const std::vector<Series>& table,
                                      const std::vector<Months>& gridAtStations, const BlendRule& rule,
                                      const std::vector<UnitVector>& excluded, BackgroundStore& store,
                                      Origin origin);

// Monthly values of the nearest point within maxKm of a position, NaN months when none is that close.
Months NearestPointValues(const std::vector<GridPoint>& points, const std::vector<Months>& values,
                          const UnitVector& at, double maxKm);

} // namespace kivo::climdata
