#include "platform/bass.h"

#include "platform/backend.h"
#include "platform/file_names.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

struct Mixer {
    platform::AudioOutput* output = nullptr;
    std::map<HMUSIC, std::unique_ptr<openmpt::module>> modules;
    HMUSIC nextHandle = 1;
    openmpt::module* playing = nullptr;
    bool paused = false;
    float volume = 1.0f;
    uint64_t position = 0;  // stereo frames mixed since the module started
    std::vector<int16_t> dropped;

    // Runs on the output's thread, under the output's lock.
    void render(int16_t* samples, size_t frames)
    {
        size_t done = 0;
        if (playing && !paused)
            done = playing->read_interleaved_stereo(platform::audioSampleRate, frames, samples);
        position += done;
        std::fill(samples + done * 2, samples + frames * 2, int16_t {0});
        // Below full level every sample is scaled, rounded to the nearest; at full level the
        // samples stay as libopenmpt made them.
        if (volume < 1.0f) {
            for (size_t i = 0; i < done * 2; ++i)
                samples[i] = static_cast<int16_t>(std::lrint(static_cast<float>(samples[i]) * volume));
        }
    }
};

Mixer mixer;

// However the process ends (ExitProcess, a library's own exit on a fatal error, the display's
// connection lost), the output stops before what it uses ends. Registered when the first
// output opens, which is after the mixer and the backend it opens on were built, this runs
// before either's destructor (exit runs handlers and destructors in the reverse order of
// their registration and construction).
void stopOutputAtExit() { BASS_Free(); }

struct OutputLock {
    explicit OutputLock(platform::AudioOutput* output) : output(output)
    {
        if (output)
            output->lock();
    }
    ~OutputLock()
    {
        if (output)
            output->unlock();
    }
    platform::AudioOutput* output;
};

// The whole file, read in one call; throws when it cannot be read or held.
std::vector<char> readAll(FILE* file)
{
    struct stat status {};
    if (fstat(fileno(file), &status) != 0)
        throw std::runtime_error("no file status");
    std::vector<char> bytes(static_cast<size_t>(status.st_size));
    if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size())
        throw std::runtime_error("short read");
    return bytes;
}

}  // namespace

BOOL BASS_Init(int device, DWORD, DWORD, HWND)
{
    if (mixer.output)
        return FALSE;
    [[maybe_unused]] static const int stopsAtExit = std::atexit(stopOutputAtExit);
    mixer.output = platform::backend().openAudio(
        device, [](int16_t* samples, size_t frames) { mixer.render(samples, frames); });
    return mixer.output ? TRUE : FALSE;
}

BOOL BASS_Start() { return mixer.output ? TRUE : FALSE; }

// The show plays on without a soundtrack it cannot load; one line says which file and why.
void reportUnplayable(const char* path, const std::string& reason)
{
    std::error_code problem;
    const std::filesystem::path where = std::filesystem::absolute(platform::pathOf(path), problem);
    std::fprintf(stderr, "%s: cannot be played (%s); the show goes on without sound\n",
                 problem ? path : platform::nameOf(where).c_str(), reason.c_str());
}

