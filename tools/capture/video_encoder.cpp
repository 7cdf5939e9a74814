#include "tools/capture/video_encoder.h"

#include "tools/capture/scaled_frame.h"
#include "common/files.h"
#include "common/png_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <thread>

namespace {

// The samples go down the pipe as they lie in memory.
static_assert(std::endian::native == std::endian::little);

// How the frames are stored: as YUV 4:2:0, converted here, or as the RGB pixels themselves.
struct Encoding {
    std::vector<std::string> codecs;
    bool yuv;
};

struct Container {
    const char* extension;
    const char* format;
    Encoding encoding;
    Encoding lossless;
};

// .mkv is lossless as it stands; .mp4 and .webm play everywhere, smaller, unless asked to
// keep every pixel.
const Container containers[] = {
    {".mkv", "matroska", {{"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-c:a", "flac"}, false}, {{}, false}},
    {".mp4", "mp4",
     {{"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k",
       "-movflags", "+faststart"},
      true},
     {{"-c:v", "libx264rgb", "-preset", "medium", "-qp", "0", "-pix_fmt", "rgb24", "-c:a", "aac", "-b:a", "192k",
       "-movflags", "+faststart"},
      false}},
    {".webm", "webm",
     {{"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1",
       "-pix_fmt", "yuv420p", "-c:a", "libopus", "-b:a", "160k"},
      true},
     {{"-c:v", "libvpx-vp9", "-lossless", "1", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-pix_fmt",
       "gbrp", "-c:a", "libopus", "-b:a", "160k"},
      false}},
};

// The show's pixels have the sRGB primaries, which BT.709 shares, and players take HD-sized
// video as BT.709: the YUV kinds are converted with its matrix in limited range, the RGB kinds
// keep the pixels (the identity matrix, full range), and every stream is tagged with what it
// holds, so that no player guesses.
const std::vector<std::string> videoColours {"-color_primaries", "bt709", "-color_trc", "bt709"};
const std::vector<std::string> yuvColours {"-vf", "scale=out_color_matrix=bt709:out_range=tv", "-colorspace", "bt709",
                                           "-color_range", "tv"};
const std::vector<std::string> rgbColours {"-colorspace", "rgb", "-color_range", "pc"};

const Container* containerOf(const std::string& path)
{
    for (const Container& c : containers)
        if (path.ends_with(c.extension))
            return &c;
    return nullptr;
}

// ffmpeg is taken for stuck when it takes no data, or does not end once its input has, for
// this long; a stopped one gets a little while to go before it is killed.
constexpr auto stallLimit = std::chrono::seconds(30);
constexpr auto stopLimit = std::chrono::seconds(5);
constexpr int waitSliceMs = 100;

}  // namespace

bool isVideoFileName(const std::string& path) { return containerOf(path) != nullptr; }

std::vector<std::string> ffmpegArguments(const std::string& path, const std::string& into, int width, int height, int fps,
                                         bool lossless)
{
    const Container& container = *containerOf(path);
    // Both inputs are described in full, so ffmpeg reads ahead on neither before it starts,
    // and each keeps a deep queue, so that neither starves while the other is read.
    const std::vector<std::string> unprobed {"-probesize", "32", "-analyzeduration", "0", "-thread_queue_size", "64"};
    std::vector<std::string> args {"-hide_banner", "-nostdin", "-nostats", "-loglevel", "error", "-y"};
    args.insert(args.end(), unprobed.begin(), unprobed.end());
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", "rgb24", "-video_size",
                             std::to_string(width) + "x" + std::to_string(height), "-framerate", std::to_string(fps),
                             "-i", "pipe:0"});
    args.insert(args.end(), unprobed.begin(), unprobed.end());
    args.insert(args.end(), {"-f", "s16le", "-ar", "44100", "-ac", "2", "-i", "pipe:3", "-map", "0:v", "-map", "1:a"});
    const Encoding& encoding =
        lossless && !container.lossless.codecs.empty() ? container.lossless : container.encoding;
    args.insert(args.end(), encoding.codecs.begin(), encoding.codecs.end());
    const std::vector<std::string>& colours = encoding.yuv ? yuvColours : rgbColours;
    args.insert(args.end(), colours.begin(), colours.end());
    args.insert(args.end(), videoColours.begin(), videoColours.end());
    // "file:" keeps any name, even one that looks like an option or a protocol, a plain file.
    args.insert(args.end(), {"-f", container.format, "file:" + into});
    return args;
}

VideoEncoder::~VideoEncoder()
{
    std::string ignored;
    finish(ignored);
}

bool VideoEncoder::start(const std::string& file, int frameWidth, int frameHeight, int frameScale, int fps,
                         bool lossless, std::string& error)
{
    path = file;
    width = frameWidth;
    height = frameHeight;
    scale = frameScale;
    // Half a second of frames may wait, within 8 MB: large frames wait fewer.
    const size_t frameBytes = static_cast<size_t>(width) * height * 2;
    lead = std::max<size_t>(2, std::min<size_t>(static_cast<size_t>(fps / 2), (size_t {8} << 20) / frameBytes));
    // ffmpeg writes the file by its name (-y: over the empty one made here, which has the
    // permissions of the file it replaces and is held for a second stop request).
    output.emplace(file);
    if (!output->make()) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        output.reset();
        return false;
    }
    std::vector<std::string> args = ffmpegArguments(file, output->name(), width * scale, height * scale, fps, lossless);
    args.insert(args.begin(), "ffmpeg");
    bool missing = false;
    if (!ffmpeg.start(args, missing, error)) {
        output.reset();
        if (missing)
            error = "ffmpeg was not found on PATH; it makes the video (" + platform::missingProgramRemedy("ffmpeg") + ")";
        return false;
    }
    started = true;
    progressed = std::chrono::steady_clock::now();
    return true;
}

