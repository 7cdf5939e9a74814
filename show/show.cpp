#include "show/show.h"

#include "show/timeline.h"

#include "segments/segment1.h"
#include "segments/segment2.h"
#include "segments/segment3.h"
#include "segments/segment4.h"

Display* gDisplay = nullptr;
uint32_t gActive = 0;
uint32_t gRunning = 0;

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
    case WM_CHAR:
        if (wParam == 27) {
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
    gRunning = 1;

    // Segments and what they load live until the process ends; statics keep them reachable.
    static Segment1* segment1;
    static Segment2* segment2;
    static Segment3* segment3;
    static Segment4* segment4;
    segment1 = createSegment<Segment1>(gDisplay);
    segment1->start();
    segment1->render();
    segment2 = createSegment<Segment2>(gDisplay);
    segment3 = createSegment<Segment3>(gDisplay);
    segment4 = createSegment<Segment4>(gDisplay);

    Timeline<Segment1, Segment2, Segment3, Segment4> timeline {segment1, segment2, segment3, segment4};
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
            timeline.renderFrame(gDisplay->seconds);
        }
    }
    BASS_Free();
    return status;
}
