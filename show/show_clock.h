// The show's time as a door commands it: where it starts, paused and resumed, set to any
// time and stepped a frame at a time. Setting a time T leaves the show where a straight run
// at `framesPerSecond` is just before its first frame at T or later: every segment's state,
// the generator and the module's song position as that run has them.
#pragma once

#include "platform/win32.h"

#include <cstdint>

// What a door asks of the show before it calls showMain; the defaults play it as it always
// played. The keys change `volume` and `muted` as the show runs.
struct ShowSettings {
    int framesPerSecond = 60;  // the straight run whose frames every set time lands on
    uint64_t startFrame = 0;   // that run's frames passed over before the first one shown
    int volume = 100;          // 0 to 100
    bool muted = false;
    bool reduceFlashing = false;  // every frame through a FlashLimiter
    int renderScale = 1;          // surfaces and device at this many times 320x240, 1 to 8
};
extern ShowSettings gShowSettings;

// The latest show time a door starts at or runs to: a day, whose clock readings and frame
// numbers every calculation here holds.
constexpr float maxShowSeconds = 86400.0f;

// The clock reading of a straight run's frame, and the first frame at `ms` or later.
uint32_t frameMilliseconds(uint64_t frame, int framesPerSecond);
uint64_t firstFrameAt(uint64_t ms, int framesPerSecond);
// The first frame shown at `seconds` or later, as the loop compares show times; `seconds`
// from 0 to maxShowSeconds.
uint64_t firstFrameAtSeconds(float seconds, int framesPerSecond);
// The frame on the screen at `seconds`: the last one made at that time or before.
uint64_t lastFrameAtSeconds(float seconds, int framesPerSecond);

// Each works on the running show, between two frames; without one they do nothing.
void setShowPaused(bool paused);
bool showPaused();
// To the first frame at `ms` or later (at most maxShowSeconds), before the next frame is
// made; of the times set in the meantime the last counts. A paused show shows that frame.
void setShowTime(uint32_t ms);
// While paused: the next frame of the straight run's, shown.
void stepShow();
// The show time (ms) of the frame on the screen.
uint32_t shownTime();
// The module's level from gShowSettings.
void applyShowVolume();

// Turns the flash limit on or off on the running show.
void setReducedFlashing(bool reduce);
// Draws the running show's frames at `scale` times 320x240 (1 to 8) from the next on; a
// paused show shows its frame again at that size.
void setRenderScale(int scale);

// What a door without keys posts to the show's window, each taken between two frames:
// the show time (wParam ms), the volume (wParam 0 to 100, lParam muted), the flash limit
// (wParam on) and the render scale.
constexpr UINT WM_SHOW_SET_TIME = 0x8001;
constexpr UINT WM_SHOW_SET_VOLUME = 0x8002;
constexpr UINT WM_SHOW_SET_FLASHING = 0x8003;
// The render scale (wParam 1 to 8).
constexpr UINT WM_SHOW_SET_RENDER_SCALE = 0x8004;

// The show times the segments start at, ms.
constexpr uint32_t segmentStarts[] = {0, 10000, 19000, 42000};
