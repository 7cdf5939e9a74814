/*
 * Turns a run of the show into files: numbered frames, a frame table, sound, a video, a stream and
 * a contact sheet. The command line is parsed and checked first, and requested show times are
 * replaced by the times of the frames that answer them. A CaptureWriter must then be opened, fed
 * with pictures and sound, and finished; its destructor finishes it if nobody did. Outputs fail
 * one by one: a failed write drops that output while the others go on. The first error is kept in
 * a shared problem text, which also stops further chosen frames and is handed out at the end.
 */
#include "tools/capture/capture_writer.h"

#include "tools/capture/scaled_frame.h"
#include "display/display.h"
#include "show/show_clock.h"
#include "common/command_line.h"
#include "common/files.h"
#include "common/png_writer.h"
#include "platform/file_names.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Writes the lowest byte first whatever the machine's own order: 44100 is 0xAC44 and goes out as
// 44 AC 00 00. A short write gives false, which ends the chain of calls in writeWavHeader.
bool putU32(FILE* file, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return std::fwrite(bytes, 1, 4, file) == 4;
}

bool putU16(FILE* file, uint16_t value)
{
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return std::fwrite(bytes, 1, 2, file) == 2;
}

// A 44.1 kHz 16-bit stereo header; the sizes are patched when the show ends.
bool writeWavHeader(FILE* file, uint32_t dataBytes)
{
    // The header takes 44 bytes, and the RIFF size counts all but the first 8, hence 36 plus the
    // data. One second of sound has 176400 data bytes and a RIFF size of 176436. The fields after
    // "fmt " are its length, PCM, two channels, the sample rate, bytes a second, bytes a sample
    // pair and bits a sample.
    return std::fwrite("RIFF", 1, 4, file) == 4 && putU32(file, 36 + dataBytes) &&
           std::fwrite("WAVEfmt ", 1, 8, file) == 8 && putU32(file, 16) && putU16(file, 1) && putU16(file, 2) &&
           putU32(file, 44100) && putU32(file, 44100 * 4) && putU16(file, 4) && putU16(file, 16) &&
           std::fwrite("data", 1, 4, file) == 4 && putU32(file, dataBytes);
}

// A file's name in messages; "-" is standard output.
std::string nameOf(const std::string& path) { return path == "-" ? "standard output" : path; }

// A WAV file's sizes hold a little less than the longest run.
constexpr float maxWavSeconds = 24000.0f;

// The show's screen; every frame has it times the render scale.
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
        // The factors are scaled by 256, and adding 128 rounds before the shift. White gives (220
        // * 255 + 128) >> 8 = 219, plus 16 is 235; black gives 16. For grey the chroma factors
        // cancel out and leave 128.
        y[i] = static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
        u[i] = static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        v[i] = static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
}

}  // namespace

// Returns the first output path that is already a regular file, or an empty string when the run
// may go ahead. A path that cannot be examined counts as not existing here. The frames folder is
// not looked at.
std::string refusedOutput(const CaptureOptions& options)
{
    if (options.force)
        return {};
    for (const std::string& path : {options.wavPath, options.videoPath, options.sheetPath, options.y4mPath}) {
        std::error_code problem;
        // Devices and pipes (/dev/null, a FIFO) take a stream without being overwritten.
        if (!path.empty() && std::filesystem::is_regular_file(platform::pathOf(path), problem))
            return path;
    }
    return {};
}

