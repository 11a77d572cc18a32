// The drawings: the editor redraws the construction on every paint and every change, and
// the condensation diagram whenever the month or the abscissa changes. Both are drawn here
// on the recording canvas, which measures the drawing code without any painting.
#include "DiagramsFixture.h"

#include "calculation/CondensationDiagram.h"
#include "calculation/ConstructionDrawing.h"
#include "calculation/RecordingCanvas.h"

#include <benchmark/benchmark.h>

namespace {

using namespace kivo;

void BM_DrawConstructionAndDiagram(benchmark::State& state)
{
    const bench::TDiagramFixture f;
    TRecordingCanvas canvas;
    TGraphicPositions positions;
    size_t calls = 0;
    for (auto _ : state) {
        canvas.Clear();
        DrawConstruction(f.Construction, canvas, 1000, positions, false, 600);
        DrawCondensationDiagram(f.Glaser, f.Month, TDiagramSettings{}, 1000, 600, canvas);
        calls = canvas.Calls.size();
        benchmark::DoNotOptimize(canvas.Calls.data());
    }
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["sublayers"] = static_cast<double>(f.Glaser.SubLayers.size());
}
BENCHMARK(BM_DrawConstructionAndDiagram)->Unit(benchmark::kMicrosecond);

void BM_DrawConstruction(benchmark::State& state)
{
    const bench::TDiagramFixture f;
    TRecordingCanvas canvas;
    TGraphicPositions positions;
    for (auto _ : state) {
        canvas.Clear();
        DrawConstruction(f.Construction, canvas, 1000, positions, false, 600);
        benchmark::DoNotOptimize(canvas.Calls.data());
    }
}
BENCHMARK(BM_DrawConstruction)->Unit(benchmark::kMicrosecond);

} // namespace
