// Start-up of the show, headless, from process start to the first frame the loop presents
// after every segment has loaded, next to libjpeg decoding the same pictures from memory:
// the decoder's own time is the floor start-up is measured against.
#include "segments/segment3.h"
#include "tests/support/test_pack.h"

#include <benchmark/benchmark.h>

#include <jpeglib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The stand-in data, made once in a folder of its own and removed when the run ends.
const std::string& standInData()
{
    static const struct Folder {
        std::string path =
            (std::filesystem::temp_directory_path() / ("vesk-startup-bench-" + std::to_string(getpid()))).string();
        Folder() { writeShowData(path); }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

// Every picture the show decodes, once each: the pack's pictures the segments and the scene
// name, and the loose alpha map beside the pack.
std::vector<std::vector<uint8_t>> showPictures()
{
    const PackContents pack = readPackEntries(standInData() + "/datas.pac");
    std::vector<std::vector<uint8_t>> pictures;
    for (const char* name : {"MIRE.JPG", "TUBLOPIC.JPG", "KORVELINS.JPG", "MUR.JPG", "PANNEAU.JPG", "LOGO.JPG",
                             "KORVELINS2.JPG", "CREDIT1.JPG", "CREDIT2.JPG", "MAT12.JPG"})
        pictures.push_back(pack.at(name));
    for (int i = 0; i < SEGMENT3_FRAME_COUNT; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TUBLO%04d.JPG", i);
        pictures.push_back(pack.at(name));
    }
    for (const auto& entry : std::filesystem::directory_iterator(standInData())) {
        if (entry.path().extension() == ".JPG") {
            std::ifstream file(entry.path(), std::ios::binary);
            pictures.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
    }
    return pictures;
}

// One picture decoded with the library's defaults into one buffer, as the show asks for it.
void decode(const std::vector<uint8_t>& jpeg, std::vector<JSAMPLE>& pixels)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    jpeg_start_decompress(&info);
    const size_t rowBytes = static_cast<size_t>(info.output_width) * info.output_components;
    pixels.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + info.output_scanline * rowBytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
}

void BM_LibjpegDecodeShowPictures(benchmark::State& state)
{
    const std::vector<std::vector<uint8_t>> pictures = showPictures();
    std::vector<JSAMPLE> pixels;
    for (auto _ : state) {
        for (const std::vector<uint8_t>& jpeg : pictures) {
            decode(jpeg, pixels);
            benchmark::DoNotOptimize(pixels.data());
        }
    }
    state.counters["pictures"] = static_cast<double>(pictures.size());
}
BENCHMARK(BM_LibjpegDecodeShowPictures)->Unit(benchmark::kMillisecond);

// The same data without the soundtrack: the show then loads no module, which leaves out
// libopenmpt's own set-up (its resampling tables, built for the first module of a process).
const std::string& silentData()
{
    static const struct Folder {
        std::string path = standInData() + "-silent";
        Folder()
        {
            std::filesystem::create_directories(path);
            for (const auto& entry : std::filesystem::directory_iterator(standInData())) {
                if (entry.is_regular_file() && entry.path().filename() != "Musiques.mo3")
                    std::filesystem::copy_file(entry.path(), path / entry.path().filename());
            }
        }
        ~Folder() { std::filesystem::remove_all(path); }
    } folder;
    return folder.path;
}

// vesk-capture until the loop's first frame: Segment 1's early frame takes the clock to
// 1/60 s, the loop renders once more and Escape follows at 0.02 s. The process's exit is
// in the figure too.
void runStartUp(benchmark::State& state, const std::string& data)
{
    const std::string program = std::string(VESK_BIN_DIR) + "/vesk-capture";
    std::vector<std::string> arguments {program, "--data", data, "--out", data + "/capture", "--seconds", "0.02"};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        pid_t child = 0;
        int status = 0;
        rusage usage {};
        if (posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0 ||
            wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("vesk-capture did not run");
            break;
        }
        cpuSeconds += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    }
    // The child's processor time, user and system, per run.
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1e3, benchmark::Counter::kAvgIterations);
}

void BM_StartUpToFirstFrame(benchmark::State& state) { runStartUp(state, standInData()); }
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartUpToFirstFrameWithoutSoundtrack(benchmark::State& state) { runStartUp(state, silentData()); }
BENCHMARK(BM_StartUpToFirstFrameWithoutSoundtrack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
