// Loading each corpus file with our loader and with lib3ds, side by side in one run, each
// load reading the file and freeing what it built. The figure is ours over lib3ds's.
#include "scene3ds/load.h"

#include <benchmark/benchmark.h>
#include <lib3ds/file.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void BM_LoadOurs(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        Scene scene;
        if (!loadSceneFile(path.c_str(), scene)) {
            state.SkipWithError("did not load");
            return;
        }
        benchmark::DoNotOptimize(scene.meshes);
    }
}

void BM_LoadLib3ds(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        if (!file) {
            state.SkipWithError("did not load");
            return;
        }
        benchmark::DoNotOptimize(file->meshes);
        lib3ds_file_free(file);
    }
}

// Each file's two benchmarks registered next to each other, so a run's figures pair up.
const int registered = [] {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(VESK_CORPUS_DIR "/3ds")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".3ds" || ext == ".3DS")
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files) {
        const std::string stem = file.stem().string();
        benchmark::RegisterBenchmark(("BM_LoadOurs/" + stem).c_str(), BM_LoadOurs, file.string())
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("BM_LoadLib3ds/" + stem).c_str(), BM_LoadLib3ds,
                                     file.string())
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}();

}  // namespace
