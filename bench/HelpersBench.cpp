// Digest throughput: the materials cache key hashes every library file at start-up.
#include "helpers/Digests.h"
#include "helpers/Numbers.h"
#include "helpers/Text.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

static void BM_MD5Text(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'm');
    for (auto _ : state)
        benchmark::DoNotOptimize(kivo::MD5Text(text, 1));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MD5Text)->Arg(1 << 10)->Arg(1 << 20);

// Invariant number text: every number of a library, climate or option file passes
// through these two, so a catalogue load or save is bounded by them.
namespace {

// Values as they occur in material files: densities, conductivities, factors, small
// coefficients and the odd value that needs an exponent.
std::vector<double> SampleValues()
{
    std::mt19937_64 rng(6946);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<double> v;
    for (int i = 0; i < 1024; ++i) {
        switch (i % 4) {
        case 0: v.push_back(std::round(unit(rng) * 3000)); break;       // density, whole number
        case 1: v.push_back(0.02 + unit(rng) * 2); break;               // lambda, 15 digits
        case 2: v.push_back(std::round(unit(rng) * 1e4) / 1e3); break;  // a few decimals
        default: v.push_back(unit(rng) * 1e-9); break;                  // exponent form
        }
    }
    return v;
}

} // namespace

static void BM_FloatToInvariant(benchmark::State& state)
{
    const std::vector<double> values = SampleValues();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kivo::FloatToInvariant(values[i]));
        i = (i + 1) % values.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloatToInvariant);

static void BM_InvariantToFloat(benchmark::State& state)
{
    std::vector<std::string> texts;
    for (double x : SampleValues())
        texts.push_back(kivo::FloatToInvariant(x));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kivo::InvariantToFloat(texts[i]));
        i = (i + 1) % texts.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InvariantToFloat);

// Reading a batch file of construction texts (kivo-cli calc --file), one per line: 50,000
// lines of about 100 bytes. Target: well under 0.5 s (the line reader walks the text once;
// taking lines off the front of the rest copied it at every line: minutes).
static void BM_LineReaderBatchFile(benchmark::State& state)
{
    std::string text;
    const std::string line = "002[RP=0.85:0.0125@GYP;0.16@INS;0.015@OSB;][RP=0.15;name=Studs:0.0125@GYP;0.16@WOO;]";
    for (int i = 0; i < 50000; ++i)
        text += line + (i % 2 ? "\r\n" : "\n");
    for (auto _ : state) {
        kivo::TLineReader lines(text);
        std::size_t count = 0;
        for (std::string_view l; lines.Next(l);)
            count += kivo::Trim(l).empty() ? 0 : 1;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_LineReaderBatchFile)->Unit(benchmark::kMillisecond);
