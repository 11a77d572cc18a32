// U-value throughput: the main window reads the construction text and computes one
// U-value per listed construction, and the editor recomputes on every change.
#include "calculation/SurfaceResistance.h"
#include "calculation/UValue.h"
#include "materials/ConstructionText.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

using namespace kivo;

struct TStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A small in-memory library of typical wall materials.
class TBenchMaterials {
public:
    TBenchMaterials()
    {
        Add("PLASTER", 0.7);
        Add("GYPSUM", 0.25);
        Add("OSB", 0.13, 4);
        Add("MINWOOL", 0.035);
        Add("TIMBER", 0.13, 4);
        Add("WOODFIBRE", 0.045, 4);
        Add("CLADDING", 0.13, 4);
        Add("CONCRETE", 2.3);
        Add("EPS", 0.031);
        Add("BRICK", 0.44);
        Add("AIR", 0.025, kAirGroup);
    }
    TMaterialLookup Lookup() const
    {
        return [this](std::string_view id) -> const TMaterial* {
            const auto it = map_.find(id);
            return it == map_.end() ? nullptr : &it->second;
        };
    }
    const std::vector<std::string>& Solids() const { return solids_; }

private:
    void Add(const std::string& id, double lambda, int group = 0)
    {
        TMaterial& m = map_[id];
        m.Identifier = id;
        m.Lambda = lambda;
        m.Group = group;
        m.MuMin = m.MuMax = 10;
        if (group != kAirGroup)
            solids_.push_back(id);
    }
    std::unordered_map<std::string, TMaterial, TStringHash, std::equal_to<>> map_;
    std::vector<std::string> solids_;
};

// Timber-frame wall, 8 layers: insulation between studs (85 %) and the studs (15 %),
// an installation space of still air and a ventilated space behind the cladding.
const char* kStudWall =
    "002[RP=0.85:0.015@PLASTER;0.0125@GYPSUM;0.04@AIR;0.015@OSB;0.2@MINWOOL;0.06@WOODFIBRE;"
    "0.03@AIR(ASLE1000);0.024@CLADDING;]"
    "[RP=0.15;name=Studs:0.015@PLASTER;0.0125@GYPSUM;0.04@AIR;0.015@OSB;0.2@TIMBER;0.06@WOODFIBRE;"
    "0.03@AIR(ASLE1000);0.024@CLADDING;]";

void BM_StudWallTextAndUValue(benchmark::State& state)
{
    const TBenchMaterials mats;
    const TMaterialLookup lookup = mats.Lookup();
    double rsi = 0, rse = 0;
    GetSurfaceResistances(envagExterior, envtypeWall, normIso, true, rsi, rse);
    TMatSections sections;
    TLambdaConstruction result;
    for (auto _ : state) {
        TextToSections(lookup, kStudWall, sections);
        CalcLambdaConstruction(sections, envtypeWall, result, rsi, rse);
        benchmark::DoNotOptimize(result.U);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StudWallTextAndUValue);

// Construction texts of 1 to 4 sections of 2 to 10 layers, with still and ventilated air
// layers, as a large catalogue would hold them.
std::vector<std::string> GeneratedTexts(const TBenchMaterials& mats, size_t count)
{
    std::mt19937 rng(6946);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const char* airCodes[] = {"", "(ASLE750)", "(ASLE1000)", "(ASLE1250)", "(ASVE)"};
    std::vector<std::string> texts;
    texts.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int nSections = pick(1, 4);
        const int nLayers = pick(2, 10);
        std::string text = "001";
        for (int s = 0; s < nSections; ++s) {
            text += "[" + std::to_string(s == 0 ? 1.0 : 0.1 * pick(1, 5)) + ";0:";
            for (int k = 0; k < nLayers; ++k) {
                const bool air = k > 0 && k + 1 < nLayers && pick(0, 4) == 0;
                text += std::to_string(0.005 * pick(1, 40)) + "@";
                text += air ? std::string("AIR") + airCodes[pick(0, 4)]
                            : mats.Solids()[static_cast<size_t>(pick(0, static_cast<int>(mats.Solids().size()) - 1))];
                text += ";";
            }
            text += "]";
        }
        texts.push_back(std::move(text));
    }
    return texts;
}

void BM_GeneratedCatalogueUValues(benchmark::State& state)
{
    const TBenchMaterials mats;
    const TMaterialLookup lookup = mats.Lookup();
    const auto texts = GeneratedTexts(mats, 10000);
    double rsi = 0, rse = 0;
    GetSurfaceResistances(envagExterior, envtypeWall, normIso, true, rsi, rse);
    TMatSections sections;
    TLambdaConstruction result;
    for (auto _ : state) {
        for (const auto& text : texts) {
            TextToSections(lookup, text, sections);
            CalcLambdaConstruction(sections, envtypeWall, result, rsi, rse);
            benchmark::DoNotOptimize(result.U);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_GeneratedCatalogueUValues)->Unit(benchmark::kMillisecond);

// The calculation alone, as the editor recalculates already parsed sections.
void BM_GeneratedCatalogueCalcOnly(benchmark::State& state)
{
    const TBenchMaterials mats;
    const TMaterialLookup lookup = mats.Lookup();
    const auto texts = GeneratedTexts(mats, 10000);
    std::vector<TMatSections> parsed(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        TextToSections(lookup, texts[i], parsed[i]);
    double rsi = 0, rse = 0;
    GetSurfaceResistances(envagExterior, envtypeWall, normIso, true, rsi, rse);
    TLambdaConstruction result;
    for (auto _ : state) {
        for (auto& sections : parsed) {
            CalcLambdaConstruction(sections, envtypeWall, result, rsi, rse);
            benchmark::DoNotOptimize(result.U);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(parsed.size()));
}
BENCHMARK(BM_GeneratedCatalogueCalcOnly)->Unit(benchmark::kMillisecond);

// Construction text to sections alone, on the same texts as the calculation above: the
// text's share of a batch run is this time against BM_GeneratedCatalogueCalcOnly's.
void BM_GeneratedCatalogueTextOnly(benchmark::State& state)
{
    const TBenchMaterials mats;
    const TMaterialLookup lookup = mats.Lookup();
    const auto texts = GeneratedTexts(mats, 10000);
    TMatSections sections;
    for (auto _ : state) {
        for (const auto& text : texts) {
            TextToSections(lookup, text, sections);
            benchmark::DoNotOptimize(sections.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}
BENCHMARK(BM_GeneratedCatalogueTextOnly)->Unit(benchmark::kMillisecond);

} // namespace
