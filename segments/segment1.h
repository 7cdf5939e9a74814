// The opening: the test card held for eight seconds, then faded to black in two.
#pragma once

#include "assets/image16.h"
#include "display/display.h"

#include <cstdint>
#include <cstdlib>

struct Segment1 {
    Segment1() = default;
    Segment1(const Segment1&) = delete;
    Segment1& operator=(const Segment1&) = delete;
    ~Segment1() { std::free(picture); }

    void load();
    void start();
    void render();
    // One frame's changes of state at the show time, without drawing, for a straight run's
    // frame followed by one at `next`; returns the generator draws the frame makes.
    uint32_t skip(float next);

    Display* display = nullptr;
    Image16* picture = nullptr;  // 320x240
    uint8_t redPlane[320 * 240] = {};
    uint8_t greenPlane[320 * 240] = {};
    uint8_t bluePlane[320 * 240] = {};
    uint8_t fadeLevel = 0;
    float startTime = 0.0f;
};
