// Show seconds 10 to 19: a picture faded in and out under a dirt texture whose edges jitter
// on every frame.
#pragma once

#include "assets/image16.h"
#include "assets/texture.h"
#include "display/display.h"

#include <cstdint>

struct Segment2 {
    Segment2() = default;
    Segment2(const Segment2&) = delete;
    Segment2& operator=(const Segment2&) = delete;
    ~Segment2();

    void load();
    void start();
    void render();
    // One frame's changes of state at the show time, without drawing, for a straight run's
    // frame followed by one at `next`; returns the generator draws the frame makes.
    uint32_t skip(float next);

    Display* display = nullptr;
    Image16* picture = nullptr;  // 320x240
    Texture* dirt = nullptr;
    uint8_t redPlane[320 * 240] = {};
    uint8_t greenPlane[320 * 240] = {};
    uint8_t bluePlane[320 * 240] = {};
    uint8_t fadeLevel = 0;
    float startTime = 0.0f;
};
