#include "tools/capture/capture_writer.h"

#include "platform/pixel_layout.h"
#include "tools/common/png_writer.h"

#include <algorithm>
#include <charconv>
#include <filesystem>

namespace {

template <class Number>
bool parseNumber(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    auto [rest, problem] = std::from_chars(text.data(), end, value);
    return problem == std::errc() && rest == end;
}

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

bool parseCaptureOptions(int argc, char** argv, CaptureOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--png") {
            options.png = true;
            continue;
        }
        if (flag == "--raw") {
            options.raw = true;
            continue;
        }
        if (i + 1 >= argc) {
            error = flag.rfind("--", 0) == 0 ? "missing value for " + flag : "unexpected argument " + flag;
            return false;
        }
        const std::string value = argv[++i];
        bool good = true;
        if (flag == "--data") {
            options.dataDir = value;
        } else if (flag == "--out") {
            options.outDir = value;
        } else if (flag == "--wav") {
            options.wavPath = value;
        } else if (flag == "--fps") {
            good = parseNumber(value, options.fps) && options.fps > 0 && options.fps <= 1000;
        } else if (flag == "--seconds") {
            good = parseNumber(value, options.seconds) && options.seconds >= 0.0f;
        } else if (flag == "--every") {
            good = parseNumber(value, options.every) && options.every > 0;
        } else if (flag == "--format") {
            good = value == "565" || value == "555";
            options.format = value == "555" ? platform::ScreenFormat::RGB555 : platform::ScreenFormat::RGB565;
        } else if (flag == "--at") {
            size_t from = 0;
            while (good && from <= value.size()) {
                const size_t comma = std::min(value.find(',', from), value.size());
                float t = 0.0f;
                good = parseNumber(value.substr(from, comma - from), t);
                options.at.push_back(t);
                from = comma + 1;
            }
            std::sort(options.at.begin(), options.at.end());
        } else {
            error = "unknown option " + flag;
            return false;
        }
        if (!good) {
            error = "bad value for " + flag + ": " + value;
            return false;
        }
    }
    // Frames were asked for without a file kind: PNG, the one a person can look at.
    if ((options.every > 0 || !options.at.empty()) && !options.png && !options.raw)
        options.png = true;
    return true;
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

std::vector<uint8_t> widenFrame(const platform::FrameView& view)
{
    const bool is565 = view.format == platform::ScreenFormat::RGB565;
    const platform::Channel red = platform::channelOf(is565 ? 0xF800 : 0x7C00);
    const platform::Channel green = platform::channelOf(is565 ? 0x07E0 : 0x03E0);
    const platform::Channel blue = platform::channelOf(0x001F);
    std::vector<uint8_t> rgb(static_cast<size_t>(view.width) * view.height * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < view.height; ++y) {
        const uint8_t* row = view.pixels + static_cast<ptrdiff_t>(y) * view.pitch;
        for (int x = 0; x < view.width; ++x) {
            const uint32_t p = row[2 * x] | row[2 * x + 1] << 8;
            for (const platform::Channel& c : {red, green, blue})
                *out++ = static_cast<uint8_t>(platform::widenChannel((p >> c.shift) & ((1u << c.bits) - 1), c.bits));
        }
    }
    return rgb;
}
