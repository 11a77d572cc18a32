#include "Background.h"

#include "Grids.h"
#include "Sources.h"

#include <cmath>
#include <stdexcept>

namespace kivo::climdata {

std::vector<GridPoint> ReadGridPoints(const std::string& path)
{
    std::vector<GridPoint> out;
    for (const std::string& line : ReadLines(path)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Split(line, ',');
        if (f.size() != 52)
            throw std::runtime_error(path + ": expected 52 fields: " + line);
        GridPoint p;
        p.lat = std::stod(f[0]);
        p.lon = std::stod(f[1]);
        p.alt = f[2].empty() ? 0.0 : std::max(0.0, std::stod(f[2]));
        p.cellAlt = f[51].empty() ? p.alt : std::max(0.0, std::stod(f[51]));
        p.unit = ToUnit(p.lat, p.lon);
        for (int m = 0; m < 12; ++m) {
            p.humidity[m] = std::stod(f[3 + m]);
            p.sunshine[m] = std::stod(f[15 + m]);
            p.range[m] = std::stod(f[27 + m]);
            p.temperature[m] = std::stod(f[39 + m]);
        }
        out.push_back(p);
    }
    return out;
}

std::vector<Grid<double>> ReadRadiationGrid(const std::string& path)
{
    std::vector<Grid<double>> grid(12, Grid<double>(360, 720, kNaN));
    for (const std::string& line : ReadLines(path)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> f = Split(line, ' ');
        if (f.size() != 14)
            throw std::runtime_error(path + ": expected 14 fields: " + line);
        const int r = std::stoi(f[0]), c = std::stoi(f[1]);
        if (r < 0 || r >= 360 || c < 0 || c >= 720)
            throw std::runtime_error(path + ": cell out of range: " + line);
        for (int m = 0; m < 12; ++m)
            grid[m].at(r, c) = std::stod(f[2 + m]);
    }
    return grid;
}

double RadiationAt(const std::vector<Grid<double>>& grid, double lat, double lon, int month)
{
    const double y = (89.75 - lat) * 2.0, x = (lon + 179.75) * 2.0;
    const int r0 = static_cast<int>(std::floor(y)), c0 = static_cast<int>(std::floor(x));
    const double fy = y - r0, fx = x - c0;
    double sum = 0, weights = 0;
    for (int dr = 0; dr <= 1; ++dr)
        for (int dc = 0; dc <= 1; ++dc) {
            const int r = std::clamp(r0 + dr, 0, 359), c = ((c0 + dc) % 720 + 720) % 720;
            const double v = grid[month].at(r, c);
            if (std::isnan(v))
                continue;
            const double w = (dr ? fy : 1.0 - fy) * (dc ? fx : 1.0 - fx) + 1e-6;
            sum += w * v;
            weights += w;
        }
    return weights > 0 ? sum / weights : kNaN;
}

Station& BackgroundStore::Add(double lat, double lon, double alt)
{
    Station s;
    s.key = nextKey_++;
    s.lat = lat;
    s.lon = lon;
    s.alt = alt;
    s.name = "grid";
    s.unit = ToUnit(lat, lon);
    stations_.push_back(std::move(s));
    return stations_.back();
}

std::vector<Months> Corrections(const std::vector<UnitVector>& points, const std::vector<Series>& stations,
                                const std::vector<Months>& gridAtStations, const BlendRule& rule)
{
    std::vector<UnitVector> positions;
    std::vector<Months> differences;
    for (std::size_t i = 0; i < stations.size(); ++i) {
        if (!Complete(gridAtStations[i]))
            continue;
        Months d{};
        for (int m = 0; m < 12; ++m)
            d[m] = rule.multiplicative
                       ? std::clamp(stations[i].values[m] / std::max(gridAtStations[i][m], 1.0), 0.5, 2.0)
                       : stations[i].values[m] - gridAtStations[i][m];
        positions.push_back(stations[i].station->unit);
        differences.push_back(d);
    }
    std::vector<Months> out;
    out.reserve(points.size());
    for (const UnitVector& p : points) {
        Months c{};
        c.fill(rule.multiplicative ? 1.0 : 0.0);
        const std::vector<Neighbour> near = Nearest(positions, p, 6);
        if (!near.empty()) {
            const double fade = std::exp(-near[0].km / rule.correctionKm);
            for (int m = 0; m < 12; ++m) {
                double sum = 0, weights = 0;
                for (const Neighbour& n : near) {
                    const double w = 1.0 / ((n.km + 25.0) * (n.km + 25.0));
                    sum += w * differences[n.index][m];
                    weights += w;
                }
                const double mean = sum / weights;
                c[m] = rule.multiplicative ? 1.0 + fade * (mean - 1.0) : fade * mean;
            }
        }
        out.push_back(c);
    }
    return out;
}

std::vector<Series> BackgroundRecords(const std::vector<GridPoint>& points,
                                      const std::vector<Months>& pointValues, const std::vector<Series>& table,
                                      const std::vector<Months>& gridAtStations, const BlendRule& rule,
                                      const std::vector<UnitVector>& excluded, BackgroundStore& store,
                                      Origin origin)
{
    std::vector<UnitVector> positions;
    for (const Series& s : table)
        positions.push_back(s.station->unit);
    std::vector<UnitVector> chosen;
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::vector<Neighbour> near = Nearest(positions, points[i].unit, 1);
        if (!near.empty() && near[0].km < rule.minDistanceKm)
            continue;
        const std::vector<Neighbour> held = Nearest(excluded, points[i].unit, 1);
        if (!held.empty() && held[0].km < rule.minDistanceKm)
            continue; // a left-out station's own grid point would stand in for it
        chosen.push_back(points[i].unit);
        index.push_back(i);
    }
    const std::vector<Months> corrections = Corrections(chosen, table, gridAtStations, rule);
    std::vector<Series> out;
    for (std::size_t k = 0; k < index.size(); ++k) {
        const GridPoint& p = points[index[k]];
        Series s{&store.Add(p.lat, p.lon, p.alt), pointValues[index[k]], origin};
        for (int m = 0; m < 12; ++m)
            s.values[m] = rule.multiplicative ? s.values[m] * corrections[k][m] : s.values[m] + corrections[k][m];
        out.push_back(s);
    }
    return out;
}

Months NearestPointValues(const std::vector<GridPoint>& points, const std::vector<Months>& values,
                          const UnitVector& at, double maxKm)
{
    double best = -2.0;
    std::size_t index = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double dot = points[i].unit.x * at.x + points[i].unit.y * at.y + points[i].unit.z * at.z;
        if (dot > best) {
            best = dot;
            index = i;
        }
    }
    if (points.empty() || kEarthRadiusKm * std::acos(std::clamp(best, -1.0, 1.0)) > maxKm)
        return NoMonths();
    return values[index];
}

} // namespace kivo::climdata
