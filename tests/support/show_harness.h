// A Display on the headless backend for tests, in a scratch working directory, with the
// last presented frame kept as tight rows (320x240 times the render scale).
#pragma once

#include "display/display.h"
#include "platform/backends/headless/headless_backend.h"
#include "tests/support/test_pack.h"

#include <filesystem>
#include <string>
#include <vector>

// Changes into a fresh folder for the test's lifetime; the folder is kept only if the test fails.
class ScratchDirectory {
public:
    explicit ScratchDirectory(const std::string& name);
    ~ScratchDirectory();
    const std::string& path() const { return folder; }

private:
    std::filesystem::path previous;
    std::string folder;
};

class DisplayHarness {
public:
    explicit DisplayHarness(const platform::HeadlessOptions& options = {});
    ~DisplayHarness();

    // The show clock's time after the next present, set directly.
    void setSeconds(float seconds) { display->seconds = seconds; }
    uint16_t pixel(int x, int y) const { return frame[static_cast<size_t>(y) * frameWidth + x]; }

    platform::HeadlessBackend backend;
    Display* display = nullptr;
    std::vector<uint16_t> frame;
    int frameWidth = 320;
};

// The name of the running test, usable as a folder name.
std::string currentTestName();
