/*
 * Gives a test a working folder of its own and a Display that draws into memory. Each presented
 * frame passes from the display through the backend's onFrame callback into `frame`, where tests
 * look pixels up by x and y. The working directory and the platform backend are shared by the
 * whole process, so the destructors undo both settings.
 */
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <cstring>

ScratchDirectory::ScratchDirectory(const std::string& name) : previous(std::filesystem::current_path())
{
    folder = freshDirectory(name);
    std::filesystem::current_path(folder);
}

// A passing test's folder goes, so that runs don't fill the disk with captures and packages;
// a failing one's stays to be looked at.
ScratchDirectory::~ScratchDirectory()
{
    // Step out first, so that the folder is no longer the current directory when it is removed.
    std::filesystem::current_path(previous);
    if (!testing::Test::HasFailure()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

DisplayHarness::DisplayHarness(const platform::HeadlessOptions& options) : backend(options), frame(320 * 240)
{
    // Rows in the view lie `pitch` bytes apart, while `pixel` steps by the width alone, so they
    // are copied one by one.
    backend.onFrame = [this](const platform::FrameView& view) {
        frameWidth = view.width;
        frame.resize(static_cast<size_t>(view.width) * view.height);
        for (int y = 0; y < view.height; ++y)
            std::memcpy(frame.data() + static_cast<size_t>(y) * view.width,
                        view.pixels + static_cast<ptrdiff_t>(y) * view.pitch, view.width * sizeof(uint16_t));
    };
    platform::setBackend(&backend);
    WNDCLASSA windowClass {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "VeskViewer";
    RegisterClassA(&windowClass);
    HWND window = nullptr;
    display = new Display(&window, nullptr, 320, 240, 16);
    display->prepareShow();
}

DisplayHarness::~DisplayHarness()
{
    // Read the handle while the display that holds it still exists.
    HWND window = display->window;
    display->release();
    delete display;
    DestroyWindow(window);
    BASS_Free();
    platform::setBackend(nullptr);
}

std::string currentTestName()
{
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name) {
        if (c == '/')
            c = '_';
    }
    return name;
}
