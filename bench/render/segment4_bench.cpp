// Segment 4 on the stand-in data: one normal frame with the wireframe copy, and the whole
// show captured for 100 seconds at 60 frames per second.
#include "segments/segment4.h"
#include "tests/support/show_harness.h"
#include "tests/support/test_pack.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// The stand-in data, made once in a folder of its own, which becomes the working directory
// and is removed when the run ends.
const std::string& standInData()
{
    static const struct Folder {
        std::string path =
            (std::filesystem::temp_directory_path() / ("vesk-render-bench-" + std::to_string(getpid()))).string();
        Folder()
        {
            writeShowData(path);
            std::filesystem::current_path(path);
        }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

double childCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace

static void BM_Segment4FrameWithWireframeCopy(benchmark::State& state)
{
    standInData();
    DisplayHarness harness;
    harness.backend.onFrame = nullptr;  // the show's presentation only, no copy for tests
    Display* display = harness.display;
    // As in the show: Segment 1 leaves dithering on.
    display->device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
    {
        Segment4 segment;
        segment.display = display;
        segment.load();
        segment.start();
        float now = 0.0f;
        for (auto _ : state) {
            // Past 9.6 s from the start, 6 s into the cycle: no flash, the copy is drawn.
            now += 1.0f / 60.0f;
            segment.ghostStart = now - 12.0f;
            segment.cycleStart = now - 6.0f;
            display->seconds = now;
            segment.render();
        }
    }
}
BENCHMARK(BM_Segment4FrameWithWireframeCopy)->Unit(benchmark::kMicrosecond);

// The capture's own CPU time (user and system) for 6,000 frames, load included.
static void BM_Capture100SecondsAt60Fps(benchmark::State& state)
{
    const std::string command = std::string(VESK_BIN_DIR) + "/vesk-capture --data " + standInData() + " --out " +
                                standInData() + "/capture --seconds 100 --fps 60";
    for (auto _ : state) {
        const double before = childCpuSeconds();
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("vesk-capture failed");
        state.SetIterationTime(childCpuSeconds() - before);
    }
}
BENCHMARK(BM_Capture100SecondsAt60Fps)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
