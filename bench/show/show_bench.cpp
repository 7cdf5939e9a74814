// Each segment's frames as the whole show renders them on the stand-in data, headless as
// vesk-capture runs it: the time of one frame (from the previous Flip to its own), against
// the frame memcpy, and the segment's frames per second.
#include "show/show.h"
#include "show/timeline.h"
#include "tests/support/show_harness.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

namespace {

void BM_ShowSegment(benchmark::State& state)
{
    const int wanted = static_cast<int>(state.range(0));
    const float ends[] = {10.0f, 19.0f, 42.0f, 70.0f};
    ScratchDirectory folder((std::filesystem::temp_directory_path() / "vesk-show-bench").string());
    writeShowData(".");
    double allSpent = 0.0;
    int64_t allFrames = 0;
    for (auto _ : state) {
        platform::HeadlessBackend backend;
        double spent = 0.0;
        int64_t frames = 0, presented = 0;
        auto last = std::chrono::steady_clock::now();
        backend.onFrame = [&](const platform::FrameView&) {
            const auto now = std::chrono::steady_clock::now();
            // The first two Flips frame the loading of the later segments.
            if (++presented > 2 && gDisplay && segmentAt(gDisplay->seconds) == wanted) {
                spent += std::chrono::duration<double>(now - last).count();
                ++frames;
            }
            last = now;
        };
        bool escaped = false;
        backend.onPoll = [&] {
            if (!escaped && gDisplay && gDisplay->seconds >= ends[wanted - 1]) {
                escaped = true;
                backend.pressKey(27);
            }
        };
        platform::setBackend(&backend);
        showMain(nullptr, nullptr, nullptr, 0);
        platform::setBackend(nullptr);
        state.SetIterationTime(spent / static_cast<double>(frames));
        allSpent += spent;
        allFrames += frames;
    }
    state.counters["fps"] = static_cast<double>(allFrames) / allSpent;
}
// One run of the show holds hundreds of the segment's frames.
BENCHMARK(BM_ShowSegment)->DenseRange(1, 4)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
