// The construction editor's live answers: from a changed thickness to the new U-value,
// the drawing's cell positions and the focused section's Glaser year (10 layers, 3
// sections), and the material chooser's name filter over 10,000 materials per keystroke.
#include "calculation/CalcOptions.h"
#include "calculation/ConstructionDrawing.h"
#include "calculation/Glaser.h"
#include "calculation/UValue.h"
#include "materials/ConstructionEdit.h"
#include "materials/ConstructionText.h"
#include "materials/MaterialFilter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <deque>
#include "BenchMaterials.h"

#include <map>
#include <stdexcept>
#include <string>

namespace {

using namespace kivo;

using bench::TMaterials;

// A timber-frame wall: insulation bays, studs and a service-void batten, ten layers each.
const char* kWall = "001[0.8;0:0.01@PLASTER;0.0125@GYPSUM;0.03@AIR;0.0125@GYPSUM;0.1@MINWOOL;0.1@MINWOOL;"
                    "0.04@WOODFIBRE;0.015@OSB;0.03@AIR;0.024@CLADDING;]"
                    "[0.15;0:0.01@PLASTER;0.0125@GYPSUM;0.03@AIR;0.0125@GYPSUM;0.1@TIMBER;0.1@TIMBER;"
                    "0.04@WOODFIBRE;0.015@OSB;0.03@AIR;0.024@CLADDING;]"
                    "[0.05;0:0.01@PLASTER;0.0125@GYPSUM;0.03@TIMBER;0.0125@GYPSUM;0.1@MINWOOL;0.1@TIMBER;"
                    "0.04@WOODFIBRE;0.015@OSB;0.03@AIR;0.024@CLADDING;]";

TMonthlyConditions Conditions()
{
    TMonthlyConditions c;
    const double te[] = {-1, 0.5, 4.5, 8, 12.5, 15.5, 17.5, 17, 13.5, 9, 3.5, 0};
    for (int m = 1; m <= 12; ++m) {
        c.Ti[static_cast<std::size_t>(m)] = 20;
        c.Te[static_cast<std::size_t>(m)] = te[m - 1];
        c.HRi[static_cast<std::size_t>(m)] = 0.5;
        c.HRe[static_cast<std::size_t>(m)] = 0.8;
    }
    return c;
}

// One edit as the editor runs it: the change on a copy of the sections (its undo step),
// the U-value, the drawing's positions and the focused section's condensation year.
void BM_EditorThicknessToResults(benchmark::State& state)
{
    const TMaterials materials;
    TMatSections sections;
    if (!TextToSections(materials.Lookup(), kWall, sections))
        throw std::runtime_error("wall text does not parse");
    const TMonthlyConditions conditions = Conditions();
    double thickness = 0.1;
    for (auto _ : state) {
        thickness = thickness == 0.1 ? 0.12 : 0.1;
        TMatSections after = sections;
        SetLayerThickness(after, {0, 4}, thickness);
        sections = after;
        TConstruction calculated(sections);
        TLambdaConstruction result;
        CalcUValue(calculated, 0, 3, 0, result);
        TGraphicPositions positions;
        Layout(calculated, 600, 400, positions);
        TMatSection focused = sections[0];
        TGlaserSection g;
        RunGlaser(focused, 0, 3, 0, conditions, g);
        benchmark::DoNotOptimize(result.U);
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(g.State);
    }
}
BENCHMARK(BM_EditorThicknessToResults)->Unit(benchmark::kMicrosecond);

// 10,000 materials with names in the four languages, built the way the library names them.
const std::deque<TMaterial>& ManyMaterials()
{
    static const std::deque<TMaterial> materials = [] {
        std::deque<TMaterial> all;
        const char* kinds[] = {"Laine de roche", "Laine de verre", "Béton", "Brique", "Plaque de plâtre",
                               "Panneau OSB", "Enduit de chaux", "Bois massif", "Polystyrène expansé", "Lame d'air"};
        for (int i = 0; i < 10000; ++i) {
            TMaterial& m = all.emplace_back();
            m.Identifier = "M" + std::to_string(i);
            const std::string name = std::string(kinds[i % 10]) + " " + std::to_string(i / 10) + " λ 0," +
                                     std::to_string(30 + i % 17);
            m.SetNames({name, name, name, name});
            m.Group = i % 18;
            m.Lambda = 0.03 + (i % 100) * 0.01;
            m.Thickness = i % 7 == 0 ? 0.0125 : 0;
            m.Country = i % 3 == 0 ? "CH" : i % 3 == 1 ? "FR" : "";
            m.MuMin = 1 + i % 50;
            m.SellingFrom = std::chrono::sys_days{std::chrono::year{1995 + i % 30} / 1 / 1};
            if (i % 4 == 0)
                m.LcaRef = "{B9689582-8BDE-4FE1-849D-BBBED840E" + std::to_string(100 + i % 900) + "}";
        }
        return all;
    }();
    return materials;
}

std::vector<const TMaterial*> ManyMaterialPointers()
{
    std::vector<const TMaterial*> pointers;
    for (const TMaterial& m : ManyMaterials())
        pointers.push_back(&m);
    return pointers;
}

// One keystroke in the chooser's name field: the whole list filtered again.
void BM_ChooserFilter10000(benchmark::State& state)
{
    const std::vector<TMaterialRow> rows = MaterialRows(ManyMaterialPointers(), 0);
    const char* typed[] = {"l", "la", "lai", "lain", "laine", "laine ", "laine d", "laine de", "laine de r"};
    std::size_t k = 0;
    TMaterialFilter filter;
    filter.Country = "CH";
    for (auto _ : state) {
        filter.Name = typed[k++ % std::size(typed)];
        const std::vector<int> passing = FilterMaterialRows(rows, filter);
        benchmark::DoNotOptimize(passing.data());
    }
}
BENCHMARK(BM_ChooserFilter10000)->Unit(benchmark::kMicrosecond);

// A keystroke with the year and life-cycle filters also set.
void BM_ChooserFilterYearLca10000(benchmark::State& state)
{
    const std::vector<TMaterialRow> rows = MaterialRows(ManyMaterialPointers(), 0);
    const char* typed[] = {"l", "la", "lai", "lain", "laine", "laine ", "laine d", "laine de", "laine de r"};
    std::size_t k = 0;
    TMaterialFilter filter;
    filter.YearFrom = 2010;
    filter.Lca = 1;
    for (auto _ : state) {
        filter.Name = typed[k++ % std::size(typed)];
        const std::vector<int> passing = FilterMaterialRows(rows, filter);
        benchmark::DoNotOptimize(passing.data());
    }
}
BENCHMARK(BM_ChooserFilterYearLca10000)->Unit(benchmark::kMicrosecond);

// A click on a column header: 10,000 rows sorted by that column (0 name ... 7 pattern).
void BM_ChooserSort10000(benchmark::State& state)
{
    const std::vector<TMaterialRow> rows = MaterialRows(ManyMaterialPointers(), 0);
    const int column = static_cast<int>(state.range(0));
    bool ascending = false;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<TMaterialRow> sorted = rows;
        state.ResumeTiming();
        SortMaterialRows(sorted, column, ascending = !ascending);
        benchmark::DoNotOptimize(sorted.data());
    }
}
BENCHMARK(BM_ChooserSort10000)->DenseRange(0, 7)->Unit(benchmark::kMillisecond);

// Building the chooser's rows once when it opens.
void BM_ChooserRows10000(benchmark::State& state)
{
    const std::vector<const TMaterial*> pointers = ManyMaterialPointers();
    for (auto _ : state) {
        const std::vector<TMaterialRow> rows = MaterialRows(pointers, 0);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ChooserRows10000)->Unit(benchmark::kMillisecond);

} // namespace
