// The unit every speed target is given in: one memcpy of a 320x240 16-bit frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

static void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<uint16_t> source(320 * 240, 0x1234);
    std::vector<uint16_t> target(320 * 240);
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);
