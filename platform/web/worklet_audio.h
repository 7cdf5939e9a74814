#pragma once

#include "platform/backend.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

// The page's sound: a thread of its own mixes into a ring in the shared memory, which the
// page's AudioWorkletNode plays from, so that neither the mixing nor its playing takes the
// page's main thread. The thread mixes in the blocks SDL's output asked for, so libopenmpt
// sees the same calls in the same order.
class WorkletAudio final : public AudioOutput {
public:
    // Starts the thread and the node on the page's audio context; false when it cannot.
    bool open(AudioRender render);
    void close();
    void lock() override;
    void unlock() override;

private:
    static constexpr size_t blockFrames = 1024;
    static constexpr size_t ringFrames = 2 * blockFrames;
    void mix();

    AudioRender render;
    std::mutex renderLock;
    std::thread mixer;
    std::atomic<bool> stopping {false};
    // Frames written and played since the start; the node advances `played`, the thread
    // `written`, each wakes the other by the futex on `played`.
    alignas(8) std::atomic<uint32_t> written {0};
    alignas(8) std::atomic<uint32_t> played {0};
    alignas(16) int16_t ring[ringFrames * 2] {};
};

}  // namespace platform
