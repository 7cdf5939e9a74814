#include "tools/capture/capture_writer.h"

#include "tools/capture/scaled_frame.h"
#include "tools/common/command_line.h"
#include "tools/common/png_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace {

void putU32(FILE* file, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    std::fwrite(bytes, 1, 4, file);
}

void putU16(FILE* file, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    std::fwrite(bytes, 1, 2, file);
}

// A 44.1 kHz 16-bit stereo header; the sizes are patched when the show ends.
void writeWavHeader(FILE* file, uint32_t dataBytes)
{
    std::fwrite("RIFF", 1, 4, file);
    putU32(file, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, file);
    putU32(file, 16);
    putU16(file, 1);
    putU16(file, 2);
    putU32(file, 44100);
    putU32(file, 44100 * 4);
    putU16(file, 4);
    putU16(file, 16);
    std::fwrite("data", 1, 4, file);
    putU32(file, dataBytes);
}

// The show's screen, which every frame has.
constexpr int showWidth = 320, showHeight = 240;

// Studio-range BT.601 planes, Y then Cb then Cr, as YUV4MPEG2 readers assume for 4:4:4.
void yuvPlanes(const std::vector<uint8_t>& rgb, std::vector<uint8_t>& planes)
{
    const size_t pixels = rgb.size() / 3;
    planes.resize(pixels * 3);
    uint8_t* y = planes.data();
    uint8_t* u = y + pixels;
    uint8_t* v = u + pixels;
    for (size_t i = 0; i < pixels; ++i) {
        const int r = rgb[3 * i], g = rgb[3 * i + 1], b = rgb[3 * i + 2];
        y[i] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        u[i] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        v[i] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
}

}  // namespace

std::optional<int> parseCaptureOptions(int argc, char** argv, CaptureOptions& options)
{
    const CommandLine line {
        "vesk-capture",
        "",
        "Plays the show on a virtual clock and writes its frames, frames.csv, the soundtrack, a contact sheet, a video or a stream.",
        {
            {"--data", "DIR", "read datas.pac, the alpha map and Musiques.mo3 from DIR (default .)", storeText(options.dataDir)},
            {"--out", "DIR", "write frames and frames.csv into DIR (default capture)", storeText(options.outDir)},
            {"--fps", "N", "virtual frames a second, 1 to 1000 (default 60)",
             [&](const std::string& value) { return parseNumber(value, options.fps) && options.fps > 0 && options.fps <= 1000; }},
            {"--seconds", "S", "press Escape at show time S (default 70)",
             [&](const std::string& value) { return parseNumber(value, options.seconds) && options.seconds >= 0.0f; }},
            {"--from", "S", "start at show time S, every part of the show as a run from the start has it (default 0)",
             [&](const std::string& value) { return parseNumber(value, options.from) && options.from >= 0.0f; }},
            {"--volume", "N", "the soundtrack's level, 0 to 100 (default 100)",
             [&](const std::string& value) { return parseNumber(value, options.volume) && options.volume >= 0 && options.volume <= 100; }},
            {"--reduce-flashing", "", "soften the flashes and every sudden change of the whole frame's brightness",
             storeFlag(options.reduceFlashing)},
            {"--format", "565|555", "the screen format (default 565)",
             [&](const std::string& value) { return parseScreenFormat(value, options.format); }},
            {"--at", "T1,T2,...", "write the frames shown at these show times",
             [&](const std::string& value) {
                 size_t from = 0;
                 while (from <= value.size()) {
                     const size_t comma = std::min(value.find(',', from), value.size());
                     float t = 0.0f;
                     if (!parseNumber(value.substr(from, comma - from), t))
                         return false;
                     options.at.push_back(t);
                     from = comma + 1;
                 }
                 std::sort(options.at.begin(), options.at.end());
                 return true;
             }},
            {"--every", "K", "write every K-th frame",
             [&](const std::string& value) { return parseNumber(value, options.every) && options.every > 0; }},
            {"--png", "", "write chosen frames as PNG (the default)", storeFlag(options.png)},
            {"--raw", "", "write chosen frames as raw 16-bit pixels", storeFlag(options.raw)},
            {"--wav", "FILE", "write the soundtrack as a WAV file", storeText(options.wavPath)},
            {"--sheet", "FILE.png", "write a contact sheet of the chosen frames, each labelled with its show time",
             storeText(options.sheetPath)},
            {"--video", "FILE", "encode every frame and the sound with ffmpeg: .mkv (lossless), .mp4 or .webm",
             [&](const std::string& value) {
                 options.videoPath = value;
                 return isVideoFileName(value);
             }},
            {"--lossless", "", "a lossless video codec for .mp4 and .webm too", storeFlag(options.lossless)},
            {"--y4m", "FILE", "write every frame as a YUV4MPEG2 4:4:4 stream (- for standard output)",
             storeText(options.y4mPath)},
            {"--scale", "N", "the video and the stream N times as large, nearest pixel, 1 to 16 (default 3)",
             [&](const std::string& value) { return parseNumber(value, options.scale) && options.scale > 0 && options.scale <= 16; }},
        },
        nullptr,
    };
    if (const std::optional<int> status = parseCommandLine(line, argc, argv))
        return status;
    if (options.from > 0.0f && options.from >= options.seconds)
        return usageError(line, "--from must come before the end given by --seconds");
    const bool chosen = options.every > 0 || !options.at.empty();
    if (!options.sheetPath.empty() && !chosen)
        return usageError(line, "--sheet needs frames chosen by --every or --at");
    // Frames were asked for without a file kind: PNG, the one a person can look at.
    if (chosen && !options.png && !options.raw)
        options.png = true;
    return std::nullopt;
}