// An empty result means the options are complete and the run can start; a number is the status to
// exit with. Checks that involve two options wait until the whole line is parsed, because the
// options may come in any order.
std::optional<int> parseCaptureOptions(int argc, char** argv, CaptureOptions& options)
{
    // The folder has a default, so its value alone cannot tell whether it was asked for.
    bool outAsked = false;
    const CommandLine line {
        "vesk-capture",
        "",
        "Plays the show on a virtual clock and writes its frames, frames.csv, the soundtrack, a contact sheet, a video or a "
        "stream. Two runs give the same frames and frames.csv; the sound is the same too, unless the module uses random "
        "variation (random volume, panning or vibrato), which libopenmpt seeds by itself and offers no way to fix.",
        {
            {"--data", "DIR", "read datas.pac, the alpha map and Musiques.mo3 from DIR (default: the working folder, else " +
                 std::string(platform::folderNames.dataFolders) + ")",
             storeFolder(options.dataDir), "a folder's name"},
            {"--out", "DIR", "write frames and frames.csv into DIR (default capture, unless only a video, a stream, a WAV file or a sheet is asked for)",
             [&](const std::string& value) {
                 outAsked = true;
                 return storeFolder(options.outDir)(value);
             },
             "a folder's name"},
            {"--fps", "N", "virtual frames a second, 1 to 1000 (default 60)",
             [&](const std::string& value) { return parseNumber(value, options.fps) && options.fps > 0 && options.fps <= 1000; },
             "a whole number from 1 to 1000"},
            {"--seconds", "S", "press Escape at show time S, at most a day: 86400 (default 70)",
             [&](const std::string& value) {
                 return parseNumber(value, options.seconds) && options.seconds >= 0.0f && options.seconds <= maxShowSeconds;
             },
             "a show time in seconds from 0 to 86400"},
            {"--from", "S", "start at show time S, every part of the show as a run from the start has it (default 0)",
             [&](const std::string& value) { return parseNumber(value, options.from) && options.from >= 0.0f; },
             "a show time in seconds, 0 or more"},
            {"--volume", "N", "the soundtrack's level, 0 to 100 (default 100)",
             [&](const std::string& value) { return parseNumber(value, options.volume) && options.volume >= 0 && options.volume <= 100; },
             "a whole number from 0 to 100"},
            {"--reduce-flashing", "", "soften the flashes and every sudden change of the whole frame's brightness",
             storeFlag(options.reduceFlashing)},
            {"--format", "565|555", "the screen format (default 565)",
             [&](const std::string& value) { return parseScreenFormat(value, options.format); }, "565 or 555"},
            {"--at", "T1,T2,...", "write the frames on the screen at these show times: each the last one made at its time or before",
             [&](const std::string& value) {
                 return parseNumberList(value, options.at) &&
                        std::all_of(options.at.begin(), options.at.end(), [](float t) { return t >= 0.0f; });
             },
             "show times in seconds, 0 or more, separated by commas"},
            {"--every", "K", "write every K-th frame",
             [&](const std::string& value) { return parseNumber(value, options.every) && options.every > 0; },
             "a whole number, 1 or more"},
            {"--png", "", "write chosen frames as PNG (the default)", storeFlag(options.png)},
            {"--raw", "", "write chosen frames as raw 16-bit pixels", storeFlag(options.raw)},
            {"--wav", "FILE", "write the soundtrack as a WAV file", storeText(options.wavPath)},
            {"--sheet", "FILE.png", "write a contact sheet of the chosen frames, each labelled with its show time",
             storeText(options.sheetPath)},
            {"--video", "FILE", "encode every frame and the sound with ffmpeg: .mkv (lossless), .mp4 or .webm",
             [&](const std::string& value) {
                 options.videoPath = value;
                 return isVideoFileName(value);
             },
             "a file ending in .mkv, .mp4 or .webm"},
            {"--lossless", "", "a lossless video codec for .mp4 and .webm too", storeFlag(options.lossless)},
            {"--y4m", "FILE", "write every frame as a YUV4MPEG2 4:4:4 stream (- for standard output)",
             storeText(options.y4mPath)},
            renderScaleOption(options.renderScale, ""),
            {"--scale", "N",
             "the video and the stream N times the frame's size, nearest pixel, 1 to 16 (default: the least that makes "
             "them 960x720 or larger, 3 at render scale 1, 2 at 2, 1 from 3 on)",
             [&](const std::string& value) { return parseNumber(value, options.scale) && options.scale > 0 && options.scale <= 16; },
             "a whole number from 1 to 16"},
            {"--force", "", "overwrite the files given to --wav, --video, --sheet and --y4m when they exist",
             storeFlag(options.force), {}, "-y"},
        },
        nullptr,
    };
    if (const std::optional<int> status = parseCommandLine(line, argc, argv))
        return status;
    // 0 stands for a scale not given. This is 3 divided by the render scale, rounded up: 1 gives
    // 3, 2 gives 2, and 3 or more gives 1.
    if (options.scale == 0)
        options.scale = (3 + options.renderScale - 1) / options.renderScale;
    // Sorted times let the check below look at the last one alone, and let wanted() walk the list
    // once with a single position.
    std::sort(options.at.begin(), options.at.end());
    // The last frame is the one that reaches the end; a later time would never be written.
    if (!options.at.empty() && options.at.back() > options.seconds) {
        char problem[128];
        std::snprintf(problem, sizeof problem, "--at %g lies beyond the end of the run at %g s (--seconds)",
                      static_cast<double>(options.at.back()), static_cast<double>(options.seconds));
        return usageError(line, problem);
    }
    // At 176400 bytes a second, 24000 s come to 4233600000 bytes, still below the 4294967295 that
    // a 32-bit size can hold.
    if (!options.wavPath.empty() && options.seconds > maxWavSeconds)
        return usageError(line, "a WAV file holds at most 24000 s of sound (--seconds)");
    // The run's frames are those made before the end, but for the show's very first one.
    const auto frameSeconds = [&](uint64_t frame) { return showSeconds(frameMilliseconds(frame, options.fps)); };
    // A start before the end is not enough: the first frame from there on may already lie at the
    // end. At 1 frame a second, a start at 9.5 s in a run of 10 s leaves nothing. A start at 0 is
    // exempt, so that even a run of 0 s has its first frame.
    if (options.from > 0.0f && (options.from >= options.seconds ||
                                frameSeconds(firstFrameAtSeconds(options.from, options.fps)) >= options.seconds)) {
        char problem[160];
        std::snprintf(problem, sizeof problem, "--from %g leaves no frame before the end of the run at %g s (--seconds)",
                      static_cast<double>(options.from), static_cast<double>(options.seconds));
        return usageError(line, problem);
    }
    options.firstFrame = firstFrameAtSeconds(options.from, options.fps);
    // Each time asks for the frame on the screen then; the writer takes it by its own time.
    // Between the start and the run's first frame that first frame is the one to show.
    for (float& at : options.at) {
        if (at < options.from) {
            char problem[160];
            std::snprintf(problem, sizeof problem, "--at %g lies before the start of the run at %g s (--from)",
                          static_cast<double>(at), static_cast<double>(options.from));
            return usageError(line, problem);
        }
        // At 1 frame a second, a request for 9.5 s takes frame 9.
        uint64_t frame = std::max(lastFrameAtSeconds(at, options.fps), options.firstFrame);
        // The frame of the end itself is never made: the one before it is on the screen.
        if (frame > options.firstFrame && frameSeconds(frame) >= options.seconds)
            --frame;
        // The exact time of the frame replaces the request, so wanted() can compare it with the
        // time the frame arrives with. The list stays in order, though two requests may now be
        // equal.
        at = frameSeconds(frame);
    }
    const bool chosen = options.every > 0 || !options.at.empty();
    if (!options.sheetPath.empty() && !chosen)
        return usageError(line, "--sheet needs frames chosen by --every or --at");
    // Without a file kind, chosen frames only go on a sheet when there is one; else they are
    // PNG, the kind a person can look at. frames.csv lies with them, or is the run's only
    // output.
    const bool othersAsked =
        !options.wavPath.empty() || !options.videoPath.empty() || !options.y4mPath.empty() || !options.sheetPath.empty();
    // With --wav alone there is no folder. Adding --every makes one, since the chosen frames need
    // a place; --sheet with --every does not, because the sheet takes them.
    options.framesFolder =
        outAsked || options.png || options.raw || (chosen && options.sheetPath.empty()) || !othersAsked;
    if (chosen && options.framesFolder && !options.png && !options.raw)
        options.png = true;
    return std::nullopt;
}

