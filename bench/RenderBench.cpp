// The same drawings painted with Qt into a 1000 x 600 image, as the editor's boxes and the
// report pictures paint them (offscreen platform, raster engine).
#include "OffscreenMain.h"
#include "DiagramsFixture.h"

#include "render/Paint.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace kivo;

void BM_PaintConstructionAndDiagramQImage(benchmark::State& state)
{
    const bench::TDiagramFixture f;
    QImage image(1000, 600, QImage::Format_RGB32);
    TGraphicPositions positions;
    for (auto _ : state) {
        QPainter painter(&image);
        PaintConstruction(painter, QRect(0, 0, 1000, 600), f.Construction, positions);
        PaintCondensationDiagram(painter, QRect(0, 0, 1000, 600), f.Glaser, f.Month);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintConstructionAndDiagramQImage)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_PaintConstructionQImage(benchmark::State& state)
{
    const bench::TDiagramFixture f;
    QImage image(1000, 600, QImage::Format_RGB32);
    TGraphicPositions positions;
    for (auto _ : state) {
        QPainter painter(&image);
        PaintConstruction(painter, QRect(0, 0, 1000, 600), f.Construction, positions);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintConstructionQImage)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

void BM_PaintDiagramQImage(benchmark::State& state)
{
    const bench::TDiagramFixture f;
    QImage image(1000, 600, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        PaintCondensationDiagram(painter, QRect(0, 0, 1000, 600), f.Glaser, f.Month);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PaintDiagramQImage)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    return kivo::bench::RunOffscreen(argc, argv);
}
