// Condensation and periodic behaviour: the editor reruns the Glaser year on every change
// while its condensation page shows, and reports compute the periodic values per section.
#include "calculation/Glaser.h"
#include "calculation/Periodic.h"
#include "calculation/SurfaceResistance.h"
#include "materials/ConstructionText.h"

#include <benchmark/benchmark.h>

#include "BenchMaterials.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace kivo;

using bench::TMaterials;

// Ten layers: an installation space behind the lining, two mats of wool, and a vapour-
// tighter OSB sheathing outside them, where the water gathers in winter.
const char* kTenLayers = "001[1;0:0.01@PLASTER;0.0125@GYPSUM;0.03@AIR;0.0125@GYPSUM;0.1@MINWOOL;0.1@MINWOOL;"
                         "0.04@WOODFIBRE;0.015@OSB;0.03@AIR;0.024@CLADDING;]";

// A lowland climate of central Europe, 20 degrees C and 50 % inside.
TMonthlyConditions LowlandConditions()
{
    const double te[13] = {0, 0.3, 1.4, 5.4, 9.2, 13.6, 17.0, 19.1, 18.4, 14.5, 9.9, 4.6, 1.4};
    const double hre[13] = {0, 0.86, 0.81, 0.75, 0.71, 0.72, 0.71, 0.70, 0.74, 0.80, 0.85, 0.87, 0.88};
    TMonthlyConditions c;
    for (size_t m = 1; m <= 12; ++m) {
        c.Ti[m] = 20;
        c.HRi[m] = 0.5;
        c.Te[m] = te[m];
        c.HRe[m] = hre[m];
    }
    return c;
}

void BM_GlaserYearTenLayers(benchmark::State& state)
{
    const TMaterials mats;
    TMatSections sections;
    if (!TextToSections(mats.Lookup(), kTenLayers, sections))
        throw std::runtime_error("bench construction does not parse");
    const TMonthlyConditions c = LowlandConditions();
    TGlaserSection g;
    RunGlaser(sections[0], envagExterior, envtypeWall, normIso, c, g);
    if (g.State == gsNoCondensation)
        throw std::runtime_error("bench construction should condense");
    for (auto _ : state) {
        RunGlaser(sections[0], envagExterior, envtypeWall, normIso, c, g);
        benchmark::DoNotOptimize(g.State);
    }
    state.counters["sublayers"] = static_cast<double>(g.SubLayers.size());
    state.counters["state"] = g.State;
}
BENCHMARK(BM_GlaserYearTenLayers)->Unit(benchmark::kMicrosecond);

// A timber-frame wall with insulation between studs and a massive variant: three sections.
const char* kThreeSections =
    "002[RP=0.75:0.015@PLASTER;0.0125@GYPSUM;0.2@MINWOOL;0.06@WOODFIBRE;0.03@AIR;0.024@CLADDING;]"
    "[RP=0.15;name=Studs:0.015@PLASTER;0.0125@GYPSUM;0.2@TIMBER;0.06@WOODFIBRE;0.03@AIR;0.024@CLADDING;]"
    "[RP=0.1;name=Pier:0.015@PLASTER;0.2@CONCRETE;0.06@EPS;0.03@AIR;0.024@CLADDING;]";

void BM_PeriodicThreeSections(benchmark::State& state)
{
    const TMaterials mats;
    TConstruction construction(mats.Lookup(), kThreeSections);
    if (construction.Sections.size() != 3)
        throw std::runtime_error("bench construction does not parse");
    for (auto _ : state) {
        const TCplxNumberArrays z = TransferMatrices(construction, envagExterior, envtypeWall, normIso);
        double sum = 0;
        for (const auto& m : z)
            sum += PeriodicCharacteristics(m, 0.2).F;
        const TPeriodicConstructionValues v = PeriodicConstructionValues(construction, z);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(v.TimeShift);
    }
}
BENCHMARK(BM_PeriodicThreeSections)->Unit(benchmark::kMicrosecond);

} // namespace