// Starts all the chosen outputs or none: on failure it undoes what it has begun and returns false
// with the reason. Call it once, before any picture or sound.
bool CaptureWriter::open(const CaptureOptions& chosen, std::string& error)
{
    options = chosen;
    // Counting starts at the run's first frame, so a frame has the same number and file name as in
    // a run from the start.
    index = options.firstFrame;
    started = std::chrono::steady_clock::now();
    shown = started - std::chrono::seconds(1);  // the first frame shows the line at once
    terminal = isatty(STDERR_FILENO) != 0;
    std::error_code unresolved;
    // Absolute paths keep pointing to the same files if the working folder changes during the run.
    // "-" is no path and stays as it is.
    for (std::string* path : {&options.wavPath, &options.videoPath, &options.sheetPath, &options.y4mPath})
        if (!path->empty() && *path != "-")
            *path = platform::nameOf(std::filesystem::absolute(platform::pathOf(*path), unresolved));
    // First, so that without ffmpeg nothing is written at all.
    if (!options.videoPath.empty() &&
        !encoder.start(options.videoPath, showWidth * options.renderScale, showHeight * options.renderScale, options.scale,
                       options.fps, options.lossless, error))
        return false;
    const std::filesystem::path outPath = platform::pathOf(options.outDir);
    // True only when the folder was created here, so that a failed start does not remove one that
    // was there before. If it cannot be created, opening frames.csv fails and reports that.
    const bool madeOutDir = options.framesFolder && std::filesystem::create_directories(outPath, unresolved);
    outDir = platform::nameOf(std::filesystem::absolute(outPath, unresolved));
    if (options.framesFolder && openOutput(csv, outDir + "/frames.csv"))
        check(csv, std::fputs("index,seconds,random_state,file\n", csv.file) >= 0);
    // The length is not known yet. This header holds the place, and finishWav writes over it.
    if (!options.wavPath.empty() && openOutput(wav, options.wavPath))
        check(wav, writeWavHeader(wav.file, 0));
    // The size here must match what writeStream sends: 320 by 240 at render scale 1 and scale 3 is
    // 960 by 720. C444 promises colour planes as large as the brightness plane, as yuvPlanes makes
    // them.
    if (!options.y4mPath.empty() && openOutput(y4m, options.y4mPath))
        check(y4m, std::fprintf(y4m.file, "YUV4MPEG2 W%d H%d F%d:1 Ip A1:1 C444\n", showWidth * options.renderScale * options.scale,
                                showHeight * options.renderScale * options.scale, options.fps) > 0);
    if (!problem.empty()) {
        // Nothing is left of a run that never started.
        for (Output* output : {&csv, &wav, &y4m})
            discard(*output);
        // Removes the folder only if it is empty.
        if (madeOutDir)
            std::filesystem::remove(platform::pathOf(outDir), unresolved);
        std::string ignored;
        encoder.finish(ignored);
        // The destructor must not finish the run a second time.
        finished = true;
        error = problem;
        return false;
    }
    if (!options.sheetPath.empty())
        sheet.emplace(options.sheetPath, showWidth * options.renderScale, showHeight * options.renderScale);
    return true;
}

