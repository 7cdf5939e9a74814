// The 3D logo scene over white, looping without end: credits pictures fading in and out of
// white in an 18-second cycle, eight flashes per cycle, a wireframe echo of the first mesh
// and the dirt multiplied over each frame.
#pragma once

#include "anim/math.h"
#include "display/display.h"

struct Scene;
struct Texture;

struct Segment4 {
    Segment4() = default;
    Segment4(const Segment4&) = delete;
    Segment4& operator=(const Segment4&) = delete;
    ~Segment4();

    // A scene that cannot be loaded shows "beurk", releases the display and ends the show
    // before its first frame, with status 1.
    void load();
    void start();
    void render();
    // One frame's changes of state at the show time, without drawing, for a straight run's
    // frame followed by one at `next`; returns the generator draws the frame makes.
    uint32_t skip(float next);

    // The fade level of a time in the cycle, at most 255.
    static uint32_t fadeLevel(float t);

    Display* display = nullptr;
    Matrix4 projection {};
    Scene* scene = nullptr;
    Texture* dirt = nullptr;
    Texture* credit1 = nullptr;
    Texture* credit2 = nullptr;
    Texture* flash = nullptr;
    float frame = 0.0f;           // animation frame to evaluate on the next frame
    float animationStart = 0.0f;  // show time of animation frame 0
    float ghostStart = 0.0f;      // base of the wireframe-copy windows
    float cycleStart = 0.0f;      // show time the current 18-second cycle began

    // The stages of a normal frame, public so that each can be measured on its own.
    void drawCredits(float t);
    void fadeCredits(float t);
    void drawWireframeCopy();
    void drawDirt();

    // The cycle's and the animation's clocks after a frame at `now`.
    void advance(float now);
};
