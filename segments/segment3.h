// Show seconds 19 to 42: pictures sliding over white, a 76-frame sprite animation, a logo,
// and from 15 s of local time a dirt overlay whose alpha rises.
#pragma once

#include "assets/image16.h"
#include "assets/texture.h"
#include "display/display.h"
#include "segments/frame_pixels.h"

#include <cstdint>

constexpr int SEGMENT3_FRAME_COUNT = 76;

struct Segment3 {
    Segment3() = default;
    Segment3(const Segment3&) = delete;
    Segment3& operator=(const Segment3&) = delete;
    ~Segment3();

    void load();
    void start();
    void render();
    // One frame's changes of state at the show time, without drawing, for a straight run's
    // frame followed by one at `next`; returns the generator draws the frame makes.
    uint32_t skip(float next);

    // Sprite blits into `target` at the sprite position (x, y); nothing without a lock.
    void drawWall(int32_t x, int32_t y);
    void drawFrame(int32_t x, int32_t y);
    void drawPanel(int32_t x, int32_t y);
    void drawLogo(int32_t x, int32_t y);
    void drawOverlay(float t);  // from 15 s on

    // The sprites' positions and the logo's latch at local time t, before the frame draws.
    void place(float t);
    // The frame's end: the animation frame of the next one, the start time after the first.
    void finishFrame(float t, float next);

    Display* display = nullptr;
    Image16* wall = nullptr;                          // 320 wide, rows 35 to 184 drawn
    Image16* frames[SEGMENT3_FRAME_COUNT] = {};       // 200 wide, rows 18 to 174 drawn
    Image16* panel = nullptr;                         // 200 wide, rows 74 to 197 drawn
    Image16* logo = nullptr;                          // 44 wide, rows 0 to 21 drawn
    Texture* overlay = nullptr;
    uint16_t colourKey = 0;  // packed white: sprite pixels equal to it are not drawn
    bool logoShown = false;
    int32_t framesX = 0, framesY = 0;
    int32_t wallX = 0, wallY = 0;
    int32_t panelX = 0, panelY = 0;
    int32_t frameIndex = 0;
    float startTime = 0.0f;
    int32_t renderCount = 0;
    FramePixels target;  // the back buffer while locked
};