// Returns whether the output can be written to. Standard output gets no pending file, which is why
// discard and close treat it apart.
bool CaptureWriter::openOutput(Output& output, const std::string& path)
{
    output.path = path;
    if (path == "-") {
        output.file = stdout;
        return true;
    }
    output.pending.emplace(path);
    output.file = output.pending->open();
    if (!output.file) {
        // The message takes errno before the pending file is reset, since cleaning up could change
        // it.
        fail("cannot write " + path + ": " + std::strerror(errno));
        output.pending.reset();
    }
    return output.file != nullptr;
}

// Later errors often follow from the first one, so the first is the one kept.
void CaptureWriter::fail(const std::string& why)
{
    if (problem.empty())
        problem = why;
}

// Passes the result of a write through, so callers can go on or stop by it. After a failure the
// output has no file, and the callers' tests for one skip it from then on. The write happens
// before this call, so the file must be tested beforehand.
bool CaptureWriter::check(Output& output, bool written)
{
    if (!written && output.file) {
        fail("cannot write " + nameOf(output.path) + ": " + std::strerror(errno));
        discard(output);
    }
    return written;
}

// Gives up an output and removes its partial file. Standard output is only let go. An output that
// was never opened is left alone, so open can call this for all three.
void CaptureWriter::discard(Output& output)
{
    if (!output.file)
        return;
    if (output.file != stdout)
        output.pending->remove();
    output.file = nullptr;
}

