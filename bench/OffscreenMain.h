#pragma once
// The main() of a benchmark program that paints with Qt: the offscreen Qt application
// comes first, then the benchmarks.
#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace kivo::bench {

inline int RunOffscreen(int argc, char** argv)
{
    static int qtArgc = 3;
    static char name[] = "kivo_bench", option[] = "-platform", platform[] = "offscreen";
    static char* qtArgv[] = {name, option, platform, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace kivo::bench
