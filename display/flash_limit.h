// Gentler flashes: every finished frame's mean relative luminance (WCAG's, of linear light)
// is kept within a band around a level that follows the show slowly, and within a step of
// the frame before. A frame outside them is mixed with the frame shown before, in linear
// light, as far as the nearer bound; frames within them are left as they are. The level also
// follows at the speed the show's brightness had a while before, so that a long fade passes
// while a flash, over before that speed is seen, does not.
#pragma once

#include <cstdint>
#include <vector>

class FlashLimiter {
public:
    // The largest change of mean relative luminance (0 to 1) from one frame to the next, the
    // band around the followed level, and how fast that level follows (per show second).
    static constexpr float step = 0.08f;
    static constexpr float band = 0.04f;
    static constexpr float follow = 0.6f;
    // The show's speed of brightness is taken between these times before the frame.
    static constexpr float trendFrom = 0.35f, trendTo = 0.1f;

    // The frame made at show time `seconds`, width x height at `pitchPixels`, changed in
    // place; a frame of another size than the one before starts afresh.
    void limit(uint16_t* pixels, int pitchPixels, int width, int height, bool is565, float seconds);
    // Forgets the frames before, as after the show time was set.
    void reset()
    {
        shown.clear();
        history.clear();
    }

private:
    std::vector<uint16_t> shown;  // the last frame as limited, tight rows
    int shownWidth = 0, shownHeight = 0;
    float shownLevel = 0.0f;
    float followed = 0.0f;
    float lastSeconds = 0.0f;
    struct Reading {
        float seconds, level;
    };
    std::vector<Reading> history;  // the frames' own levels over the last trendFrom seconds

    float trend(float seconds) const;
};

// The mean relative luminance of a width x height frame, 0 to 1.
float meanRelativeLuminance(const uint16_t* pixels, int pitchPixels, int width, int height, bool is565);
