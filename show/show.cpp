#include "show/show.h"

#include "show/show_clock.h"
#include "show/timeline.h"

#include "platform/backend.h"
#include "segments/segment1.h"
#include "segments/segment2.h"
#include "segments/segment3.h"
#include "segments/segment4.h"
#include "segments/show_random.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

Display* gDisplay = nullptr;
uint32_t gActive = 0;
uint32_t gRunning = 0;
ShowSettings gShowSettings;

namespace {

using ShowTimeline = Timeline<Segment1, Segment2, Segment3, Segment4>;

// The running show as the clock's commands reach it.
struct RunningShow {
    ShowTimeline* timeline = nullptr;
    uint32_t randomAtStart = 1;  // the generator's state at the show's first frame
    uint32_t shownMs = 0;        // the clock's reading the frame on the screen was made at
    bool paused = false;
    bool frameWanted = false;    // paused, yet one frame to show
    // A time asked for and not reached yet, as the first frame at it: reached between two
    // looks at the queue, so that of a burst of times asked for only the last is worked out.
    bool seekPending = false;
    uint64_t seekFrame = 0;
};

RunningShow running;
FlashLimiter flashLimiter;

bool showRunning() { return running.timeline && gDisplay && gDisplay->device && gRunning == 1; }

// The module where a straight run has it after `frame` frames. libopenmpt's samples depend a
// little on how its output is cut into reads, so the run's reads of a frame each are made.
void mixUpTo(uint64_t frame)
{
    const uint64_t samples = frame * platform::audioSampleRate / static_cast<uint64_t>(gShowSettings.framesPerSecond);
    BASS_ChannelSetPosition(gDisplay->music, samples * 4, BASS_POS_BYTE);
}

// The keys that ask for another show time.
bool isSeekKey(WPARAM key)
{
    return key == VK_LEFT || key == VK_RIGHT || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME;
}

// A catch-up looks at the input every few frames: often enough to answer a key at once,
// seldom enough to cost nothing. One that lasts longer than a moment says so on the screen.
constexpr uint64_t framesBetweenLooks = 256;
constexpr DWORD quietCatchUpMs = 500;
constexpr DWORD statusEveryMs = 100;

// Whether the catch-up to `frame`, `done` frames of it made since the tick `started`, must
// give way: to Escape, the window's close or another time asked for, which the loop then
// takes. The progress line goes up once the catch-up has taken a while.
bool catchUpGivesWay(uint64_t done, uint64_t frame, DWORD started, DWORD& statusShown)
{
    platform::Backend& backend = platform::backend();
    backend.pumpEvents(false);
    const DWORD now = backend.tickCount();
    if (now - started >= quietCatchUpMs && now - statusShown >= statusEveryMs) {
        statusShown = now;
        const uint32_t seconds = frameMilliseconds(frame, gShowSettings.framesPerSecond) / 1000;
        char line[96];
        std::snprintf(line, sizeof line, "Going to %u:%02u:%02u in the show: %u%%. Escape ends the show.", seconds / 3600,
                      seconds / 60 % 60, seconds % 60, static_cast<unsigned>(done * 100 / frame));
        backend.showStatus(line);
    }
    return platform::messageWaiting([](const MSG& message) {
        return message.message == WM_CLOSE || message.message == WM_DESTROY || message.message == WM_SHOW_SET_TIME ||
               (message.message == WM_CHAR && message.wParam == 27) ||
               (message.message == WM_KEYDOWN && isSeekKey(message.wParam));
    });
}

// The state a straight run has just before `frame`: each frame before it passed through the
// segments' state without drawing, the generator moved on by their draws at once, then the
// last one made, unseen, for the device's state it leaves to the next; the module mixed up
// to the same sample. False when it gave way to a message before it got there.
bool skipTo(uint64_t frame)
{
    const int fps = gShowSettings.framesPerSecond;
    ShowTimeline& timeline = *running.timeline;
    timeline.rewind();
    // Held while it is mixed up to the time, so that the output takes nothing from it meanwhile.
    BASS_ChannelPause(gDisplay->music);
    mixUpTo(0);
    if (gDisplay->flashLimiter)
        gDisplay->flashLimiter->reset();
    uint64_t draws = 0;
    float next = showSeconds(frameMilliseconds(0, fps));
    const DWORD started = platform::backend().tickCount();
    DWORD statusShown = started;
    for (uint64_t k = 0; k + 1 < frame; ++k) {
        if (k % framesBetweenLooks == framesBetweenLooks - 1 && catchUpGivesWay(k, frame, started, statusShown))
            return false;
        gDisplay->seconds = next;
        next = showSeconds(frameMilliseconds(k + 1, fps));
        draws += timeline.skipFrame(gDisplay->seconds, next);
        mixUpTo(k + 1);
    }
    setShowRandomState(randomStateAfter(running.randomAtStart, draws));
    const uint32_t ms = frameMilliseconds(frame, fps);
    Stopwatch& clock = gDisplay->clock;
    const bool held = clock.held;
    clock.hold();
    clock.set(ms);
    if (frame > 0) {
        gDisplay->seconds = next;
        gDisplay->rehearsing = true;
        timeline.renderFrame(gDisplay->seconds);
        gDisplay->rehearsing = false;
        mixUpTo(frame);
    }
    if (!held)
        clock.release();
    if (!running.paused)
        BASS_ChannelPlay(gDisplay->music, FALSE);
    gDisplay->milliseconds = ms;
    gDisplay->seconds = showSeconds(ms);
    return true;
}

// The show time the keys move from: the one asked for last, else the frame's on the screen.
uint32_t seekBase()
{
    return running.seekPending ? frameMilliseconds(running.seekFrame, gShowSettings.framesPerSecond) : running.shownMs;
}

}  // namespace

