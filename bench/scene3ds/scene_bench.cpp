// Loading cost against face count (it must grow linearly), and the cost of posing a scene,
// both read against BM_MemcpyFrame in the same run.
#include "scene3ds/load.h"
#include "tests/scene3ds/chunk_writer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t FACES_PER_MESH = 25000;

// A grid mesh of `faces` triangles (two per cell, 125 cells a row) with texture
// coordinates, an object matrix and a face-material group.
Chunk gridMesh(int index, uint32_t faces)
{
    const uint32_t columns = 125;
    const uint32_t rows = faces / (2 * columns);
    Chunk vertices(0x4110);
    Chunk uv(0x4140);
    const uint32_t count = (columns + 1) * (rows + 1);
    vertices.u16(static_cast<uint16_t>(count));
    uv.u16(static_cast<uint16_t>(count));
    for (uint32_t r = 0; r <= rows; ++r) {
        for (uint32_t c = 0; c <= columns; ++c) {
            vertices.floats({static_cast<float>(c), static_cast<float>(r), static_cast<float>((c * r) % 7)});
            uv.floats({c / float(columns), r / float(rows)});
        }
    }
    Chunk group(0x4130);
    group.str("Grid").u16(static_cast<uint16_t>(rows * columns * 2));
    Chunk faceList(0x4120);
    faceList.u16(static_cast<uint16_t>(rows * columns * 2));
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            const uint16_t a = static_cast<uint16_t>(r * (columns + 1) + c);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t d = static_cast<uint16_t>(a + columns + 1);
            faceList.u16(a).u16(b).u16(d).u16(7);
            faceList.u16(b).u16(static_cast<uint16_t>(d + 1)).u16(d).u16(7);
        }
    }
    for (uint32_t f = 0; f < rows * columns * 2; ++f)
        group.u16(static_cast<uint16_t>(f));
    faceList.add(group);
    Chunk matrix = Chunk(0x4160).floats({1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 6, 7});
    return meshObject("Grid" + std::to_string(index), {vertices, uv, matrix, faceList});
}

std::vector<uint8_t> gridFile(uint32_t faces)
{
    Chunk edit(0x3D3D);
    edit.add(Chunk(0xAFFF).add(Chunk(0xA000).str("Grid")));
    for (uint32_t i = 0; i < faces / FACES_PER_MESH; ++i)
        edit.add(gridMesh(static_cast<int>(i), FACES_PER_MESH));
    return Chunk(0x4D4D).add(edit).bytes();
}

void BM_LoadFaces(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = gridFile(static_cast<uint32_t>(state.range(0)));
    for (auto _ : state) {
        Scene scene;
        benchmark::DoNotOptimize(loadBytes(bytes, scene));
    }
    state.counters["faces"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_LoadFaces)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Many keyframer nodes over half as many meshes, with repeated names and ids: the node
// hierarchy and the name lookups must keep loading near linear (100,000 nodes well
// within a second).
void BM_LoadManyNodes(benchmark::State& state)
{
    const uint32_t nodes = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t> bytes = manyNodesFile(nodes, nodes / 2);
    for (auto _ : state) {
        Scene scene;
        benchmark::DoNotOptimize(loadBytes(bytes, scene));
    }
    state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_LoadManyNodes)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The stand-in show scene when VESK_SCENE_PACK names a pack holding it, otherwise the
// corpus scene with a child object and a rolling camera.
void BM_EvaluateScene(benchmark::State& state)
{
    Scene scene;
    const char* pack = std::getenv("VESK_SCENE_PACK");
    const int loaded =
        pack ? loadScene(pack, PackDirectory, "LOGOLUMUNWRAP.3DS", scene)
             : loadSceneFile(VESK_CORPUS_DIR "/3ds/CameraRollAnimWithChildObject.3ds", scene);
    if (!loaded) {
        state.SkipWithError("scene did not load");
        return;
    }
    const float end = static_cast<float>(scene.endFrame > 0 ? scene.endFrame : 1);
    float frame = 0;
    for (auto _ : state) {
        scene.evaluate(frame);
        benchmark::DoNotOptimize(scene.meshes);
        benchmark::ClobberMemory();
        frame += 0.37f;
        if (frame >= end)
            frame -= end;
    }
    state.counters["nodes"] = scene.nodeCount;
}
BENCHMARK(BM_EvaluateScene);

}  // namespace
