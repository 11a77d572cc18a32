// The new-climate wizard's place lists: reading the shipped "cities.dat" (tens of
// thousands of places, each name folded for searches once) when the wizard opens, and
// one keystroke in its search field (filtering every place with a folded name).
#include "climates/Places.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kClimatesFolder = KIVO_BIN_DIR "/CLM/";

void BM_ReadPlaceLists(benchmark::State& state)
{
    for (auto _ : state) {
        kivo::TPlaceList places = kivo::ReadPlaceLists(kClimatesFolder);
        kivo::SortCountries(places);
        benchmark::DoNotOptimize(places.Cities.data());
        state.counters["places"] = static_cast<double>(places.Cities.size());
    }
}
BENCHMARK(BM_ReadPlaceLists)->Unit(benchmark::kMillisecond);

void BM_FilterCitiesKeystroke(benchmark::State& state)
{
    kivo::TPlaceList places = kivo::ReadPlaceLists(kClimatesFolder);
    kivo::SortCountries(places);
    for (auto _ : state) {
        auto visible = kivo::FilterCities(places, 0, "gen\xC3\xA8");
        benchmark::DoNotOptimize(visible.data());
    }
}
BENCHMARK(BM_FilterCitiesKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
