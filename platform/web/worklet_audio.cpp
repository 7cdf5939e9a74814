#include "platform/web/worklet_audio.h"
#include <emscripten.h>
#include <emscripten/threading.h>

namespace platform {

namespace {

// Made once the worklet's module has loaded; played from the ring at `ring` (interleaved
// 16-bit frames), `written` and `played` being frame counts in the same memory.
EM_JS(int, startWorkletNode, (int16_t* ring, int ringFrames, uint32_t* written, uint32_t* played), {
    const context = Module["audioContext"];
    if (!context || typeof AudioWorkletNode === "undefined")
        return 0;
    Module["audioNode"] = context.audioWorklet.addModule("veskviewer-audio.js").then(() => {
        const node = new AudioWorkletNode(context, "vesk-ring", {
            numberOfInputs: 0, outputChannelCount: [2],
            processorOptions: {memory: wasmMemory.buffer, ring, ringFrames, written, played}});
        node.connect(context.destination);
        node.port.onmessage = (event) => { Module["audioReceived"] = event.data; };
        return node;
    }).catch(() => null);  // the show ended, and closed the context, before the worklet loaded
    return 1;
});

EM_JS(void, stopWorkletNode, (), {
    const context = Module["audioContext"];
    if (context && context.state !== "closed")
        context.close().catch(() => {});
});

}  // namespace

bool WorkletAudio::open(AudioRender render)
{
    this->render = std::move(render);
    if (!startWorkletNode(ring, static_cast<int>(ringFrames), reinterpret_cast<uint32_t*>(&written),
                          reinterpret_cast<uint32_t*>(&played)))
        return false;
    stopping = false;
    mixer = std::thread([this] { mix(); });
    return true;
}

void WorkletAudio::close()
{
    stopping = true;
    emscripten_futex_wake(&played, 1);
    if (mixer.joinable())
        mixer.join();
    stopWorkletNode();
}

void WorkletAudio::lock() { renderLock.lock(); }
void WorkletAudio::unlock() { renderLock.unlock(); }

void WorkletAudio::mix()
{
    while (!stopping) {
        const uint32_t seen = played.load();
        if (written.load() - seen + blockFrames > ringFrames) {
            // Woken when the node has played on, or by close; the timeout only guards a
            // wake that came between the look and the wait.
            emscripten_futex_wait(&played, seen, 50.0);
            continue;
        }
        const size_t at = written.load() % ringFrames;
        {
            std::lock_guard<std::mutex> hold(renderLock);
            render(ring + at * 2, blockFrames);
        }
        written.fetch_add(blockFrames);
    }
}

}  // namespace platform
