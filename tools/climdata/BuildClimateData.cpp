// Builds the climate generator's data files (station tables, daily temperature
// statistics, grids and model tables) and the new-climate wizard's place
// lists from the compact sources under data/sources/.
//
//   climdata_build --sources DIR --generator DIR [--climates DIR]
//                  [--exclude FILE] [--quiet]
//
// --exclude names a file of station numbers (one a line) left out of every
// table and grid: the leave-one-out validation builds its data set with it.
#include "ClimData.h"
#include "Coverage.h"
#include "Distribution.h"
#include "Fillers.h"
#include "Grids.h"
#include "SolarTables.h"
#include "Sources.h"
#include "StationData.h"
#include "Zones.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <string>

namespace kivo::climdata {
namespace {

struct Options {
    std::string sources, generator, climates, exclude;
    bool quiet = false;
};

bool g_quiet = false;

void Note(const std::string& text)
{
    if (!g_quiet)
        std::printf("climdata: %s\n", text.c_str());
}

// Record limits of the generator's station files and distribution table.
constexpr std::size_t kTemperatureLimit = 4865;
constexpr std::size_t kDewPointLimit = 4851;
constexpr std::size_t kWindLimit = 4810;
constexpr std::size_t kGlobalLimit = 1900;
constexpr std::size_t kDistributionLimit = 4951;
// Lapse rates (K/m) for moving temperatures and dew points between altitudes.
constexpr double kTemperatureLapse = 0.005;
constexpr double kDewPointLapse = 0.002;

void WriteStationFile(const std::vector<Series>& series, const std::string& path)
{
    IntFile file;
    for (const Series& s : series) {
        file.Put(s.station->key);
        file.PutRounded(s.station->lon * 1000.0);
        file.PutRounded(s.station->lat * 1000.0);
        file.PutRounded(s.station->alt);
        file.Put(static_cast<int>(s.origin)); // not read by the generator: where the values come from
        file.Put(0);
        for (double v : s.values)
            file.PutRounded(v * 10.0);
    }
    file.Write(path);
}

// Sorts a table by station number, so that the files do not depend on the thinning order.
void SortByKey(std::vector<Series>& series)
{
    std::sort(series.begin(), series.end(),
              [](const Series& a, const Series& b) { return a.station->key < b.station->key; });
}

std::string Count(const char* what, std::size_t n) { return std::string(what) + ": " + std::to_string(n); }

// Monthly dew point of a station: its own, or the altitude-corrected mean of the nearest dew point stations.
Months DewPointAt(const Station& s, const std::vector<Series>& dewPoints)
{
    for (const Series& d : dewPoints)
        if (d.station == &s)
            return d.values;
    return InterpolateAt(dewPoints, s, kDewPointLapse);
}

// Dew point depression (T - Td) of the stations that report both.
std::vector<Series> Depressions(const std::vector<Series>& dewPoints)
{
    std::vector<Series> out;
    for (const Series& d : dewPoints) {
        if (!d.station->Has("T"))
            continue;
        Series s = d;
        const Months t = d.station->Get("T");
        for (int m = 0; m < 12; ++m)
            s.values[m] = t[m] - d.values[m];
        out.push_back(s);
    }
    return out;
}

// The humidity table as the generator reads it ("world_tdc.bin"): each
// station's monthly mean relative humidity, %. Measured where the normals
// report it, else from its dew point (vapour pressure) over saturation at its
// mean temperature, or at the temperature interpolated at it where it reports
// none (fillers, a few dew point stations). The generator takes the site's own
// temperature and the neighbours' humidity, so its dew point follows the
// site's temperature (altitude, town, shore) as the air's humidity does.
std::vector<Series> HumidityTable(const std::vector<Series>& dewPoints, const std::vector<Series>& temperatures)
{
    std::vector<Series> out = dewPoints;
    for (Series& d : out) {
        if (d.station->Has("RH") && d.origin != Origin::Filler) {
            d.values = d.station->Get("RH");
            d.origin = Origin::Measured;
        } else {
            const Months t = d.station->Has("T") ? d.station->Get("T")
                                                 : InterpolateAt(temperatures, *d.station, kTemperatureLapse);
            for (int m = 0; m < 12; ++m)
                d.values[m] = 100.0 * SaturationPressure(d.values[m]) / SaturationPressure(t[m]);
        }
        for (double& v : d.values)
            v = std::clamp(v, 1.0, 100.0);
    }
    return out;
}

void BuildGenerator(const Options& o, std::vector<Station>& stations)
{
    const std::string src = o.sources + "/climgen/";
    const std::string out = o.generator + "/";

    const int inconsistent = CheckTemperatures(stations);
    std::vector<Series> temperatures = TemperatureSeries(stations);
    const int badTemperatures = DropOutliers(temperatures, 4.0, kTemperatureLapse);
    // Stations whose temperatures contradict their neighbours lose them everywhere.
    std::set<const Station*> trusted;
    for (const Series& s : temperatures)
        trusted.insert(s.station);
    for (Station& s : stations)
        if (s.Has("T") && !trusted.count(&s))
            for (const char* q : {"T", "TX", "TN", "THI", "TLO"})
                s.normals.erase(q);
    std::vector<Series> dewPoints = DewPointSeries(stations);
    const int badDewPoints = DropOutliers(dewPoints, 5.0, kDewPointLapse);
    std::vector<Series> winds = WindSeries(stations);
    std::vector<Series> globals = GlobalSeries(stations);
    Note(std::to_string(inconsistent) + " stations with inconsistent temperatures, " +
         Count("temperature stations", temperatures.size()) + " (" + std::to_string(badTemperatures) +
         " dropped as outliers), " + Count("dew point", dewPoints.size()) + " (" + std::to_string(badDewPoints) +
         " dropped), " + Count("wind", winds.size()) + ", " + Count("global irradiance", globals.size()));

    // Grids.
    const Grid<int> terrainHalf = ReadTerrain(src + "terrain_30m.txt.gz");
    const Grid<int> terrain1d = OneDegreeTerrain(terrainHalf);
    const Grid<std::string> koppen = ReadKoppen(src + "koppen_30m.txt.gz");
    const Grid<int> zones = OneDegreeZones(koppen);
    WriteZones(zones, out + "KliZo.bin");
    WriteHalfDegreeTerrain(terrainHalf, out + "tbase_30d.bin");
    WriteOneDegreeTerrain(terrain1d, out + "altitude_1d.bin");
    const std::vector<Grid<double>> linke = LinkeTurbidity(zones, terrain1d, dewPoints);
    for (int m = 0; m < 12; ++m)
        WriteLinke(linke[m], out + "tl_" + kMonthNames[m] + ".bin");
    const ClearSkyTable clearSky(-72.0, 72.0);
    const ClearSkyIndexField index = InterpolateClearSkyIndex(globals, terrain1d, linke, clearSky);
    const std::vector<Grid<int>> satellite = SatelliteSubstitute(index, terrainHalf, terrain1d, linke, clearSky);
    for (int m = 0; m < 12; ++m)
        WriteSatellite(satellite[m], out + "ghsat_" + kMonthNames[m] + "_v6.bin");
    Note("grids written");

    // Daily temperature statistics, with records borrowed from the nearest
    // station where no station lies within the generator's search window.
    const SpreadModel model = FitSpread(stations);
    Note("spread model fitted on " + std::to_string(model.samples) + " station months, rms of ln spread " +
         std::to_string(model.rmsBelow) + " below, " + std::to_string(model.rmsAbove) + " above");
    std::string coefficients;
    for (int i = 0; i < 6; ++i)
        coefficients += " " + std::to_string(model.below[i]) + "/" + std::to_string(model.above[i]);
    Note("spread model coefficients (below/above):" + coefficients);
    const std::vector<Place> land = LandPoints(koppen, terrainHalf);
    FillerStore fillers;
    std::vector<Series> distributed;
    for (const Series& s : temperatures)
        if (s.station->Has("TX") && s.station->Has("TN"))
            distributed.push_back(s);
    const std::vector<Series> allDistributed = distributed;
    const int distributionFillers = ThinAndFill(distributed, kDistributionLimit, {0.5, false}, land, fillers,
                                                [](const Station&) { return NoMonths(); });
    SortByKey(distributed);
    std::vector<UnitVector> sources;
    for (const Series& s : allDistributed)
        sources.push_back(s.station->unit);
    IntFile distributions;
    for (const Series& s : distributed) {
        DistributionRecord record;
        if (s.origin == Origin::Filler) {
            const Station& from = *allDistributed[Nearest(sources, s.station->unit, 1)[0].index].station;
            record = BuildDistribution(from, DewPointAt(from, dewPoints), model);
            record[0] = s.station->key;
            record[1] = static_cast<std::int32_t>(std::lround(s.station->lon * 1000.0));
            record[2] = static_cast<std::int32_t>(std::lround(s.station->lat * 1000.0));
            record[3] = static_cast<std::int32_t>(std::lround(s.station->alt));
        } else {
            record = BuildDistribution(*s.station, DewPointAt(*s.station, dewPoints), model);
        }
        for (std::int32_t v : record)
            distributions.Put(v);
    }
    distributions.Write(out + "ttdistr.bin");

    // Station tables, thinned to the generator's record limits, gaps closed by fillers.
    const std::vector<Series> allTemperatures = temperatures;
    const std::vector<Series> depressions = Depressions(dewPoints);
    const int temperatureFillers =
        ThinAndFill(temperatures, kTemperatureLimit, {0.4, true}, land, fillers,
                    [&](const Station& f) { return InterpolateAt(allTemperatures, f, kTemperatureLapse); });
    const int dewPointFillers = ThinAndFill(dewPoints, kDewPointLimit, {0.4, true}, land, fillers, [&](const Station& f) {
        Months t = InterpolateAt(allTemperatures, f, kTemperatureLapse);
        const Months depression = InterpolateAt(depressions, f, 0.0);
        for (int m = 0; m < 12; ++m)
            t[m] -= depression[m];
        return t;
    });
    const int windFillers = ThinAndFill(winds, kWindLimit, {0.5, true}, land, fillers, [](const Station&) {
        Months missing; // no wind measured anywhere near: the generator takes its default
        missing.fill(-100.0);
        return missing;
    });
    const int globalFillers = ThinAndFill(globals, kGlobalLimit, {0.15, true}, land, fillers, [&](const Station& f) {
        Months g;
        for (int m = 0; m < 12; ++m) {
            const double tl = LinkeAt(linke, terrain1d, f.lat, f.lon, f.alt, m);
            g[m] = std::clamp(index.At(f.lat, f.lon, m), 0.25, 1.0) *
                   ClearSkyMonthMean(f.lat, PressureRatio(f.alt), tl, m);
        }
        return g;
    });
    for (auto* table : {&temperatures, &dewPoints, &winds, &globals})
        SortByKey(*table);
    WriteStationFile(temperatures, out + "world_ttc.bin");
    WriteStationFile(HumidityTable(dewPoints, allTemperatures), out + "world_tdc.bin");
    WriteStationFile(winds, out + "world_ffc.bin");
    WriteStationFile(globals, out + "world_ghc.bin");
    Note(Count("records: world_ttc", temperatures.size()) + ", " + Count("world_tdc", dewPoints.size()) + ", " +
         Count("world_ffc", winds.size()) + ", " + Count("world_ghc", globals.size()) + ", " +
         Count("ttdistr", distributed.size()));
    Note("fillers: " + std::to_string(temperatureFillers) + " temperature, " + std::to_string(dewPointFillers) +
         " dew point, " + std::to_string(windFillers) + " wind, " + std::to_string(globalFillers) +
         " irradiance, " + std::to_string(distributionFillers) + " distribution");

    // Model tables.
    const TransitionTables transitions = MapTransitions(src + "aguiar_1988_markov_matrices.csv");
    WriteTransitions(transitions, out + "KTDlup_cs.bin");
    std::string scales;
    for (int p = 0; p < 10; ++p)
        scales += " " + std::to_string(p + 1) + ":M" + std::to_string(transitions.matrix[p]) + "/" +
                  std::to_string(transitions.scale[p]).substr(0, 5);
    Note("transition classes (monthly class:Aguiar matrix/scale):" + scales);
    WriteDirint(src + "dirint_coefficients.csv", out + "cmtable.bin");
}

void BuildPlaces(const Options& o)
{
    const std::string src = o.sources + "/places/";
    std::string text;
    for (const std::string& line : ReadLines(src + "countries.dat"))
        text += line + "\n";
    WriteBytes(o.climates + "/countries.dat", text);
    text.clear();
    for (const std::string& line : ReadLines(src + "cities.dat.gz"))
        text += line + "\n";
    WriteBytes(o.climates + "/cities.dat", text);
    Note("place lists written");
}

int Run(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error("missing value after " + a);
            return argv[++i];
        };
        if (a == "--sources")
            o.sources = value();
        else if (a == "--generator")
            o.generator = value();
        else if (a == "--climates")
            o.climates = value();
        else if (a == "--exclude")
            o.exclude = value();
        else if (a == "--quiet")
            o.quiet = true;
        else
            throw std::runtime_error("unknown argument " + a);
    }
    if (o.sources.empty() || o.generator.empty())
        throw std::runtime_error("usage: climdata_build --sources DIR --generator DIR [--climates DIR] "
                                 "[--exclude FILE] [--quiet]");
    g_quiet = o.quiet;
    std::filesystem::create_directories(o.generator);
    std::vector<Station> stations = ReadNormals(o.sources + "/climgen/normals.csv.gz");
    if (!o.exclude.empty()) {
        std::set<int> excluded;
        for (const std::string& line : ReadLines(o.exclude))
            if (!line.empty() && line[0] != '#')
                excluded.insert(std::stoi(line));
        std::erase_if(stations, [&](const Station& s) { return excluded.count(s.key) > 0; });
        Note(std::to_string(excluded.size()) + " stations excluded");
    }
    Note(std::to_string(stations.size()) + " stations read");
    BuildGenerator(o, stations);
    if (!o.climates.empty()) {
        std::filesystem::create_directories(o.climates);
        BuildPlaces(o);
    }
    return 0;
}

} // namespace
} // namespace kivo::climdata

int main(int argc, char** argv)
{
    try {
        return kivo::climdata::Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "climdata_build: %s\n", e.what());
        return 1;
    }
}