void CaptureWriter::close(Output& output)
{
    if (!output.file)
        return;
    if (output.file == stdout) {
        // Earlier writes may only have reached the buffer; flushing brings out an error such as a
        // full disk. The stream itself stays open.
        check(output, std::fflush(output.file) == 0);
        output.file = nullptr;
        return;
    }
    // Cleared before completing, so the output counts as closed even when that fails.
    output.file = nullptr;
    if (!output.pending->complete())
        fail("cannot write " + output.path + ": " + std::strerror(errno));
}

CaptureWriter::~CaptureWriter()
{
    // A destructor has no one to report to, so errors are dropped here. Whoever needs them calls
    // finish first.
    std::string ignored;
    finish(ignored);
}

// Call this once for each frame, after index has been raised: it moves through the list of times.
// With --every 10 it takes frames 1, 11 and 21. The count runs from the show's start, so a run
// whose first frame is number 96 takes 101 first, as a full run would.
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
    // wanted() comes first in the condition, so its place in the list moves on even after an
    // error, when no more files are written.
    if (wanted(seconds) && problem.empty()) {
        writeFrameFiles(view, stem);
        // When both kinds are written, the table names the PNG.
        name = std::string(stem) + (options.png ? ".png" : ".rgb16");
        file = name.c_str();
        std::string sheetError;
        if (sheet && !sheet->add(widenFrame(view), seconds, sheetError)) {
            fail(sheetError);
            // A sheet that failed once gets no more frames and is not finished.
            sheet.reset();
        }
    }
    // Every frame gets a row, with an empty last column if it was not chosen. Nine digits are
    // enough to read the float back exactly.
    if (csv.file)
        check(csv, std::fprintf(csv.file, "%llu,%.9g,%u,%s\n", static_cast<unsigned long long>(index),
                                static_cast<double>(seconds), randomState, file) > 0);
    if (encoder.running())
        encoder.frame(view);
    if (y4m.file)
        writeStream(view);
    showProgress(false);
}

void CaptureWriter::writeStream(const platform::FrameView& view)
{
    // The picture is widened to RGB, enlarged, then split into planes. At 960 by 720 that makes
    // 2073600 bytes behind each FRAME line.
    scalePixels(widenFrame(view), view.width, view.height, options.scale, scaled);
    yuvPlanes(scaled, planes);
    check(y4m, std::fputs("FRAME\n", y4m.file) >= 0 &&
                   std::fwrite(planes.data(), 1, planes.size(), y4m.file) == planes.size());
}

void CaptureWriter::writeFrameFiles(const platform::FrameView& view, const std::string& stem)
{
    const std::string base = outDir + "/" + stem;
    if (options.png && !writePng(base + ".png", view.width, view.height, widenFrame(view)))
        fail("cannot write " + base + ".png: " + std::strerror(errno));
    if (options.raw) {
        // The surface bytes as they are (the pixels are little-endian), rows without padding.
        const size_t rowBytes = static_cast<size_t>(view.width) * 2;
        // The distance between rows in memory (pitch) may exceed the bytes they use. A row of 320
        // pixels takes 640 bytes, and only those are copied, so the file size depends on width and
        // height alone.
        std::vector<uint8_t> bytes(rowBytes * view.height);
        for (int y = 0; y < view.height; ++y)
            std::copy_n(view.pixels + static_cast<ptrdiff_t>(y) * view.pitch, rowBytes, bytes.begin() + y * rowBytes);
        if (!writeFile(base + ".rgb16", bytes))
            fail("cannot write " + base + ".rgb16: " + std::strerror(errno));
    }
}

