// veskviewer in a real window under Xvfb: the test card on screen, scaled by the largest
// whole factor and centred; Escape ends it within a second; sound reaches SDL's disk driver.
#include "platform/pixel_layout.h"
#include "tests/support/processes.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

const std::string bin = VESK_BIN_DIR;

uint8_t widen(uint32_t value, int bits) { return static_cast<uint8_t>(platform::widenChannel(value, bits)); }

class Xvfb {
public:
    Xvfb() : display(":" + std::to_string(200 + getpid() % 500))
    {
        server = startCommand("Xvfb " + display + " -screen 0 1024x768x24 -nolisten tcp");
        for (int i = 0; i < 100 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Terminated, not killed, so that it removes its lock file and socket: a stale lock whose
    // process number comes round again keeps a later server off that display.
    ~Xvfb()
    {
        kill(server, SIGTERM);
        waitForExit(server, 5.0);
    }
    bool ready() const { return runCommand("DISPLAY=" + display + " xdpyinfo >/dev/null") == 0; }
    std::string run(const std::string& command) const
    {
        std::string output;
        runCommand("DISPLAY=" + display + " " + command, &output);
        return output;
    }

    const std::string display;

private:
    pid_t server;
};

}  // namespace

TEST(Window, ShowsTheTestCardAndEndsOnEscape)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".", {{"MIRE.JPG", rgbJpeg(320, 240, gradientPicture(320, 240), 80)}});
    ASSERT_EQ(runCommand(bin + "/vesk-capture --seconds 0.5 --at 0 --raw --out first"), 0);
    const std::string first = readFile("first/frame-000001.rgb16");
    ASSERT_EQ(first.size(), 320u * 240u * 2u);

    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    // Leak checking is off for the viewer: SDL's X and D-Bus libraries keep memory to the end.
    const pid_t viewer = startCommand("env DISPLAY=" + x.display +
                                      " SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw ASAN_OPTIONS=detect_leaks=0 " + bin +
                                      "/veskviewer 2>viewer.log");
    std::string window;
    for (int i = 0; i < 100 && window.empty(); ++i) {
        window = x.run("xdotool search --name '^VeskViewer$'");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(window.empty()) << readFile("viewer.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well inside the test card's 8 s

    x.run("import -window root -depth 8 rgb:shot.rgb");
    const std::string shot = readFile("shot.rgb");
    ASSERT_EQ(shot.size(), 1024u * 768u * 3u);
    // 1024x768 holds the frame three times over: 960x720 at (32, 24), black around it.
    int worst = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x0 = 0; x0 < 320; ++x0) {
            const uint32_t p = static_cast<uint8_t>(first[(y * 320 + x0) * 2]) |
                               static_cast<uint8_t>(first[(y * 320 + x0) * 2 + 1]) << 8;
            const uint8_t expected[3] = {widen(p >> 11, 5), widen((p >> 5) & 63, 6), widen(p & 31, 5)};
            for (int sy = 0; sy < 3; ++sy) {
                for (int sx = 0; sx < 3; ++sx) {
                    const size_t at = (static_cast<size_t>(24 + y * 3 + sy) * 1024 + 32 + x0 * 3 + sx) * 3;
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(static_cast<uint8_t>(shot[at + c]) - expected[c]));
                }
            }
        }
    }
    EXPECT_LE(worst, 7) << "largest channel difference";  // the X server's own 16-to-24-bit rounding
    for (size_t at : {size_t {0}, (size_t {23} * 1024 + 500) * 3, (size_t {400} * 1024 + 31) * 3, (size_t {767} * 1024 + 1023) * 3})
        EXPECT_EQ(shot.substr(at, 3), std::string(3, '\0')) << at;

    x.run("xdotool search --name '^VeskViewer$' windowfocus --sync key Escape");
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_EQ(waitForExit(viewer, 1.0), 0) << readFile("viewer.log");
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count(), 1.0);

    const std::string audio = readFile("audio.raw");
    ASSERT_GT(audio.size(), 44100u);
    EXPECT_NE(audio.find_first_not_of('\0'), std::string::npos) << "the disk driver received only silence";
}