bool CaptureWriter::open(const CaptureOptions& chosen, std::string& error)
{
    options = chosen;
    index = options.firstFrame;
    started = std::chrono::steady_clock::now();
    shown = started - std::chrono::seconds(1);  // the first frame shows the line at once
    terminal = isatty(STDERR_FILENO) != 0;
    std::error_code unresolved;
    for (std::string* path : {&options.wavPath, &options.videoPath, &options.sheetPath, &options.y4mPath})
        if (!path->empty() && *path != "-")
            *path = std::filesystem::absolute(*path, unresolved).string();
    // First, so that without ffmpeg nothing is written at all.
    if (!options.videoPath.empty() &&
        !encoder.start(options.videoPath, showWidth, showHeight, options.scale, options.fps, options.lossless, error))
        return false;
    std::filesystem::create_directories(options.outDir, unresolved);
    outDir = std::filesystem::absolute(options.outDir, unresolved).string();
    csv = std::fopen((outDir + "/frames.csv").c_str(), "wb");
    if (!csv) {
        error = "cannot write " + outDir + "/frames.csv";
        return false;
    }
    std::fputs("index,seconds,random_state,file\n", csv);
    if (!options.wavPath.empty()) {
        wav = std::fopen(options.wavPath.c_str(), "wb");
        if (!wav) {
            error = "cannot write " + options.wavPath;
            return false;
        }
        writeWavHeader(wav, 0);
    }
    if (!options.y4mPath.empty()) {
        y4m = options.y4mPath == "-" ? stdout : std::fopen(options.y4mPath.c_str(), "wb");
        if (!y4m) {
            error = "cannot write " + options.y4mPath;
            return false;
        }
        std::fprintf(y4m, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C444\n", showWidth * options.scale,
                     showHeight * options.scale, options.fps);
    }
    return true;
}

CaptureWriter::~CaptureWriter()
{
    std::string ignored;
    finish(ignored);
}

bool CaptureWriter::wanted(float seconds)
{
    bool take = options.every > 0 && (index - 1) % static_cast<uint64_t>(options.every) == 0;
    // Every requested time this frame reaches is served by it.
    while (nextAt < options.at.size() && seconds >= options.at[nextAt]) {
        take = true;
        ++nextAt;
    }
    return take;
}

