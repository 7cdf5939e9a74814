#include "platform/bass.h"

#include "platform/backend.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <libopenmpt/libopenmpt.hpp>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

struct Mixer {
    platform::AudioOutput* output = nullptr;
    std::map<HMUSIC, std::unique_ptr<openmpt::module>> modules;
    HMUSIC nextHandle = 1;
    openmpt::module* playing = nullptr;

    // Runs on the output's thread, under the output's lock.
    void render(int16_t* samples, size_t frames)
    {
        size_t done = 0;
        if (playing)
            done = playing->read_interleaved_stereo(platform::audioSampleRate, frames, samples);
        std::fill(samples + done * 2, samples + frames * 2, int16_t {0});
    }
};

Mixer mixer;

// However the process ends (ExitProcess, a library's own exit on a fatal error, the display's
// connection lost), the output's thread stops before the mixer it renders from is destroyed:
// registered after the mixer was built, this runs before the mixer's destructor.
void stopOutputAtExit() { BASS_Free(); }
[[maybe_unused]] const int stopsAtExit = std::atexit(stopOutputAtExit);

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

// The whole file; throws when it cannot be read or held.
std::vector<char> readAll(FILE* file)
{
    std::vector<char> bytes;
    char block[65536];
    size_t read = 0;
    while ((read = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + read);
    if (std::ferror(file))
        throw std::runtime_error("read error");
    return bytes;
}

}  // namespace

BOOL BASS_Init(int device, DWORD, DWORD, HWND)
{
    if (mixer.output)
        return FALSE;
    mixer.output = platform::backend().openAudio(
        device, [](int16_t* samples, size_t frames) { mixer.render(samples, frames); });
    return mixer.output ? TRUE : FALSE;
}

BOOL BASS_Start() { return mixer.output ? TRUE : FALSE; }

HMUSIC BASS_MusicLoad(BOOL fromMemory, const void* file, DWORD, DWORD, DWORD)
{
    if (!mixer.output || fromMemory || !file)
        return 0;
    FILE* stream = openRegularFile(static_cast<const char*>(file));
    if (!stream)
        return 0;
    std::unique_ptr<openmpt::module> module;
    try {
        const std::vector<char> bytes = readAll(stream);
        std::ostringstream quiet;
        module = std::make_unique<openmpt::module>(bytes, quiet);
    } catch (const std::exception&) {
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
    found->second->set_position_seconds(0.0);
    mixer.playing = found->second.get();
    return TRUE;
}

BOOL BASS_Free()
{
    if (!mixer.output)
        return FALSE;
    platform::backend().closeAudio();
    mixer.output = nullptr;
    mixer.playing = nullptr;
    mixer.modules.clear();
    return TRUE;
}
