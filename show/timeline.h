// The show's four time windows: each frame goes to the segment whose window holds the show
// time, and Segments 2 to 4 are started on the first frame rendered in theirs.
#pragma once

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
        switch (segmentAt(t)) {
        case 1:
            segment1->render();
            break;
        case 2:
            renderStarted(segment2, started2);
            break;
        case 3:
            renderStarted(segment3, started3);
            break;
        default:
            renderStarted(segment4, started4);
            break;
        }
    }

private:
    template <typename Segment>
    static void renderStarted(Segment* segment, bool& started)
    {
        if (!started) {
            segment->start();
            started = true;
        }
        segment->render();
    }
};