// frames counts stereo pairs of four bytes each. The encoder gets the sound whether or not a WAV
// file is written.
void CaptureWriter::audio(const int16_t* samples, size_t frames)
{
    if (encoder.running())
        encoder.sound(samples, frames);
    if (!wav.file)
        return;
    // WAV samples are little-endian, as they lie in memory here.
    static_assert(std::endian::native == std::endian::little);
    // Only blocks written in full are counted, and this count becomes the size in the final
    // header.
    if (check(wav, std::fwrite(samples, 4, frames, wav.file) == frames))
        audioBytes += frames * 4;
}

void CaptureWriter::finishWav()
{
    // Goes back and writes the header again with the real sizes. It is as long as the first one,
    // so no sample is touched. If this fails, check has already discarded the file and close is
    // skipped.
    if (wav.file &&
        check(wav, std::fseek(wav.file, 0, SEEK_SET) == 0 && writeWavHeader(wav.file, static_cast<uint32_t>(audioBytes))))
        close(wav);
}

void CaptureWriter::showProgress(bool last)
{
    // The running line is for a terminal alone and changes at most four times a second; the
    // closing line is written in either case.
    if (!last && !terminal)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (!last && now - shown < std::chrono::milliseconds(250))
        return;
    shown = now;
    const double elapsed = std::chrono::duration<double>(now - started).count();
    // Speed is measured over the frames made in this run, while index also counts those before its
    // start.
    const uint64_t made = index - options.firstFrame;
    const double rate = elapsed > 0.0 ? static_cast<double>(made) / elapsed : 0.0;
    if (!last) {
        const auto total = static_cast<uint64_t>(std::ceil(options.seconds * static_cast<float>(options.fps)));
        // 70 s at 60 frames a second are 4200 frames. After 1200 of them in 10 s the rate is 120,
        // and the other 3000 need 25 s. The test for total > index keeps the unsigned difference
        // from wrapping.
        const double left = rate > 0.0 && total > index ? static_cast<double>(total - index) / rate : 0.0;
        // The carriage return writes over the previous line, and the spaces at the end cover what
        // a longer one left.
        std::fprintf(stderr, "\rframe %llu of %llu, %.0f frames/s, %d:%02d left  ",
                     static_cast<unsigned long long>(index), static_cast<unsigned long long>(total), rate,
                     static_cast<int>(left) / 60, static_cast<int>(left) % 60);
        return;
    }
    std::fprintf(stderr, "%svesk-capture: %llu frames at %d fps in %.1f s, %.0f frames/s%s%s\n", terminal ? "\r" : "",
                 static_cast<unsigned long long>(made), options.fps, elapsed, rate, cutShortBy ? ", cut short by " : "",
                 cutShortBy ? cutShortBy : "");
}

// Completes the outputs and returns false with the collected error if anything went wrong during
// the run. A second call does nothing, returns true and leaves error as it was.
bool CaptureWriter::finish(std::string& error)
{
    if (finished)
        return true;
    finished = true;
    close(csv);
    finishWav();
    close(y4m);
    std::string encoderError;
    // The encoder's error is added to an earlier one instead of being dropped, since it may have a
    // different cause.
    if (!encoder.finish(encoderError))
        problem = problem.empty() ? encoderError : problem + "; " + encoderError;
    std::string sheetError;
    // The sheet comes last because it is written only if everything before it went well.
    if (sheet && problem.empty() && !sheet->finish(sheetError))
        fail(sheetError);
    // A sheet the run could not complete is not left behind.
    sheet.reset();
    // A run that made no frame has nothing to sum up.
    if (index > options.firstFrame)
        showProgress(true);
    error = problem;
    return problem.empty();
}
