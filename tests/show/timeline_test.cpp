/*
 * Checks how show times map to segments and which start and render calls a Timeline makes as time
 * advances. Fake segments append their calls to one shared Recorder, so a single list shows the
 * order across all four.
 */
#include "show/timeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Recorder {
    std::vector<std::string> calls;
};

// N makes each fake a distinct type and labels its calls, such as "start2".
template <int N>
struct FakeSegment {
    Recorder* recorder;
    void start() { recorder->calls.push_back("start" + std::to_string(N)); }
    void render() { recorder->calls.push_back("render" + std::to_string(N)); }
};

}  // namespace

TEST(SegmentAt, EachBoundaryBelongsToTheLaterWindow)
{
    // nextafter gives the largest float below each boundary, so the switch is pinned to the exact
    // value.
    const std::pair<float, int> cases[] = {
        {0.0f, 1},  {std::nextafter(10.0f, 0.0f), 1}, {10.0f, 2}, {std::nextafter(19.0f, 0.0f), 2},
        {19.0f, 3}, {std::nextafter(42.0f, 0.0f), 3}, {42.0f, 4}, {1.0e6f, 4},
    };
    for (auto [t, segment] : cases)
        EXPECT_EQ(segmentAt(t), segment) << t;
}

// The calls four recording segments receive from a timeline fed the given show times.
static std::vector<std::string> callsFor(std::initializer_list<float> times)
{
    Recorder recorder;
    FakeSegment<1> s1 {&recorder};
    FakeSegment<2> s2 {&recorder};
    FakeSegment<3> s3 {&recorder};
    FakeSegment<4> s4 {&recorder};
    Timeline<FakeSegment<1>, FakeSegment<2>, FakeSegment<3>, FakeSegment<4>> timeline {&s1, &s2, &s3, &s4};
    for (float t : times)
        timeline.renderFrame(t);
    return recorder.calls;
}

TEST(Timeline, StartsEachLaterSegmentOnceOnItsFirstFrame)
{
    const std::vector<std::string> expected = {"render1", "start2", "render2", "render2", "start3",
                                               "render3", "render3", "start4", "render4", "render4"};
    // 9.9 gives only render1, as the first segment gets no start call; 10.0 gives start2 then
    // render2, and 15.0 just render2.
    EXPECT_EQ(callsFor({9.9f, 10.0f, 15.0f, 19.0f, 30.0f, 42.0f, 100.0f}), expected);
}

TEST(Timeline, ASegmentWhoseWindowPassedIsNeverStarted)
{
    // The first frame after a long absence (or a long load) lands in Segment 3's window.
    const std::vector<std::string> expected = {"render1", "start3", "render3", "render3"};
    // Going from 5.0 to 25.0 skips the window from 10 to 19, so neither start2 nor render2
    // appears.
    EXPECT_EQ(callsFor({5.0f, 25.0f, 26.0f}), expected);
}