void VideoEncoder::sound(const int16_t* from, size_t frames)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(from);
    samples.insert(samples.end(), bytes, bytes + frames * 4);
}

bool VideoEncoder::frame(const platform::FrameView& view)
{
    std::vector<uint8_t> pixels;
    if (!spare.empty()) {
        pixels = std::move(spare.back());
        spare.pop_back();
    }
    const size_t rowBytes = static_cast<size_t>(width) * 2;
    pixels.resize(rowBytes * height);
    for (int y = 0; y < height; ++y)
        std::copy_n(view.pixels + static_cast<ptrdiff_t>(y) * view.pitch, rowBytes, pixels.begin() + y * rowBytes);
    format = view.format;
    waiting.push_back(std::move(pixels));
    pump(false);
    return !failed;
}

void VideoEncoder::pump(bool drain)
{
    while (!failed) {
        if (sent == sending.size() && !waiting.empty()) {
            scalePixels(widenFrame({waiting.front().data(), width, height, width * 2, format}), width, height, scale,
                        sending);
            sent = 0;
            spare.push_back(std::move(waiting.front()));
            waiting.pop_front();
        }
        struct Stream {
            platform::FedProcess::Input input;
            std::vector<uint8_t>& bytes;
            size_t& done;
        };
        Stream streams[2] = {{platform::FedProcess::Standard, sending, sent},
                             {platform::FedProcess::Second, samples, samplesSent}};
        unsigned wanted = 0;
        for (const Stream& stream : streams)
            if (stream.done < stream.bytes.size())
                wanted |= 1u << stream.input;
        if (wanted == 0)
            return;
        // At the end a stream is closed once written: ffmpeg may wait for its end before
        // it takes the rest of the other.
        if (drain)
            for (const Stream& stream : streams)
                if (ffmpeg.isOpen(stream.input) && stream.done == stream.bytes.size() &&
                    (stream.input == platform::FedProcess::Second || waiting.empty()))
                    ffmpeg.close(stream.input);
        const bool mustWait = drain || waiting.size() >= lead;
        const int ready = ffmpeg.writable(wanted, mustWait ? waitSliceMs : 0);
        if (ready == 0) {
            if (!mustWait)
                return;
            if (ffmpeg.ended(endedWell, howEnded))
                fail(howEnded);
            else if (std::chrono::steady_clock::now() - progressed > stallLimit)
                fail("it took no data for " + std::to_string(stallLimit.count()) + " s");
            continue;
        }
        if (ready < 0) {
            fail("cannot wait for its pipes");
            continue;
        }
        for (const Stream& stream : streams) {
            if (!(ready & (1 << stream.input)))
                continue;
            const long written =
                ffmpeg.write(stream.input, stream.bytes.data() + stream.done, stream.bytes.size() - stream.done);
            if (written < 0) {
                fail("it stopped reading its input (" + ffmpeg.inputFailure() + ")");
                continue;
            }
            stream.done += static_cast<size_t>(written);
            progressed = std::chrono::steady_clock::now();
        }
        // Written sound is dropped, so that only what waits is kept.
        if (samplesSent == samples.size() || samplesSent > (1u << 20)) {
            samples.erase(samples.begin(), samples.begin() + static_cast<ptrdiff_t>(samplesSent));
            samplesSent = 0;
        }
    }
}

void VideoEncoder::fail(const std::string& why)
{
    if (!failed)
        reason = why;
    failed = true;
}

void VideoEncoder::awaitEnd(std::chrono::steady_clock::duration patience)
{
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!ffmpeg.ended(endedWell, howEnded)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (!stoppedHere)
                fail("it did not end for " + std::to_string(stallLimit.count()) + " s after its input");
            // Asked first, so that it can let go of what it holds; then made to.
            ffmpeg.stop(stoppedHere);
            stoppedHere = true;
            deadline = std::chrono::steady_clock::now() + stopLimit;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(waitSliceMs / 4));
    }
}

bool VideoEncoder::finish(std::string& error)
{
    if (!started)
        return true;
    pump(true);
    ffmpeg.close(platform::FedProcess::Standard);
    ffmpeg.close(platform::FedProcess::Second);
    // A write that failed only as its input ended.
    if (!ffmpeg.inputFailure().empty())
        fail("it stopped reading its input (" + ffmpeg.inputFailure() + ")");
    // With its input ended a working ffmpeg finishes the file; one that failed is given a
    // moment to end on its own before it is stopped.
    awaitEnd(failed ? std::chrono::steady_clock::duration(stopLimit) : std::chrono::steady_clock::duration(stallLimit));
    started = false;
    if (!failed && endedWell) {
        if (output->complete())
            return true;
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // An end of its own says most; one made here was for the reason already kept.
    if (!endedWell && !stoppedHere)
        reason = howEnded;
    output->remove();
    error = "ffmpeg could not make " + path + ": " + reason;
    return false;
}