void setShowPaused(bool paused)
{
    if (!showRunning() || paused == running.paused)
        return;
    running.paused = paused;
    running.frameWanted = false;
    if (paused) {
        // Held at the frame on the screen, so that stepping and setting start from it.
        gDisplay->clock.hold();
        gDisplay->clock.set(running.shownMs);
        gDisplay->milliseconds = running.shownMs;
        gDisplay->seconds = showSeconds(running.shownMs);
        BASS_ChannelPause(gDisplay->music);
    } else {
        gDisplay->clock.release();
        BASS_ChannelPlay(gDisplay->music, FALSE);
    }
}

bool showPaused() { return running.paused; }

void setShowTime(uint32_t ms)
{
    if (!showRunning())
        return;
    // As far as a start may lie: a burst of presses on cannot take the clock past its range.
    constexpr auto latest = static_cast<uint32_t>(maxShowSeconds * 1000.0f);
    running.seekPending = true;
    running.seekFrame = firstFrameAt(std::min(ms, latest), gShowSettings.framesPerSecond);
}

void stepShow()
{
    if (!showRunning() || !running.paused)
        return;
    const int fps = gShowSettings.framesPerSecond;
    // A frame on from a time asked for is a frame on from where that time is.
    if (running.seekPending) {
        ++running.seekFrame;
        return;
    }
    const uint32_t ms = frameMilliseconds(firstFrameAt(uint64_t {running.shownMs} + 1, fps), fps);
    gDisplay->clock.set(ms);
    gDisplay->milliseconds = ms;
    gDisplay->seconds = showSeconds(ms);
    running.frameWanted = true;
}

uint32_t shownTime() { return running.shownMs; }

void setReducedFlashing(bool reduce)
{
    gShowSettings.reduceFlashing = reduce;
    flashLimiter.reset();
    if (gDisplay)
        gDisplay->flashLimiter = reduce ? &flashLimiter : nullptr;
}

void setRenderScale(int scale)
{
    gShowSettings.renderScale = std::clamp(scale, 1, platform::maxRenderScale);
    if (!gDisplay || !gDisplay->directDraw)
        return;
    gDisplay->setRenderScale(gShowSettings.renderScale);
    // Said where the viewer says where F12 put the frame.
    const int n = gDisplay->renderScale;
    std::printf("render scale %dx (%dx%d)\n", n, 320 * n, 240 * n);
    std::fflush(stdout);
    if (showRunning() && running.paused)
        setShowTime(running.shownMs);
}

void applyShowVolume()
{
    if (!gDisplay)
        return;
    const int volume = gShowSettings.muted ? 0 : std::clamp(gShowSettings.volume, 0, 100);
    BASS_ChannelSetAttribute(gDisplay->music, BASS_ATTRIB_VOL, static_cast<float>(volume) * 0.01f);
}

int segmentAt(float t)
{
    if (t < 10.0f)
        return 1;
    if (t < 19.0f)
        return 2;
    if (t < 42.0f)
        return 3;
    return 4;
}

namespace {

// The start of the segment `step` segments away from the one the keys move from.
uint32_t segmentStartFrom(int step)
{
    const int shown = segmentAt(showSeconds(seekBase())) - 1;
    const int wanted = std::clamp(shown + step, 0, static_cast<int>(std::size(segmentStarts)) - 1);
    return segmentStarts[wanted];
}

void handleShowKey(WPARAM key)
{
    const uint32_t shown = seekBase();
    switch (key) {
    case VK_LEFT:
        setShowTime(shown > 5000 ? shown - 5000 : 0);
        break;
    case VK_RIGHT:
        setShowTime(shown + 5000);
        break;
    case VK_PRIOR:
        setShowTime(segmentStartFrom(-1));
        break;
    case VK_NEXT:
        // The last segment loops without end: nothing follows it.
        if (segmentAt(showSeconds(shown)) < static_cast<int>(std::size(segmentStarts)))
            setShowTime(segmentStartFrom(1));
        break;
    case VK_HOME:
        setShowTime(0);
        break;
    case VK_F1:
        platform::backend().toggleHelp();
        break;
    default:
        break;
    }
}

void handleShowCharacter(char character)
{
    switch (character) {
    case ' ':
        setShowPaused(!showPaused());
        break;
    case '.':
        stepShow();
        break;
    case 'm':
    case 'M':
        gShowSettings.muted = !gShowSettings.muted;
        applyShowVolume();
        break;
    case '+':
    case '=':
    case '-':
        gShowSettings.volume = std::clamp(gShowSettings.volume + (character == '-' ? -10 : 10), 0, 100);
        gShowSettings.muted = false;
        applyShowVolume();
        break;
    case 'h':
    case 'H':
        platform::backend().toggleHelp();
        break;
    case 'r':
    case 'R':
        setRenderScale(gShowSettings.renderScale < platform::backend().largestShownRenderScale()
                           ? gShowSettings.renderScale + 1
                           : 1);
        break;
    default:
        break;
    }
}

}  // namespace

LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        PostQuitMessage(0);
        break;
    case WM_ACTIVATEAPP:
        gActive = static_cast<uint32_t>(wParam);
        if (wParam != 0 && gRunning != 0)
            gDisplay->restore();
        break;
    case WM_KEYDOWN:
        handleShowKey(wParam);
        break;
    case WM_SHOW_SET_TIME:
        setShowTime(static_cast<uint32_t>(wParam));
        break;
    case WM_SHOW_SET_VOLUME:
        gShowSettings.volume = std::clamp(static_cast<int>(wParam), 0, 100);
        gShowSettings.muted = lParam != 0;
        applyShowVolume();
        break;
    case WM_SHOW_SET_FLASHING:
        setReducedFlashing(wParam != 0);
        break;
    case WM_SHOW_SET_RENDER_SCALE:
        setRenderScale(static_cast<int>(wParam));
        break;
    case WM_CHAR:
        if (wParam != 27) {
            handleShowCharacter(static_cast<char>(wParam));
        } else {
            gRunning = 0;
            if (gDisplay) {
                gDisplay->release();
                delete gDisplay;
                gDisplay = nullptr;
            }
            DestroyWindow(window);
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A segment object: created, pointed at the display, loaded.
template <typename Segment>
static Segment* createSegment(Display* display)
{
    auto* segment = new Segment;
    segment->display = display;
    segment->load();
    return segment;
}

int showMain(HINSTANCE instance, HINSTANCE, char*, int)
{
    gDisplay = nullptr;
    gActive = 0;
    gRunning = 0;

    WNDCLASSA windowClass {};
    windowClass.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorA(nullptr, IDC_CROSS);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    windowClass.lpszMenuName = MAKEINTRESOURCEA(110);
    windowClass.lpszClassName = "VeskViewer";
    if (!RegisterClassA(&windowClass))
        return 0;

    HWND window = nullptr;
    gDisplay = new Display(&window, instance, 320, 240, 16);
    gDisplay->prepareShow();
    gDisplay->setRenderScale(gShowSettings.renderScale);
    applyShowVolume();
    setReducedFlashing(gShowSettings.reduceFlashing);
    gRunning = 1;

    // Segments and what they load live until the process ends; statics keep them reachable.
    static Segment1* segment1;
    static Segment2* segment2;
    static Segment3* segment3;
    static Segment4* segment4;
    const uint32_t randomAtStart = showRandomState();
    segment1 = createSegment<Segment1>(gDisplay);
    segment1->start();
    // The test card shows while the rest loads, unless the show starts later.
    if (gShowSettings.startFrame == 0)
        segment1->render();
    segment2 = createSegment<Segment2>(gDisplay);
    segment3 = createSegment<Segment3>(gDisplay);
    segment4 = createSegment<Segment4>(gDisplay);

    ShowTimeline timeline {segment1, segment2, segment3, segment4};
    running = {&timeline, randomAtStart};
    running.seekPending = gShowSettings.startFrame > 0;
    running.seekFrame = gShowSettings.startFrame;
    int status = 0;
    for (;;) {
        MSG message;
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                status = static_cast<int>(message.wParam);
                break;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
        } else if (gActive == 1 && gRunning == 1) {
            // The queue is looked at again before the frame: a catch-up that gave way is taken
            // up afresh once its messages are through, to the last time they ask for.
            if (running.seekPending) {
                if (skipTo(running.seekFrame)) {
                    running.seekPending = false;
                    running.frameWanted = running.paused;
                }
                continue;
            }
            if (running.paused && !running.frameWanted) {
                WaitMessage();
                continue;
            }
            running.frameWanted = false;
            running.shownMs = gDisplay->milliseconds;
            timeline.renderFrame(gDisplay->seconds);
        } else {
            // Out of sight nothing is drawn: the next message is waited for, not polled.
            WaitMessage();
        }
    }
    running = {};
    BASS_Free();
    return status;
}
