// Segment 4 on the stand-in data: one normal frame with the wireframe copy, each of its
// drawing stages alone, and the whole show captured for 100 seconds at 60 frames per second.
#include "render/render.h"
#include "scene3ds/scene.h"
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

// Segment 4 loaded and started on the stand-in data, as the show runs it: Segment 1 leaves
// dithering on.
struct Segment4Bench {
    DisplayHarness harness;
    Segment4 segment;
    Display* display = harness.display;

    explicit Segment4Bench(int renderScale = 1)
    {
        harness.backend.onFrame = nullptr;  // the show's presentation only, no copy for tests
        display->setRenderScale(renderScale);
        display->device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE);
        segment.display = display;
        segment.load();
        segment.start();
    }
    // The show at `now`: past 9.6 s from the start, 6 s into the cycle, so no flash and the
    // wireframe copy drawn.
    void pose(float now)
    {
        segment.ghostStart = now - 12.0f;
        segment.cycleStart = now - 6.0f;
        display->seconds = now;
    }
    // The stages alone draw one fixed pose of the logo over a white frame.
    void poseScene()
    {
        pose(20.0f);
        segment.scene->evaluate(scenePoseFrame);
        applyFirstCameraView(display->device, *segment.scene);
        D3DRECT screen {0, 0, display->width, display->height};
        display->device->Clear(1, &screen, D3DCLEAR_TARGET, 0xFFFFFFFF, 1.0f, 0);
    }
    static constexpr float scenePoseFrame = 100.0f;
};

}  // namespace

static void BM_Segment4FrameWithWireframeCopy(benchmark::State& state)
{
    standInData();
    Segment4Bench bench;
    float now = 0.0f;
    for (auto _ : state) {
        now += 1.0f / 60.0f;
        bench.pose(now);
        bench.segment.render();
    }
}
BENCHMARK(BM_Segment4FrameWithWireframeCopy)->Unit(benchmark::kMicrosecond);

// The same frame at render scale N = 1 to 4 (320N x 240N): its cost should grow with its
// pixels, N squared, read as ratios to N = 1 from one run.
static void BM_Segment4FrameAtRenderScale(benchmark::State& state)
{
    standInData();
    Segment4Bench bench(static_cast<int>(state.range(0)));
    float now = 0.0f;
    for (auto _ : state) {
        now += 1.0f / 60.0f;
        bench.pose(now);
        bench.segment.render();
    }
}
BENCHMARK(BM_Segment4FrameAtRenderScale)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// One stage of the fixed pose, drawn between BeginScene and EndScene as a frame draws it.
template <typename Draw>
static void timeStageInScene(benchmark::State& state, Draw draw)
{
    standInData();
    Segment4Bench bench;
    bench.poseScene();
    IDirect3DDevice7* device = bench.display->device;
    for (auto _ : state) {
        device->BeginScene();
        draw(bench);
        device->EndScene();
    }
}

// The logo's meshes, as drawScene draws them in a frame.
static void BM_Segment4Scene(benchmark::State& state)
{
    timeStageInScene(state, [](Segment4Bench& bench) { drawScene(bench.display->device, *bench.segment.scene); });
}
BENCHMARK(BM_Segment4Scene)->Unit(benchmark::kMicrosecond);

static void BM_Segment4WireframeCopy(benchmark::State& state)
{
    standInData();
    Segment4Bench bench;
    bench.poseScene();
    bench.segment.drawCredits(6.0f);  // the copy samples the credits picture
    for (auto _ : state)
        bench.segment.drawWireframeCopy();
}
BENCHMARK(BM_Segment4WireframeCopy)->Unit(benchmark::kMicrosecond);

// The film dirt multiplied over the whole frame.
static void BM_Segment4DirtQuad(benchmark::State& state)
{
    timeStageInScene(state, [](Segment4Bench& bench) { bench.segment.drawDirt(); });
}
BENCHMARK(BM_Segment4DirtQuad)->Unit(benchmark::kMicrosecond);

static void BM_Segment4CreditsQuad(benchmark::State& state)
{
    standInData();
    Segment4Bench bench;
    bench.poseScene();
    for (auto _ : state)
        bench.segment.drawCredits(6.0f);
}
BENCHMARK(BM_Segment4CreditsQuad)->Unit(benchmark::kMicrosecond);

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
