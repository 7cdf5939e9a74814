/*
 * Converts between frame numbers and show times, rounding a frame's reading down and a time's
 * frame up: at 60 frames per second frame 1 reads 16 ms, and 16 ms gives frame 1.
 */
#include "show/show_clock.h"

#include "display/display.h"

#include <algorithm>

uint32_t frameMilliseconds(uint64_t frame, int framesPerSecond)
{
    return static_cast<uint32_t>(frame * 1000 / static_cast<uint64_t>(framesPerSecond));
}

uint64_t firstFrameAt(uint64_t ms, int framesPerSecond)
{
    return (ms * static_cast<uint64_t>(framesPerSecond) + 999) / 1000;
}

uint64_t firstFrameAtSeconds(float seconds, int framesPerSecond)
{
    // Truncated milliseconds give only an estimate, so the loops below step it back, then forward,
    // by the float comparison itself.
    uint64_t frame = firstFrameAt(static_cast<uint64_t>(std::max(0.0f, seconds) * 1000.0f), framesPerSecond);
    while (frame > 0 && showSeconds(frameMilliseconds(frame - 1, framesPerSecond)) >= seconds)
        --frame;
    while (showSeconds(frameMilliseconds(frame, framesPerSecond)) < seconds)
        ++frame;
    return frame;
}

uint64_t lastFrameAtSeconds(float seconds, int framesPerSecond)
{
    const uint64_t frame = firstFrameAtSeconds(seconds, framesPerSecond);
    return frame > 0 && showSeconds(frameMilliseconds(frame, framesPerSecond)) > seconds ? frame - 1 : frame;
}