void CaptureWriter::frame(const platform::FrameView& view, float seconds, uint32_t randomState)
{
    ++index;
    char stem[32];
    std::snprintf(stem, sizeof stem, "frame-%06llu", static_cast<unsigned long long>(index));
    const char* file = "";
    std::string name;
    if (wanted(seconds)) {
        writeFrameFiles(view, stem);
        name = std::string(stem) + (options.png ? ".png" : ".rgb16");
        file = name.c_str();
        if (!options.sheetPath.empty())
            sheetFrames.push_back({widenFrame(view), seconds});
    }
    std::fprintf(csv, "%llu,%.9g,%u,%s\n", static_cast<unsigned long long>(index), static_cast<double>(seconds),
                 randomState, file);
    if (encoder.running() && !encoder.frame(view) && problem.empty())
        problem = "ffmpeg stopped taking data";
    if (y4m)
        writeStream(view);
    showProgress(false);
}

void CaptureWriter::writeStream(const platform::FrameView& view)
{
    scalePixels(widenFrame(view), view.width, view.height, options.scale, scaled);
    yuvPlanes(scaled, planes);
    std::fputs("FRAME\n", y4m);
    if (std::fwrite(planes.data(), 1, planes.size(), y4m) != planes.size() && problem.empty())
        problem = "cannot write the stream " + options.y4mPath;
}

void CaptureWriter::writeFrameFiles(const platform::FrameView& view, const std::string& stem)
{
    const std::string base = outDir + "/" + stem;
    if (options.png)
        writePng(base + ".png", view.width, view.height, widenFrame(view));
    if (options.raw) {
        // The surface bytes as they are (the pixels are little-endian), rows without padding.
        if (FILE* raw = std::fopen((base + ".rgb16").c_str(), "wb")) {
            for (int y = 0; y < view.height; ++y)
                std::fwrite(view.pixels + static_cast<ptrdiff_t>(y) * view.pitch, 2, static_cast<size_t>(view.width), raw);
            std::fclose(raw);
        }
    }
}

void CaptureWriter::audio(const int16_t* samples, size_t frames)
{
    if (encoder.running())
        encoder.sound(samples, frames);
    if (!wav)
        return;
    // WAV samples are little-endian, as they lie in memory here.
    static_assert(std::endian::native == std::endian::little);
    std::fwrite(samples, 4, frames, wav);
    audioBytes += frames * 4;
}

void CaptureWriter::finishWav()
{
    if (!wav)
        return;
    std::fseek(wav, 0, SEEK_SET);
    writeWavHeader(wav, static_cast<uint32_t>(audioBytes));
    std::fclose(wav);
    wav = nullptr;
}

void CaptureWriter::showProgress(bool last)
{
    if (!last && !terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - shown < std::chrono::milliseconds(250))
        return;
    shown = now;
    const double elapsed = std::chrono::duration<double>(now - started).count();
    const uint64_t made = index - options.firstFrame;
    const double rate = elapsed > 0.0 ? static_cast<double>(made) / elapsed : 0.0;
    if (!last) {
        const auto total = static_cast<uint64_t>(std::ceil(options.seconds * static_cast<float>(options.fps)));
        const double left = rate > 0.0 && total > index ? static_cast<double>(total - index) / rate : 0.0;
        std::fprintf(stderr, "\rframe %llu of %llu, %.0f frames/s, %d:%02d left  ",
                     static_cast<unsigned long long>(index), static_cast<unsigned long long>(total), rate,
                     static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        return;
    }
    std::fprintf(stderr, "%svesk-capture: %llu frames at %d fps in %.1f s, %.0f frames/s\n", terminal ? "\r" : "",
                 static_cast<unsigned long long>(made), options.fps, elapsed, rate);
}

bool CaptureWriter::finish(std::string& error)
{
    if (finished)
        return true;
    finished = true;
    if (csv)
        std::fclose(csv);
    csv = nullptr;
    finishWav();
    if (y4m && (y4m == stdout ? std::fflush(y4m) : std::fclose(y4m)) != 0 && problem.empty())
        problem = "cannot write the stream " + options.y4mPath;
    y4m = nullptr;
    std::string encoderError;
    if (!encoder.finish(encoderError))
        problem = problem.empty() ? encoderError : problem + "; " + encoderError;
    if (!options.sheetPath.empty() && problem.empty())
        writeFrameSheet(options.sheetPath, showWidth, showHeight, sheetFrames, problem);
    if (index > options.firstFrame)
        showProgress(true);
    error = problem;
    return problem.empty();
}
