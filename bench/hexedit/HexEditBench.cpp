// The hex editor's cost must not grow with the data: painting one screen reads only the shown
// rows, whether the buffer holds a kilobyte or a hundred megabytes and whether the view is at its
// start or its end. Inserting a byte moves the tail once.
#include "hexedit/HexBlockData.h"
#include "hexedit/HexBlockViewer.h"
#include "hexedit/HexEditCanvas.h"

#include "framework/MemoryBlock.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::int64_t kKilobyte = 1024;
constexpr std::int64_t k100Megabytes = 100 * 1024 * 1024;

framework::MemoryBlock Filled(std::int64_t size) {
    framework::MemoryBlock block(size);
    std::uint8_t* bytes = block.Data();
    for (std::int64_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    }
    return block;
}

// state.range(0): buffer size; state.range(1): 0 paints the first screen, 1 the last.
void PaintOneScreen(benchmark::State& state) {
    const framework::MemoryBlock buffer = Filled(state.range(0));
    hexedit::HexBlockViewer viewer;
    viewer.resize(544, 311);
    viewer.show();
    viewer.ShowData(buffer, true, false);
    hexedit::HexEditCanvas* canvas = viewer.hexCanvas();
    QImage image(canvas->size(), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        canvas->DoPaint(painter);
    }
    if (state.range(1) != 0) {
        canvas->SetTopLine(state.range(0));
        canvas->SetSelection(state.range(0), 0);
    }
    for (auto _ : state) {
        QPainter painter(&image);
        canvas->DoPaint(painter);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["topRow"] = static_cast<double>(canvas->GetTopLine());
}
BENCHMARK(PaintOneScreen)
    ->ArgNames({"bytes", "atEnd"})
    ->Args({kKilobyte, 0})
    ->Args({kKilobyte, 1})
    ->Args({k100Megabytes, 0})
    ->Args({k100Megabytes, 1})
    ->Unit(benchmark::kMicrosecond);

void InsertOneByteAtTheStart(benchmark::State& state) {
    framework::MemoryBlock buffer = Filled(k100Megabytes);
    hexedit::HexBlockData data;
    data.SetBuffer(buffer);
    for (auto _ : state) {
        data.Insert("A", 0);
    }
    benchmark::DoNotOptimize(buffer.Data());
}
BENCHMARK(InsertOneByteAtTheStart)->Unit(benchmark::kMillisecond);

} // namespace
