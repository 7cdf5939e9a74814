// The show's four time windows: each frame goes to the segment whose window holds the show
// time, and Segments 2 to 4 are started on the first frame rendered in theirs.
#pragma once

#include <cstdint>

// 1 below 10 s, 2 below 19 s, 3 below 42 s, else 4; each boundary belongs to the later window.
int segmentAt(float t);

template <typename S1, typename S2, typename S3, typename S4>
struct Timeline {
    S1* segment1;
    S2* segment2;
    S3* segment3;
    S4* segment4;
    bool started2 = false;
    bool started3 = false;
    bool started4 = false;

    void renderFrame(float t)
    {
        frame(t, [](auto* segment) { segment->render(); });
    }

    // The frame at t as far as the segments' state goes, none of it drawn, before a frame at
    // `next`; returns the generator draws it makes.
    uint32_t skipFrame(float t, float next)
    {
        uint32_t draws = 0;
        frame(t, [&](auto* segment) { draws = segment->skip(next); });
        return draws;
    }

    // Back to the show's beginning: the later segments start again when their windows come.
    void rewind() { started2 = started3 = started4 = false; }

private:
    template <typename Action>
    void frame(float t, Action action)
    {
        switch (segmentAt(t)) {
        case 1:
            action(segment1);
            break;
        case 2:
            started(segment2, started2, action);
            break;
        case 3:
            started(segment3, started3, action);
            break;
        default:
            started(segment4, started4, action);
            break;
        }
    }

    template <typename Segment, typename Action>
    static void started(Segment* segment, bool& started, Action action)
    {
        if (!started) {
            segment->start();
            started = true;
        }
        action(segment);
    }
};
