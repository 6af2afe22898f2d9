// Runs the benchmarks of the program inside a QApplication, without a display unless one is
// asked for through QT_QPA_PLATFORM.
#include "OffscreenQuiet.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    bench::DropOffscreenPlatformWarnings();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
