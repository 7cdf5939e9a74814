#include "tools/capture/capture_writer.h"

#include "tools/common/command_line.h"
#include "tools/common/png_writer.h"

#include <algorithm>
#include <filesystem>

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

}  // namespace

std::optional<int> parseCaptureOptions(int argc, char** argv, CaptureOptions& options)
{
    const auto text = [](std::string& field) {
        return [&field](const std::string& value) {
            field = value;
            return true;
        };
    };
    const auto flag = [](bool& field) {
        return [&field](const std::string&) { return field = true; };
    };
    const CommandLine line {
        "vesk-capture",
        "",
        "Plays the show on a virtual clock and writes its frames, frames.csv and the soundtrack.",
        {
            {"--data", "DIR", "read datas.pac, the alpha map and Musiques.mo3 from DIR (default .)", text(options.dataDir)},
            {"--out", "DIR", "write frames and frames.csv into DIR (default capture)", text(options.outDir)},
            {"--fps", "N", "virtual frames a second, 1 to 1000 (default 60)",
             [&](const std::string& value) { return parseNumber(value, options.fps) && options.fps > 0 && options.fps <= 1000; }},
            {"--seconds", "S", "press Escape at show time S (default 70)",
             [&](const std::string& value) { return parseNumber(value, options.seconds) && options.seconds >= 0.0f; }},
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
            {"--png", "", "write chosen frames as PNG (the default)", flag(options.png)},
            {"--raw", "", "write chosen frames as raw 16-bit pixels", flag(options.raw)},
            {"--wav", "FILE", "write the soundtrack as a WAV file", text(options.wavPath)},
        },
        nullptr,
    };
    if (const std::optional<int> status = parseCommandLine(line, argc, argv))
        return status;
    // Frames were asked for without a file kind: PNG, the one a person can look at.
    if ((options.every > 0 || !options.at.empty()) && !options.png && !options.raw)
        options.png = true;
    return std::nullopt;
}

bool CaptureWriter::open(const CaptureOptions& chosen, std::string& error)
{
    options = chosen;
    std::error_code problem;
    std::filesystem::create_directories(options.outDir, problem);
    outDir = std::filesystem::absolute(options.outDir, problem).string();
    csv = std::fopen((outDir + "/frames.csv").c_str(), "wb");
    if (!csv) {
        error = "cannot write " + outDir + "/frames.csv";
        return false;
    }
    std::fputs("index,seconds,random_state,file\n", csv);
    if (!options.wavPath.empty()) {
        wav = std::fopen(std::filesystem::absolute(options.wavPath, problem).c_str(), "wb");
        if (!wav) {
            error = "cannot write " + options.wavPath;
            return false;
        }
        writeWavHeader(wav, 0);
    }
    return true;
}

CaptureWriter::~CaptureWriter()
{
    if (csv)
        std::fclose(csv);
    finishWav();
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
    }
    std::fprintf(csv, "%llu,%.9g,%u,%s\n", static_cast<unsigned long long>(index), static_cast<double>(seconds),
                 stateBefore, file);
    stateBefore = randomState;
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
    if (!wav)
        return;
    for (size_t i = 0; i < frames * 2; ++i)
        putU16(wav, static_cast<uint16_t>(samples[i]));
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