HMUSIC BASS_MusicLoad(BOOL fromMemory, const void* file, DWORD, DWORD, DWORD)
{
    if (!mixer.output || fromMemory || !file)
        return 0;
    const char* path = static_cast<const char*>(file);
    errno = 0;
    FILE* stream = openRegularFile(path);
    if (!stream) {
        const int openError = errno;
        std::error_code problem;
        const std::filesystem::file_status status = std::filesystem::status(platform::pathOf(path), problem);
        reportUnplayable(path, std::filesystem::is_directory(status) ? "a folder"
                               : std::filesystem::exists(status)     ? "not a regular file"
                                                                     : std::strerror(openError));
        return 0;
    }
    std::unique_ptr<openmpt::module> module;
    try {
        const std::vector<char> bytes = readAll(stream);
        if (bytes.empty())
            throw std::runtime_error("an empty file");
        std::ostringstream quiet;
        // The song's length is never asked for, so its sub-songs are not walked at load.
        // The 16-bit output is not dithered: libopenmpt's dither draws from a randomly
        // seeded generator, so no two runs would give the same samples.
        const std::map<std::string, std::string> controls {
            {"load.skip_subsongs_init", "1"}, {"dither", "0"}};
        module = std::make_unique<openmpt::module>(bytes, quiet, controls);
    } catch (const openmpt::exception& e) {
        reportUnplayable(path, std::string("not a module libopenmpt can play: ") + e.what());
        module = nullptr;
    } catch (const std::exception& e) {
        reportUnplayable(path, e.what());
        module = nullptr;
    }
    std::fclose(stream);
    if (!module)
        return 0;
    module->set_repeat_count(-1);
    OutputLock lock(mixer.output);
    const HMUSIC handle = mixer.nextHandle++;
    mixer.modules[handle] = std::move(module);
    return handle;
}

BOOL BASS_MusicPlay(HMUSIC handle)
{
    auto found = mixer.modules.find(handle);
    if (found == mixer.modules.end())
        return FALSE;
    OutputLock lock(mixer.output);
    // By order and row: a seek by time would walk the whole song for its sub-songs first.
    found->second->set_position_order_row(0, 0);
    mixer.playing = found->second.get();
    mixer.paused = false;
    mixer.position = 0;
    return TRUE;
}

namespace {

// The module behind a handle while it is the one playing; null otherwise.
openmpt::module* playingModule(HMUSIC handle)
{
    auto found = mixer.modules.find(handle);
    return found != mixer.modules.end() && found->second.get() == mixer.playing ? mixer.playing : nullptr;
}

}  // namespace

BOOL BASS_ChannelPause(HMUSIC handle)
{
    if (!playingModule(handle))
        return FALSE;
    OutputLock lock(mixer.output);
    mixer.paused = true;
    return TRUE;
}

BOOL BASS_ChannelPlay(HMUSIC handle, BOOL restart)
{
    if (restart || !playingModule(handle))
        return BASS_MusicPlay(handle);
    OutputLock lock(mixer.output);
    mixer.paused = false;
    return TRUE;
}

BOOL BASS_ChannelSetPosition(HMUSIC handle, QWORD position, DWORD mode)
{
    openmpt::module* module = playingModule(handle);
    if (!module || mode != BASS_POS_BYTE)
        return FALSE;
    OutputLock lock(mixer.output);
    // Mixed and dropped up to the position, from the start when it lies behind: exact to the
    // sample, where libopenmpt's own seek lands on a row whose time it reckons in fractional
    // samples per tick while playing mixes whole ones. A step of up to a second is one read,
    // as the headless backend reads a frame's samples.
    const QWORD wanted = position / 4;
    if (wanted < mixer.position) {
        module->set_position_order_row(0, 0);
        mixer.position = 0;
    }
    while (wanted > mixer.position) {
        const size_t step = static_cast<size_t>(std::min<QWORD>(wanted - mixer.position, platform::audioSampleRate));
        mixer.dropped.resize(step * 2);
        const size_t done = module->read_interleaved_stereo(platform::audioSampleRate, step, mixer.dropped.data());
        if (done == 0)
            break;
        mixer.position += done;
    }
    return TRUE;
}

BOOL BASS_ChannelSetAttribute(HMUSIC, DWORD attribute, float value)
{
    if (attribute != BASS_ATTRIB_VOL)
        return FALSE;
    OutputLock lock(mixer.output);
    mixer.volume = std::clamp(value, 0.0f, 1.0f);
    return TRUE;
}

BOOL BASS_Free()
{
    if (!mixer.output)
        return FALSE;
    platform::backend().closeAudio();
    mixer.output = nullptr;
    mixer.playing = nullptr;
    mixer.paused = false;
    mixer.volume = 1.0f;
    mixer.position = 0;
    mixer.modules.clear();
    return TRUE;
}
