#include "tools/capture/video_encoder.h"

#include "tools/capture/scaled_frame.h"
#include "tools/common/files.h"
#include "tools/common/png_writer.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

// The samples go down the pipe as they lie in memory.
static_assert(std::endian::native == std::endian::little);

struct Container {
    const char* extension;
    const char* format;
    std::vector<std::string> codecs;
    std::vector<std::string> losslessCodecs;
};

// .mkv is lossless as it stands; .mp4 and .webm play everywhere, smaller, unless asked to
// keep every pixel.
const Container containers[] = {
    {".mkv", "matroska", {"-c:v", "ffv1", "-level", "3", "-pix_fmt", "bgr0", "-c:a", "flac"}, {}},
    {".mp4", "mp4",
     {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k",
      "-movflags", "+faststart"},
     {"-c:v", "libx264rgb", "-preset", "medium", "-qp", "0", "-pix_fmt", "rgb24", "-c:a", "aac", "-b:a", "192k",
      "-movflags", "+faststart"}},
    {".webm", "webm",
     {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1",
      "-pix_fmt", "yuv420p", "-c:a", "libopus", "-b:a", "160k"},
     {"-c:v", "libvpx-vp9", "-lossless", "1", "-deadline", "good", "-cpu-used", "4", "-row-mt", "1", "-pix_fmt",
      "gbrp", "-c:a", "libopus", "-b:a", "160k"}},
};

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

// How a process ended, as a message's end.
std::string endOf(int status)
{
    if (WIFSIGNALED(status))
        return "it was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "it ended with status " + std::to_string(WEXITSTATUS(status));
}

// The descriptor moved to 10 or above, so that placing the pipes at 0 and 3 in the child
// never overwrites one with the other.
int highDescriptor(int fd)
{
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

}  // namespace

bool isVideoFileName(const std::string& path) { return containerOf(path) != nullptr; }

std::vector<std::string> ffmpegArguments(const std::string& path, int width, int height, int fps, bool lossless)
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
    const std::vector<std::string>& codecs =
        lossless && !container.losslessCodecs.empty() ? container.losslessCodecs : container.codecs;
    args.insert(args.end(), codecs.begin(), codecs.end());
    // "file:" keeps any name, even one that looks like an option or a protocol, a plain file.
    args.insert(args.end(), {"-f", container.format, "file:" + path});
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
    lead = static_cast<size_t>(std::max(2, fps / 2));
    int video[2], audio[2];
    if (pipe2(video, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for ffmpeg";
        return false;
    }
    if (pipe2(audio, O_CLOEXEC) != 0) {
        close(video[0]);
        close(video[1]);
        error = "cannot make a pipe for ffmpeg";
        return false;
    }
    const int videoIn = highDescriptor(video[0]), audioIn = highDescriptor(audio[0]);
    videoPipe = video[1];
    audioPipe = audio[1];

    std::vector<std::string> args = ffmpegArguments(file, width * scale, height * scale, fps, lossless);
    args.insert(args.begin(), "ffmpeg");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, videoIn, 0);
    posix_spawn_file_actions_adddup2(&actions, audioIn, 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // In a process group of its own, so that Ctrl+C in a terminal reaches only the capture,
    // which then ends ffmpeg's input and lets it finish the file.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawnp(&process, "ffmpeg", &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(videoIn);
    close(audioIn);
    if (spawned != 0) {
        process = -1;
        closePipes();
        error = spawned == ENOENT ? "ffmpeg was not found on PATH; it makes the video (Debian: apt-get install ffmpeg)"
                                  : std::string("cannot start ffmpeg: ") + std::strerror(spawned);
        return false;
    }
    // Both pipes are fed side by side: a full one never blocks the other.
    fcntl(videoPipe, F_SETFL, O_NONBLOCK);
    fcntl(audioPipe, F_SETFL, O_NONBLOCK);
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
            int& fd;
            std::vector<uint8_t>& bytes;
            size_t& done;
        };
        Stream streams[2] = {{videoPipe, sending, sent}, {audioPipe, samples, samplesSent}};
        pollfd polled[2];
        Stream* owner[2];
        nfds_t count = 0;
        for (Stream& stream : streams)
            if (stream.done < stream.bytes.size()) {
                polled[count] = {stream.fd, POLLOUT, 0};
                owner[count++] = &stream;
            }
        if (count == 0)
            return;
        // At the end a stream is closed once written: ffmpeg may wait for its end before
        // it takes the rest of the other.
        if (drain)
            for (Stream& stream : streams)
                if (stream.fd >= 0 && stream.done == stream.bytes.size() && (&stream.fd == &audioPipe || waiting.empty())) {
                    close(stream.fd);
                    stream.fd = -1;
                }
        const bool mustWait = drain || waiting.size() >= lead;
        const int ready = poll(polled, count, mustWait ? waitSliceMs : 0);
        if (ready == 0) {
            if (!mustWait)
                return;
            if (ended())
                fail(endOf(exitStatus));
            else if (std::chrono::steady_clock::now() - progressed > stallLimit)
                fail("it took no data for " + std::to_string(stallLimit.count()) + " s");
            continue;
        }
        if (ready < 0) {
            if (errno != EINTR)
                fail(std::string("cannot wait for its pipes: ") + std::strerror(errno));
            continue;
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (polled[i].revents == 0)
                continue;
            Stream& stream = *owner[i];
            const ssize_t written = ::write(stream.fd, stream.bytes.data() + stream.done, stream.bytes.size() - stream.done);
            if (written < 0) {
                if (errno != EAGAIN && errno != EINTR)
                    fail(std::string("it stopped reading its input (") + std::strerror(errno) + ")");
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

void VideoEncoder::closePipes()
{
    for (int* fd : {&videoPipe, &audioPipe})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
}

bool VideoEncoder::ended()
{
    if (!exited && waitpid(process, &exitStatus, WNOHANG) == process)
        exited = true;
    return exited;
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
    while (!ended()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            if (!stoppedHere)
                fail("it did not end for " + std::to_string(stallLimit.count()) + " s after its input");
            // Asked first, so that it can let go of what it holds; then made to.
            kill(process, stoppedHere ? SIGKILL : SIGTERM);
            stoppedHere = true;
            deadline = std::chrono::steady_clock::now() + stopLimit;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(waitSliceMs / 4));
    }
}

bool VideoEncoder::finish(std::string& error)
{
    if (process <= 0)
        return true;
    pump(true);
    closePipes();
    // With its input ended a working ffmpeg finishes the file; one that failed is given a
    // moment to end on its own before it is stopped.
    awaitEnd(failed ? std::chrono::steady_clock::duration(stopLimit) : std::chrono::steady_clock::duration(stallLimit));
    process = -1;
    const bool exitedWell = WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0;
    if (!failed && exitedWell)
        return true;
    // An end of its own says most; one made here was for the reason already kept.
    if (!exitedWell && !stoppedHere)
        reason = endOf(exitStatus);
    removeUnfinished(path);
    error = "ffmpeg could not make " + path + ": " + reason;
    return false;
}
