// veskviewer in a real window under Xvfb (no window manager): the test card on screen,
// scaled by the largest whole factor and centred, in a window and full screen; Alt+Enter,
// F12 and Escape; sound reaching SDL's disk driver; presents paced to the refresh rate.
#include "show/show.h"
#include "platform/backends/window/sdl_backend.h"
#include "platform/pixel_layout.h"
#include "tests/support/processes.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string bin = VESK_BIN_DIR;

uint8_t widen(uint32_t value, int bits) { return static_cast<uint8_t>(platform::widenChannel(value, bits)); }

// The largest channel difference between a 320x240 RGB565 frame (raw little-endian bytes)
// and its picture in `shot`, an RGB image `shotWidth` wide, scaled by `scale` from (left, top).
int worstDifference(const std::string& frame, const std::string& shot, int shotWidth, int left, int top, int scale)
{
    int worst = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x0 = 0; x0 < 320; ++x0) {
            const uint32_t p = static_cast<uint8_t>(frame[(y * 320 + x0) * 2]) |
                               static_cast<uint8_t>(frame[(y * 320 + x0) * 2 + 1]) << 8;
            const uint8_t expected[3] = {widen(p >> 11, 5), widen((p >> 5) & 63, 6), widen(p & 31, 5)};
            for (int sy = 0; sy < scale; ++sy) {
                for (int sx = 0; sx < scale; ++sx) {
                    const size_t at = (static_cast<size_t>(top + y * scale + sy) * shotWidth + left + x0 * scale + sx) * 3;
                    if (at + 3 > shot.size())
                        return 256;
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(static_cast<uint8_t>(shot[at + c]) - expected[c]));
                }
            }
        }
    }
    return worst;
}

// The on-screen line's box lies at the window's top left, a little in from its corner: at
// (9, 9) in a 720-pixel-high window, its colour 0x202020, where the test card has none. `shot`
// is of a 1024-pixel-wide screen.
bool lineShown(const std::string& shot, int windowX, int windowY)
{
    const size_t at = (static_cast<size_t>(windowY + 12) * 1024 + windowX + 12) * 3;
    return shot.size() >= at + 3 && shot.substr(at, 3) == std::string(3, '\x20');
}

struct Geometry {
    int x = -1, y = -1, width = -1, height = -1;
    bool operator==(const Geometry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Geometry& g)
{
    return out << g.width << "x" << g.height << " at (" << g.x << ", " << g.y << ")";
}

// Where Debian's xfonts-base puts the X core fonts.
constexpr const char* coreFontFolder = "/usr/share/fonts/X11/misc";

class Xvfb {
public:
    // The server picks a free display number and writes it out, so that servers started by
    // other test runs on the same machine never meet this one. It must not reset when the
    // readiness probe, its last client, leaves: a viewer connecting then is refused.
    // SDL's message boxes draw with the X core fonts: without them, as here unless
    // `coreFonts`, a box cannot open and the show goes on past it; with them it waits for
    // its button.
    explicit Xvfb(const std::string& screen = "1024x768", bool coreFonts = false)
    {
        std::filesystem::remove("xvfb-display");
        server = startCommand("Xvfb -displayfd 3 -screen 0 " + screen + "x24 -fp " +
                              (coreFonts ? std::string(coreFontFolder) + ",built-ins" : "built-ins") +
                              " -nolisten tcp -noreset 3>xvfb-display");
        for (int i = 0; i < 100 && readFile("xvfb-display").find('\n') == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string number = readFile("xvfb-display");
        display = ":" + number.substr(0, number.find('\n'));
        for (int i = 0; i < 100 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Terminated, not killed, so that it removes its lock file and socket: a stale lock whose
    // process number comes round again keeps a later server off that display.
    ~Xvfb()
    {
        if (server > 0) {
            kill(server, SIGTERM);
            waitForExit(server, 5.0);
        }
    }
    // The server gone at once, as when its session ends under the clients. Its lock file and
    // socket go first, while it still holds the display: once it is dead another server may
    // take the number, and those would be the newcomer's.
    void lose()
    {
        const std::string number = display.substr(1);
        const std::string lock = "/tmp/.X" + number + "-lock";
        if (std::atoi(readFile(lock).c_str()) == server) {
            std::filesystem::remove("/tmp/.X11-unix/X" + number);
            std::filesystem::remove(lock);
        }
        kill(server, SIGKILL);
        waitForExit(server, 5.0);
        server = 0;
    }
    bool ready() const { return runCommand("DISPLAY=" + display + " xdpyinfo >/dev/null") == 0; }
    // The id of the window named `name` as it is now; empty when there is none. xdotool's
    // errors share the output (a window that went away while it looked, on a busy server):
    // only a line of digits is an id.
    std::string findWindow(const std::string& name = "VeskViewer") const
    {
        std::istringstream lines(run("xdotool search --name '^" + name + "$'"));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
                return line;
        return {};
    }
    // The id of the message box captioned `caption`, from the window tree: SDL names its
    // boxes in UTF-8 only, which xdotool's search does not read. Empty when there is none.
    std::string messageBox(const std::string& caption) const
    {
        std::istringstream tree(run("xwininfo -root -tree"));
        for (std::string line; std::getline(tree, line);) {
            const size_t id = line.find("0x");
            if (id != std::string::npos && line.find(" \"" + caption + "\": ") != std::string::npos)
                return line.substr(id, line.find(' ', id) - id);
        }
        return {};
    }
    // The show window's id, waited for up to five seconds; empty when it never appears.
    std::string showWindow() const
    {
        std::string window;
        for (int i = 0; i < 100 && window.empty(); ++i) {
            window = findWindow();
            if (window.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return window;
    }
    Geometry geometry(const std::string& window) const
    {
        std::istringstream info(run("xwininfo -id " + window));
        Geometry g;
        for (std::string line; std::getline(info, line);) {
            const size_t colon = line.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string key = line.substr(0, colon);
            const int value = std::atoi(line.c_str() + colon + 1);
            if (key.find("Absolute upper-left X") != std::string::npos)
                g.x = value;
            else if (key.find("Absolute upper-left Y") != std::string::npos)
                g.y = value;
            else if (key.find("Width") != std::string::npos)
                g.width = value;
            else if (key.find("Height") != std::string::npos)
                g.height = value;
        }
        return g;
    }
    std::string run(const std::string& command) const
    {
        std::string output;
        runCommand("DISPLAY=" + display + " " + command, &output);
        return output;
    }

    std::string display;

private:
    pid_t server;
};

const std::string settingsFile = "config/veskviewer/veskviewer.conf";

// veskviewer under `x` with `environment` and `arguments`, its output in viewer.out and
// viewer.log, its settings in config/ of the working directory. Leak checking is off: SDL's X
// and D-Bus libraries keep memory to the end. A settings file is there, empty if need be,
// unless `firstStart`: the first start's warning would lie over the pictures compared.
pid_t startViewer(const Xvfb& x, const std::string& environment, const std::string& arguments,
                  bool firstStart = false)
{
    if (!firstStart && !std::filesystem::exists(settingsFile)) {
        std::filesystem::create_directories("config/veskviewer");
        std::ofstream {settingsFile};
    }
    return startCommand("env XDG_CONFIG_HOME=\"$PWD/config\" " + environment + " DISPLAY=" + x.display +
                        " ASAN_OPTIONS=detect_leaks=0 " + bin + "/veskviewer " + arguments +
                        " >viewer.out 2>viewer.log");
}

// The viewer with SDL's disk driver pausing only a millisecond between blocks, so that the
// sound thread renders most of the time and any exit races it.
pid_t startRacingViewer(const Xvfb& x)
{
    std::filesystem::remove("audio.raw");
    return startViewer(x, "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw SDL_DISKAUDIODELAY=1", "");
}

// A test card in the working directory, and its first frame as vesk-capture writes it.
std::string testCardFirstFrame()
{
    writeShowData(".", {{"MIRE.JPG", rgbJpeg(320, 240, gradientPicture(320, 240), 80)}});
    EXPECT_EQ(runCommand(bin + "/vesk-capture --seconds 0.5 --at 0 --raw --out first"), 0);
    return readFile("first/frame-000001.rgb16");
}

// Sound reaches the disk driver once the display is built and the show set up.
bool waitForSound()
{
    for (int i = 0; i < 600; ++i) {
        std::error_code missing;
        if (std::filesystem::file_size("audio.raw", missing) > 0 && !missing)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Runs enough for a fault that strikes one exit in a few to show every time.
constexpr int exitRuns = 12;

// The test card in a scratch folder, its first frame as vesk-capture writes it, and a server
// to show it on.
class WindowOnTestCard : public testing::Test {
protected:
    // The viewer started with `environment` and `arguments`, once its window is up.
    void show(const std::string& environment, const std::string& arguments)
    {
        ASSERT_EQ(first.size(), 320u * 240u * 2u);
        ASSERT_TRUE(x.ready()) << "Xvfb did not start";
        viewer = startViewer(x, environment, arguments);
        window = x.showWindow();
        ASSERT_FALSE(window.empty()) << readFile("viewer.log");
    }
    // Escape ends the show with status 0 within a second.
    void escapeEndsTheShow()
    {
        x.run("xdotool search --name '^VeskViewer$' windowfocus --sync key Escape");
        const auto pressed = std::chrono::steady_clock::now();
        EXPECT_EQ(waitForExit(viewer, 1.0), 0) << readFile("viewer.log");
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count(), 1.0);
    }

    ScratchDirectory folder {currentTestName()};
    const std::string first = testCardFirstFrame();
    Xvfb x;
    pid_t viewer = 0;
    std::string window;
};

}  // namespace

TEST_F(WindowOnTestCard, ShowsTheTestCardAndEndsOnEscape)
{
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=audio.raw", ""));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // well inside the test card's 8 s

    x.run("import -window root -depth 8 rgb:shot.rgb");
    const std::string shot = readFile("shot.rgb");
    ASSERT_EQ(shot.size(), 1024u * 768u * 3u);
    // 1024x768 holds the frame three times over: 960x720 at (32, 24), black around it.
    EXPECT_LE(worstDifference(first, shot, 1024, 32, 24, 3), 7) << "largest channel difference";  // the X server's own rounding
    for (size_t at : {size_t {0}, (size_t {23} * 1024 + 500) * 3, (size_t {400} * 1024 + 31) * 3, (size_t {767} * 1024 + 1023) * 3})
        EXPECT_EQ(shot.substr(at, 3), std::string(3, '\0')) << at;

    escapeEndsTheShow();

    const std::string audio = readFile("audio.raw");
    ASSERT_GT(audio.size(), 44100u);
    EXPECT_NE(audio.find_first_not_of('\0'), std::string::npos) << "the disk driver received only silence";
}

TEST_F(WindowOnTestCard, ASessionInAWindowGoesFullScreenAndBackSavesTheFrameAndEndsOnEscape)
{
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", "--window --scale 2"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    // The whole test card, at the window's 640x480 centred on the 1024x768 screen: the
    // frame, each time the window comes back, and full screen three times over at (32, 24).
    const Geometry windowed {192, 144, 640, 480};
    const Geometry full {0, 0, 1024, 768};
    const auto shows = [&](const Geometry& expected, int left, int top, int scale) {
        EXPECT_EQ(x.geometry(window), expected);
        x.run("import -window root -depth 8 rgb:shot.rgb");
        EXPECT_LE(worstDifference(first, readFile("shot.rgb"), 1024, left, top, scale), 7) << expected;
    };
    shows(windowed, 192, 144, 2);
    for (int round = 0; round < 2; ++round) {
        x.run("xdotool windowfocus --sync " + window + " key alt+Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        shows(full, 32, 24, 3);
        x.run("xdotool windowfocus --sync " + window + " key alt+Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        shows(windowed, 192, 144, 2);
    }

    // F12 writes the frame as presented into the working directory and prints its path, each
    // time it is pressed.
    std::string printed;
    for (int press = 1; press <= 3; ++press) {
        x.run("xdotool windowfocus --sync " + window + " key F12");
        for (int i = 0; i < 100 && std::count(printed.begin(), printed.end(), '\n') < press; ++i) {
            printed = readFile("viewer.out");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_EQ(std::count(printed.begin(), printed.end(), '\n'), 3) << printed << readFile("viewer.log");
    std::istringstream lines(printed);
    std::set<std::string> paths;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(std::filesystem::is_regular_file(line)) << line;
        paths.insert(line);
    }
    EXPECT_EQ(paths.size(), 3u) << printed;
    const std::string saved = printed.substr(0, printed.find('\n'));
    EXPECT_EQ(std::filesystem::path(saved).parent_path(), std::filesystem::current_path());
    EXPECT_EQ(std::filesystem::path(saved).filename().string().rfind("veskviewer-", 0), 0u) << saved;
    ASSERT_EQ(runCommand("convert '" + saved + "' -depth 8 rgb:saved.rgb"), 0);
    EXPECT_EQ(worstDifference(first, readFile("saved.rgb"), 320, 0, 0, 1), 0);

    escapeEndsTheShow();
}

TEST(Window, ASignalEndsTheShowWithStatusZero)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const pid_t viewer = startViewer(x, "SDL_AUDIODRIVER=dummy", "--window");
        ASSERT_FALSE(x.showWindow().empty()) << readFile("viewer.log");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        kill(viewer, signal);
        EXPECT_EQ(waitForExit(viewer, 2.0), 0) << signal << readFile("viewer.log");
    }
}

namespace {

// The window backend with every present counted and timed, and Escape pressed once
// `seconds` of wall time have passed since the first present.
class TimedBackend : public platform::SdlBackend {
public:
    explicit TimedBackend(double seconds) : SdlBackend(windowed()), seconds(seconds) {}

    void present(const platform::FrameView& frame) override
    {
        SdlBackend::present(frame);
        presents.push_back(std::chrono::steady_clock::now());
        showSeconds.push_back(gDisplay ? gDisplay->seconds : 0.0f);
    }
    void pumpEvents(bool wait) override
    {
        SdlBackend::pumpEvents(wait);
        if (!escaped && !presents.empty() && elapsed(presents.front(), std::chrono::steady_clock::now()) >= seconds) {
            escaped = true;
            platform::postWindowMessage(WM_CHAR, 27, 0);
        }
    }
    static double elapsed(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to)
    {
        return std::chrono::duration<double>(to - from).count();
    }

    std::vector<std::chrono::steady_clock::time_point> presents;
    std::vector<float> showSeconds;  // Display::seconds at each present: the time of the one before

private:
    static platform::WindowOptions windowed()
    {
        platform::WindowOptions options;
        options.fullScreen = false;
        return options;
    }
    double seconds;
    bool escaped = false;
};

// The show in a child that leaves with _exit: SDL's X libraries keep memory the leak checker
// would report at a normal exit. The child is forked, not started afresh, so that it shares
// the parent's X server instead of leaving one of its own behind. Stand-in data, no sound.
class WindowDeathTest : public testing::Test {
protected:
    WindowDeathTest()
    {
        GTEST_FLAG_SET(death_test_style, "fast");
        writeShowData(".");
        setenv("DISPLAY", x.display.c_str(), 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    ~WindowDeathTest() override
    {
        unsetenv("DISPLAY");
        unsetenv("SDL_AUDIODRIVER");
    }

    ScratchDirectory folder {currentTestName()};
    Xvfb x;
};

}  // namespace

TEST_F(WindowDeathTest, PresentsAtMostTheRefreshRateWhileTheShowFollowsTheWallClock)
{
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    EXPECT_EXIT(
        {
            TimedBackend backend(4.0);
            platform::setBackend(&backend);
            const int status = showMain(nullptr, nullptr, nullptr, 0);
            // From the second present on: the first comes before the other segments load.
            const size_t n = backend.presents.size();
            const double span = n > 2 ? TimedBackend::elapsed(backend.presents[1], backend.presents[n - 1]) : 0.0;
            const double rate = span > 0.0 ? static_cast<double>(n - 2) / span : 0.0;
            // The clock starts just before the first present; the last present's Display::seconds
            // is the time as of the present before it.
            const double wall = n > 2 ? TimedBackend::elapsed(backend.presents[0], backend.presents[n - 2]) : 0.0;
            const double drift = n > 2 ? std::abs(backend.showSeconds[n - 1] - wall) : 1.0;
            std::fprintf(stderr, "status %d, %zu presents, %.1f a second, show time %.3f s off the wall clock\n",
                         status, n, rate, drift);
            _exit(status == 0 && span >= 3.0 && rate <= 66.0 && drift <= 0.05 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

namespace {

// veskviewer started under `x` with `environment` and `arguments`; its status once its window
// has appeared and Escape was pressed, or its status when it ends without a window. The wait
// is generous: a broken pack's eighty messages take seconds in a sanitizer build on busy cores.
int playAndEscape(const Xvfb& x, const std::string& environment, const std::string& arguments)
{
    const pid_t viewer = startViewer(x, environment, "--window " + arguments);
    std::string window;
    for (int i = 0; i < 200 && window.empty(); ++i) {
        int status = 0;
        if (waitpid(viewer, &status, WNOHANG) == viewer)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        window = x.findWindow();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    x.run("xdotool search --name '^VeskViewer$' windowfocus --sync key Escape");
    return waitForExit(viewer, 10.0);
}

}  // namespace

TEST(Window, WithoutDataTheStandInDataIsWrittenOnceIntoTheUsersFolderAndPlayed)
{
    ScratchDirectory folder(currentTestName());
    std::filesystem::create_directory("home");
    const std::string home = folder.path() + "/home";
    const std::string data = home + "/.local/share/veskviewer";
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    // An empty XDG_DATA_HOME counts as unset.
    const std::string environment = "XDG_DATA_HOME= HOME=" + home + " SDL_AUDIODRIVER=dummy";

    EXPECT_EQ(playAndEscape(x, environment, ""), 0) << readFile("viewer.log");
    EXPECT_EQ(readFile("viewer.log"),
              "veskviewer: no datas.pac here; writing the stand-in show data into " + data + "\n");
    for (const char* name : {"datas.pac", "MAT12A.JPG", "Musiques.mo3"})
        EXPECT_TRUE(std::filesystem::is_regular_file(data + "/" + name)) << name;
    const auto written = std::filesystem::last_write_time(data + "/datas.pac");

    // The second start plays what the first wrote.
    EXPECT_EQ(playAndEscape(x, environment, ""), 0) << readFile("viewer.log");
    EXPECT_EQ(readFile("viewer.log"), "");
    EXPECT_EQ(std::filesystem::last_write_time(data + "/datas.pac"), written);

    // XDG_DATA_HOME, when set, is the folder.
    EXPECT_EQ(playAndEscape(x, "XDG_DATA_HOME=" + folder.path() + "/xdg HOME=" + home + " SDL_AUDIODRIVER=dummy", ""), 0);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() + "/xdg/veskviewer/datas.pac"));
}

namespace {

// The viewer started without a sound output: ALSA the only driver, given a configuration with
// no device in it. Its status once it has ended, after the message box it shows (when the X
// server has the fonts to draw one) has been seen, photographed into box.png and answered;
// -1 when it does not end.
int playWithoutASoundOutput(const Xvfb& x, const std::string& arguments, bool& boxSeen)
{
    std::ofstream {"no-device.conf"};
    const pid_t viewer = startViewer(x, "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=$PWD/no-device.conf", "--window " + arguments);
    boxSeen = false;
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(viewer, &status, WNOHANG) == viewer)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (const std::string box = x.messageBox("Error"); !box.empty()) {
            boxSeen = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            x.run("import -window root box.png");
            x.run("xdotool windowfocus --sync " + box + " key Return");
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return waitForExit(viewer, 10.0);
}

}  // namespace

// Without a sound output the show ends, as it always did, with status 1 after a message box
// that says how to watch without sound; the sound libraries' own lines stay off standard
// error. `sound = no` in the settings file plays silently, and the options win over it.
TEST(Window, WithoutASoundOutputAMessageBoxGivesTheRemedyAndTheShowEndsWithStatusOne)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    const bool fonts = std::filesystem::is_directory(coreFontFolder);
    const std::string said = "Error: Impossible to play the module : \nDevice Busy (WinAmp ?)\nstart with --no-sound, or "
                             "set `sound = no` in " + folder.path() + "/" + settingsFile + ", to watch without sound\n";
    const std::string noDevice = "SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH=$PWD/no-device.conf";
    // Each run on a server of its own: a later viewer on one server without a window manager
    // may not be given its keys.
    const auto withoutSound = [&](const std::string& arguments, bool& boxSeen) {
        Xvfb x("1024x768", fonts);
        EXPECT_TRUE(x.ready()) << "Xvfb did not start";
        return playWithoutASoundOutput(x, arguments, boxSeen);
    };
    const auto silently = [&](const std::string& arguments) {
        Xvfb x;
        EXPECT_TRUE(x.ready()) << "Xvfb did not start";
        return playAndEscape(x, noDevice, arguments);
    };
    bool boxSeen = false;
    EXPECT_EQ(withoutSound("", boxSeen), 1);
    EXPECT_EQ(readFile("viewer.log"), said);
    if (fonts)
        EXPECT_TRUE(boxSeen) << "no message box";
    else
        std::fprintf(stderr, "no X core fonts (%s): SDL's message box cannot open, only its text is checked\n",
                     coreFontFolder);

    // --no-sound, or sound = no in the file: silent, to the end; --sound wins over the file.
    EXPECT_EQ(silently("--no-sound"), 0);
    EXPECT_EQ(readFile("viewer.log"), "");
    std::ofstream(settingsFile) << "sound = no\n";
    EXPECT_EQ(silently(""), 0);
    EXPECT_EQ(readFile("viewer.log"), "");
    EXPECT_NE(readFile(settingsFile).find("sound = no\n"), std::string::npos) << readFile(settingsFile);
    EXPECT_EQ(withoutSound("--sound", boxSeen), 1);
    EXPECT_EQ(readFile("viewer.log"), said);
    EXPECT_EQ(boxSeen, fonts);
}

TEST(Window, ABrokenPackEndsWithStatusOneAfterItsMessages)
{
    ScratchDirectory folder(currentTestName());
    std::fclose(std::fopen("datas.pac", "wb"));
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    EXPECT_EQ(playAndEscape(x, "SDL_AUDIODRIVER=dummy", ""), 1);
    EXPECT_NE(readFile("viewer.log").find("Error: beurk\n"), std::string::npos) << readFile("viewer.log");
}

TEST(Window, APackCutShortIsNamedWithItsSizeAndEndsWithStatusOne)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    std::filesystem::resize_file("datas.pac", 1310000);
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    EXPECT_EQ(playAndEscape(x, "SDL_AUDIODRIVER=dummy", ""), 1);
    EXPECT_NE(readFile("viewer.log").find("datas.pac: the file is cut short: it holds 1310000 bytes, but MIRE.JPG would "
                                          "end at byte 1337119; copy it again whole\n"),
              std::string::npos)
        << readFile("viewer.log");
}

TEST(Window, AFatalPictureErrorStopsTheSoundBeforeTheProcessEnds)
{
    ScratchDirectory folder(currentTestName());
    // The music starts with the test card; the next picture ends the show while it plays.
    writeShowData(".", {{"TUBLOPIC.JPG", {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0x12, 0x34}}});
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    for (int run = 0; run < exitRuns; ++run) {
        const pid_t viewer = startRacingViewer(x);
        EXPECT_EQ(waitForExit(viewer, 60.0), 1) << "run " << run << "\n" << readFile("viewer.log");
        const std::string log = readFile("viewer.log");
        // The library's message, under the pack and entry it came from.
        EXPECT_NE(log.find("datas.pac: TUBLOPIC.JPG: "), std::string::npos) << log;
        EXPECT_NE(log.find("JPEG"), std::string::npos) << log;
        EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << "run " << run << "\n" << log;
    }
}

TEST(Window, ALostDisplayStopsTheSoundBeforeTheProcessEnds)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    for (int run = 0; run < exitRuns; ++run) {
        Xvfb x;
        ASSERT_TRUE(x.ready()) << "Xvfb did not start";
        const pid_t viewer = startRacingViewer(x);
        const bool playing = waitForSound();
        if (playing) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the music playing
            x.lose();
        }
        // The connection's loss ends the process through the X library's exit; a viewer
        // still running is killed, whatever went wrong.
        const int status = waitForExit(viewer, playing ? 60.0 : 0.0);
        ASSERT_TRUE(playing) << readFile("viewer.log");
        EXPECT_NE(status, -1) << "run " << run << ": still running\n" << readFile("viewer.log");
        const std::string log = readFile("viewer.log");
        EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << "run " << run << "\n" << log;
    }
}

TEST_F(WindowOnTestCard, AResizedWindowScalesTheFrameByTheLargestWholeFactorAndIsRememberedWithItsMode)
{
    // Each show is given a second to load its segments before a key or signal comes.
    const auto start = [&](const std::string& arguments) {
        show("SDL_AUDIODRIVER=dummy", arguments);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    };
    ASSERT_NO_FATAL_FAILURE(start("--window --scale 1"));
    // 800x700 holds the frame twice over: 640x480, centred, black around it.
    x.run("xdotool windowsize --sync " + window + " 800 700");
    x.run("xdotool windowmove --sync " + window + " 0 0");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Geometry resized = x.geometry(window);
    ASSERT_EQ(resized.width, 800);
    ASSERT_EQ(resized.height, 700);
    x.run("import -window root -depth 8 rgb:shot.rgb");
    const std::string shot = readFile("shot.rgb");
    EXPECT_LE(worstDifference(first, shot, 1024, resized.x + 80, resized.y + 110, 2), 7);
    for (const auto& [left, top] : {std::pair {resized.x + 79, resized.y + 300}, std::pair {resized.x + 400, resized.y + 109}})
        EXPECT_EQ(shot.substr((static_cast<size_t>(top) * 1024 + left) * 3, 3), std::string(3, '\0')) << left << "," << top;
    escapeEndsTheShow();
    EXPECT_EQ(readFile("config/veskviewer/veskviewer.conf"),
              "# What veskviewer remembers when the show ends. See veskviewer(1).\n"
              "window-size = 800x700\nfull-screen = no\nvolume = 100\nmuted = no\nreduce-flashing = no\nrender-scale = 1\n");

    // Started again without options: the window as it was left, which the file, unchanged,
    // then records again. Options win over the file, and a show ended by a signal keeps its
    // settings as one ended by Escape does.
    const std::string remembered = readFile("config/veskviewer/veskviewer.conf");
    ASSERT_NO_FATAL_FAILURE(start(""));
    escapeEndsTheShow();
    EXPECT_EQ(readFile("config/veskviewer/veskviewer.conf"), remembered);
    ASSERT_NO_FATAL_FAILURE(start("--full-screen --scale 2"));
    kill(viewer, SIGTERM);
    EXPECT_EQ(waitForExit(viewer, 10.0), 0);
    const std::string full = readFile("config/veskviewer/veskviewer.conf");
    EXPECT_NE(full.find("window-size = 640x480\nfull-screen = yes\n"), std::string::npos) << full;
    ASSERT_NO_FATAL_FAILURE(start(""));
    kill(viewer, SIGTERM);
    EXPECT_EQ(waitForExit(viewer, 10.0), 0);
    EXPECT_EQ(readFile("config/veskviewer/veskviewer.conf"), full);
    EXPECT_EQ(readFile("viewer.log"), "");
}

// A start a day into the show takes a long catch-up: the on-screen line says so, and Escape
// ends it, and the show, at once.
TEST_F(WindowOnTestCard, ALongCatchUpShowsItsProgressAndEndsOnEscape)
{
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", "--start 86400"));
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        x.run("import -window root -depth 8 rgb:shot.rgb");
        shown = lineShown(readFile("shot.rgb"), 0, 0);
    }
    EXPECT_TRUE(shown) << "no progress line";
    x.run("xdotool search --name '^VeskViewer$' windowfocus --sync key Escape");
    // The whole catch-up takes minutes.
    EXPECT_EQ(waitForExit(viewer, 10.0), 0) << readFile("viewer.log");
}

// A window larger than the screen, remembered or asked for, opens fitted to it, and the
// fitted size is what is remembered. One show a server: a second show started on the same
// server right after the first was seen to end by itself now and then on a busy machine.
class FittedWindow : public WindowOnTestCard, public testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(FittedWindow, AWindowLargerThanTheScreenOpensFittedToIt)
{
    const auto& [settings, arguments] = GetParam();
    const std::string remembered = "config/veskviewer/veskviewer.conf";
    std::filesystem::create_directories("config/veskviewer");
    std::ofstream(remembered) << settings;
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", arguments));
    // A second to load the segments before Escape comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // Looked up again until it is seen whole: on a busy server a look-up may fail.
    const Geometry fitted {0, 0, 1024, 768};
    Geometry seen;
    for (int i = 0; i < 50 && !(seen == fitted); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = x.geometry(x.showWindow());
    }
    EXPECT_EQ(seen, fitted) << readFile("viewer.log");
    escapeEndsTheShow();
    EXPECT_NE(readFile(remembered).find("window-size = 1024x768\n"), std::string::npos) << readFile(remembered);
}

INSTANTIATE_TEST_SUITE_P(Size, FittedWindow,
                         testing::Values(std::pair {"window-size = 16384x16384\nfull-screen = no\n", ""},
                                         std::pair {"", "--window --scale 8"}),
                         [](const auto& info) { return info.index == 0 ? "Remembered" : "Asked"; });

namespace {

// The window backend with its presents counted, readable from another thread.
class CountingBackend : public platform::SdlBackend {
public:
    explicit CountingBackend(const platform::WindowOptions& options) : SdlBackend(options) {}
    void present(const platform::FrameView& frame) override
    {
        SdlBackend::present(frame);
        ++presents;
    }
    std::atomic<int> presents {0};
};

}  // namespace

// The show in a window under `x` while a thread moves the focus away, hides the window, shows
// it again and presses Escape; 0 when it presented all along but while hidden.
static int playWhileFocusMovesAndWindowHides(const Xvfb& x)
{
    platform::WindowOptions options;
    options.fullScreen = false;
    CountingBackend backend(options);
    platform::setBackend(&backend);
    int unfocused = -1, hidden = -1, shown = -1;
    std::string otherWindow;
    std::thread director([&] {
        const std::string window = x.showWindow();
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        const pid_t other = startCommand("env DISPLAY=" + x.display + " xmessage -geometry +0+0 other");
        for (int i = 0; i < 200 && otherWindow.empty(); ++i) {
            otherWindow = x.findWindow("xmessage");
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        x.run("xdotool windowfocus --sync " + otherWindow);
        int before = backend.presents;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        unfocused = backend.presents - before;
        x.run("xdotool windowunmap --sync " + window);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        before = backend.presents;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        hidden = backend.presents - before;
        x.run("xdotool windowmap --sync " + window);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        before = backend.presents;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        shown = backend.presents - before;
        x.run("xdotool windowfocus --sync " + window + " key Escape");
        kill(other, SIGTERM);
        waitForExit(other, 2.0);
    });
    const int status = showMain(nullptr, nullptr, nullptr, 0);
    director.join();
    std::fprintf(stderr, "status %d; %s; presents: %d in a second unfocused, %d hidden, %d in half a second shown\n",
                 status, otherWindow.empty() ? "no other window" : "another window focused", unfocused, hidden, shown);
    // A few frames a second at least, as slow as a sanitizer build may draw them.
    return status == 0 && !otherWindow.empty() && unfocused >= 5 && hidden == 0 && shown >= 3 ? 0 : 1;
}

// In a window the show plays on while another window has the focus; hidden (as a window
// manager hides a minimised window) it presents nothing, waiting for events, and takes up
// again when shown. A thread moves the focus and hides the window with xdotool.
TEST_F(WindowDeathTest, AnUnfocusedWindowKeepsPlayingAndAHiddenOnePausesUntilShownAgain)
{
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    EXPECT_EXIT(_exit(playWhileFocusMovesAndWindowHides(x)), testing::ExitedWithCode(0), "");
}

TEST(Window, SettingsThatCannotBeKeptAreNamedInOneSentenceAndFailTheRun)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    std::ofstream("file").put(0);
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    EXPECT_EQ(playAndEscape(x, "SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=" + folder.path() + "/file", ""), 1);
    EXPECT_EQ(readFile("viewer.log"), "veskviewer: the window's size and mode cannot be remembered in " + folder.path() +
                                          "/file/veskviewer/veskviewer.conf (Not a directory): make that folder "
                                          "writable, or set XDG_CONFIG_HOME to one that is\n");
}

// The keys on a paused show, each seen on the screen: Space holds the frame, '.' moves it
// on, Home shows the test card, Page Down Segment 2's first frame, H lays the keys over it
// and takes them away.
TEST_F(WindowOnTestCard, PausesStepsSetsTheTimeAndListsTheKeys)
{
    ASSERT_EQ(runCommand(bin + "/vesk-capture --seconds 10.1 --at 10 --raw --out second"), 0);
    std::string segment2;
    for (const auto& entry : std::filesystem::directory_iterator("second"))
        if (entry.path().extension() == ".rgb16")
            segment2 = readFile(entry.path().string());
    ASSERT_EQ(segment2.size(), 320u * 240u * 2u);

    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", "--start 12"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const auto press = [&](const std::string& key) {
        // Searched again: full screen, the first window found may not last.
        x.run("xdotool search --name '^VeskViewer$' windowfocus --sync key " + key);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    };
    // Space and the seeks say what they did in a line over the frame: gone after this.
    const auto pressAndWaitForTheLine = [&](const std::string& key) {
        press(key);
        std::this_thread::sleep_for(std::chrono::milliseconds(platform::lineMilliseconds));
    };
    const auto shot = [&] {
        x.run("import -window root -depth 8 rgb:shot.rgb");
        return readFile("shot.rgb");
    };
    pressAndWaitForTheLine("space");
    const std::string paused = shot();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_TRUE(shot() == paused) << "the frame moved while paused";
    press("period");
    const std::string stepped = shot();
    EXPECT_FALSE(stepped == paused) << "'.' showed no new frame";  // the dirt jitters on every frame
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(shot() == stepped) << "the show went on after '.'";
    pressAndWaitForTheLine("Home");
    EXPECT_LE(worstDifference(first, shot(), 1024, 32, 24, 3), 7) << "Home: the test card";
    pressAndWaitForTheLine("Next");
    const std::string start2 = shot();
    EXPECT_LE(worstDifference(segment2, start2, 1024, 32, 24, 3), 7) << "Page Down: Segment 2's first frame";
    press("h");
    EXPECT_FALSE(shot() == start2) << "no list of keys";
    press("h");
    EXPECT_TRUE(shot() == start2) << "the list of keys stayed";

    escapeEndsTheShow();
}

// Started without a terminal (standard error a file, as from a menu), the errors that end
// the viewer and the show's own messages each show one box with the text; from a terminal,
// an ending error stays there. The boxes are printed, as the tests' environment asks.
TEST(Window, WithoutATerminalAnEndingErrorOrTheShowsMessagesShowOneBox)
{
    ScratchDirectory folder(currentTestName());
    Xvfb x;
    ASSERT_TRUE(x.ready()) << "Xvfb did not start";
    struct Case {
        const char* arguments;
        bool emptyPack;    // else the stand-in data
        int status;
        const char* said;  // a line of the box
    };
    const Case cases[] = {
        {"--scale 9", false, 2, "veskviewer: --scale takes a whole number from 1 to 8"},
        {"--data missing", false, 1, "veskviewer: no such folder: missing"},
        // Every picture, scene and texture is missing from it.
        {"--window --no-sound", true, 1, "more messages"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("datas.pac");
        if (c.emptyPack)
            std::fclose(std::fopen("datas.pac", "wb"));
        else
            writeShowData(".");
        EXPECT_EQ(waitForExit(startViewer(x, "VESK_PRINT_MESSAGE_BOXES=1", c.arguments), 60.0), c.status)
            << c.arguments << "\n" << readFile("viewer.log");
        const std::string box = readFile("viewer.out");
        EXPECT_EQ(box.rfind("message box \"VeskViewer\":\n", 0), 0u) << c.arguments << "\n" << box;
        EXPECT_EQ(box.find("message box", 1), std::string::npos) << c.arguments << ": a second box\n" << box;
        EXPECT_NE(box.find(std::string(c.said) + "\n"), std::string::npos) << c.arguments << "\n" << box;
    }
    std::string output;
    EXPECT_EQ(runCommand("VESK_PRINT_MESSAGE_BOXES=1 script -qec '" + bin + "/veskviewer --scale 9' /dev/null", &output), 2);
    EXPECT_NE(output.find("veskviewer: --scale takes a whole number from 1 to 8"), std::string::npos) << output;
    EXPECT_EQ(output.find("message box"), std::string::npos) << output;
}

// Each key says what it did in a line over the frame for a moment; the frame is never drawn
// on: once the line has gone the window shows the frame as it was, and F12 saves the frame
// without it while the window shows it.
TEST_F(WindowOnTestCard, KeysSayWhatTheyDidInALineOverTheFrameThatTheFrameNeverHolds)
{
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", "--window"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // well inside the test card's 8 s
    const auto shot = [&] {
        x.run("import -window root -depth 8 rgb:shot.rgb");
        return readFile("shot.rgb");
    };
    // The 960x720 window centred on the 1024x768 screen.
    ASSERT_FALSE(lineShown(shot(), 32, 24));
    for (const char* key : {"space", "Home", "minus", "m", "f", "F12"}) {
        SCOPED_TRACE(key);
        x.run("xdotool windowfocus --sync " + window + " key " + key);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string said = shot();
        EXPECT_TRUE(lineShown(said, 32, 24)) << "no line";
        EXPECT_GT(worstDifference(first, said, 1024, 32, 24, 3), 7) << "the window shows the frame alone";
        std::this_thread::sleep_for(std::chrono::milliseconds(platform::lineMilliseconds));
        EXPECT_LE(worstDifference(first, shot(), 1024, 32, 24, 3), 7) << "the frame changed under the line";
    }
    const std::string saved = readFile("viewer.out").substr(0, readFile("viewer.out").find('\n'));
    ASSERT_EQ(runCommand("convert '" + saved + "' -depth 8 rgb:saved.rgb"), 0) << saved;
    EXPECT_EQ(worstDifference(first, readFile("saved.rgb"), 320, 0, 0, 1), 0);

    escapeEndsTheShow();
    const std::string kept = readFile(settingsFile);
    EXPECT_NE(kept.find("volume = 90\nmuted = yes\nreduce-flashing = yes\n"), std::string::npos) << kept;
}

// F turns reduced flashing on and off and the settings file keeps it; --reduce-flashing and
// --no-reduce-flashing win over the file, which then keeps what the show ended with.
TEST_F(WindowOnTestCard, ReducedFlashingIsKeptInTheSettingsFileAndTheOptionsWinOverIt)
{
    struct Run {
        const char* arguments;
        bool pressF;
        const char* kept;
    };
    const Run runs[] = {
        {"--window --start 12", true, "reduce-flashing = yes\n"},
        {"--window --start 12", true, "reduce-flashing = no\n"},
        {"--window --reduce-flashing", false, "reduce-flashing = yes\n"},
    };
    for (const Run& run : runs) {
        SCOPED_TRACE(std::string(run.arguments) + (run.pressF ? ", F" : ""));
        // A server of its own for each run: a second viewer on one server without a window
        // manager may not be given the text of its first key.
        Xvfb own;
        ASSERT_TRUE(own.ready()) << "Xvfb did not start";
        viewer = startViewer(own, "SDL_AUDIODRIVER=dummy", run.arguments);
        window = own.showWindow();
        ASSERT_FALSE(window.empty()) << readFile("viewer.log");
        // A second to load the segments before a key comes, as the other tests give.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        if (run.pressF) {
            // Started at 12 s, the show is playing once the window is not black: the test card
            // would show while the segments after it load, and events wait meanwhile.
            own.run("xdotool windowfocus --sync " + window);
            const auto playing = [&] {
                own.run("import -window root -depth 8 rgb:shot.rgb");
                const std::string shot = readFile("shot.rgb");
                return shot.size() == 1024u * 768u * 3u && shot.find_first_not_of('\0', (384 * 1024 + 32) * 3) <
                                                               static_cast<size_t>(385 * 1024 * 3);
            };
            for (int i = 0; i < 100 && !playing(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            own.run("xdotool key f");
            // Its line on the screen: F taken before Escape comes.
            bool said = false;
            for (int i = 0; i < 30 && !said; ++i) {
                own.run("import -window root -depth 8 rgb:shot.rgb");
                said = lineShown(readFile("shot.rgb"), 32, 24);
            }
            EXPECT_TRUE(said) << "F said nothing";
        }
        own.run("xdotool search --name '^VeskViewer$' windowfocus --sync key Escape");
        EXPECT_EQ(waitForExit(viewer, 10.0), 0) << readFile("viewer.log");
        EXPECT_NE(readFile(settingsFile).find(run.kept), std::string::npos) << readFile(settingsFile);
    }
    std::ofstream(settingsFile) << "reduce-flashing = yes\n";
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", "--window --no-reduce-flashing"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    escapeEndsTheShow();
    EXPECT_EQ(readFile(settingsFile).rfind("reduce-flashing = no\n", 0), 0u) << readFile(settingsFile);
}

// The first start, with no settings file, warns of the flashes over the test card, saying
// the key that softens them; a start once the file exists does not.
TEST_F(WindowOnTestCard, TheFirstStartWarnsOfTheFlashesOverTheTestCardAndNoLaterOne)
{
    std::filesystem::remove_all("config");
    // Each start on a server of its own, as a later viewer on one server without a window
    // manager may be slow to be seen.
    const auto shotAfterASecond = [&](bool firstStart) {
        Xvfb own;
        EXPECT_TRUE(own.ready()) << "Xvfb did not start";
        viewer = startViewer(own, "SDL_AUDIODRIVER=dummy", "--window", firstStart);
        EXPECT_FALSE(own.showWindow().empty()) << readFile("viewer.log");
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        own.run("import -window root -depth 8 rgb:shot.rgb");
        own.run("xdotool search --name '^VeskViewer$' windowfocus --sync key Escape");
        EXPECT_EQ(waitForExit(viewer, 10.0), 0) << readFile("viewer.log");
        return readFile("shot.rgb");
    };
    const std::string warned = shotAfterASecond(true);
    EXPECT_TRUE(lineShown(warned, 32, 24));
    EXPECT_GT(worstDifference(first, warned, 1024, 32, 24, 3), 7);
    ASSERT_TRUE(std::filesystem::is_regular_file(settingsFile));

    const std::string later = shotAfterASecond(false);
    EXPECT_FALSE(lineShown(later, 32, 24));
    EXPECT_LE(worstDifference(first, later, 1024, 32, 24, 3), 7);
}

// A settings file with a line the viewer cannot use says so on the screen as well as on
// standard error, for a show started without a terminal.
TEST_F(WindowOnTestCard, ASettingsLineThatCannotBeUsedIsSaidOverTheFrame)
{
    std::filesystem::create_directories("config/veskviewer");
    std::ofstream(settingsFile) << "volume = loud\n";
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", "--window"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    x.run("import -window root -depth 8 rgb:shot.rgb");
    x.run("import -window root settings-problem.png");
    EXPECT_TRUE(lineShown(readFile("shot.rgb"), 32, 24)) << "no line";
    EXPECT_NE(readFile("viewer.log").find("line 1: bad value for volume"), std::string::npos) << readFile("viewer.log");
    escapeEndsTheShow();
}

namespace {

// Whether the key list, shown by H over the window at (left, top) of `width` x `height`,
// lies inside it, clear of its edges: the window's border rows and columns as they were
// without it, pixels inside changed. One screenshot of each kept as `name`.png.
void keyListFits(const Xvfb& x, int left, int top, int width, int height, int screenWidth, const std::string& name)
{
    const auto shot = [&] {
        x.run("import -window root -depth 8 rgb:shot.rgb");
        return readFile("shot.rgb");
    };
    const std::string before = shot();
    x.run("xdotool search --name '^VeskViewer$' windowfocus --sync key h");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const std::string listed = shot();
    x.run("import -window root " + name + ".png");
    const auto pixel = [&](const std::string& picture, int px, int py) {
        return picture.substr((static_cast<size_t>(py) * screenWidth + px) * 3, 3);
    };
    int edgesChanged = 0, insideChanged = 0;
    for (int px = left; px < left + width; ++px) {
        for (int py : {top, top + 1, top + height - 2, top + height - 1})
            edgesChanged += pixel(before, px, py) != pixel(listed, px, py);
    }
    for (int py = top; py < top + height; ++py) {
        for (int px : {left, left + 1, left + width - 2, left + width - 1})
            edgesChanged += pixel(before, px, py) != pixel(listed, px, py);
        insideChanged += pixel(before, left + width / 2, py) != pixel(listed, left + width / 2, py);
    }
    EXPECT_EQ(edgesChanged, 0) << name;
    EXPECT_GT(insideChanged, height / 3) << name;
}

}  // namespace

// The key list fits a window of one frame and a full screen of 1920x1080.
TEST_F(WindowOnTestCard, TheKeyListFitsTheSmallestWindowAndALargeScreen)
{
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", "--window --scale 1 --start 12"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    x.run("xdotool windowfocus --sync " + window + " key space");
    std::this_thread::sleep_for(std::chrono::milliseconds(platform::lineMilliseconds + 300));
    const Geometry small = x.geometry(window);
    ASSERT_EQ(small.width, 320);
    ASSERT_EQ(small.height, 240);
    keyListFits(x, small.x, small.y, small.width, small.height, 1024, "keys-320x240");
    escapeEndsTheShow();

    Xvfb large("1920x1080");
    ASSERT_TRUE(large.ready()) << "Xvfb did not start";
    viewer = startViewer(large, "SDL_AUDIODRIVER=dummy", "--full-screen --start 12");
    ASSERT_FALSE(large.showWindow().empty()) << readFile("viewer.log");
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    large.run("xdotool search --name '^VeskViewer$' windowfocus --sync key space");
    std::this_thread::sleep_for(std::chrono::milliseconds(platform::lineMilliseconds + 300));
    keyListFits(large, 0, 0, 1920, 1080, 1920, "keys-1920x1080");
    large.run("xdotool search --name '^VeskViewer$' windowfocus --sync key Escape");
    EXPECT_EQ(waitForExit(viewer, 5.0), 0) << readFile("viewer.log");
}

// The window carries the show's icon, the package's 64x64 one, and holds to a minimum of
// one frame: made smaller, it is given its minimum back, so that the frame is never cut.
TEST_F(WindowOnTestCard, TheWindowHasTheShowsIconAndAMinimumOfOneFrame)
{
    ASSERT_NO_FATAL_FAILURE(show("SDL_AUDIODRIVER=dummy", "--window --scale 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));

    ASSERT_EQ(runCommand(bin + "/vesk-icon icon.png 64"), 0);
    ASSERT_EQ(runCommand("convert icon.png -depth 8 rgb:icon.rgb"), 0);
    const std::string packaged = readFile("icon.rgb");
    ASSERT_EQ(packaged.size(), 64u * 64u * 3u);
    std::istringstream property(x.run("xprop -id " + window + " -notype 32c _NET_WM_ICON"));
    std::string name, equals;
    property >> name >> equals;
    std::vector<uint64_t> values;
    for (std::string value; std::getline(property, value, ',');)
        values.push_back(std::strtoull(value.c_str(), nullptr, 10));
    ASSERT_EQ(values.size(), 2u + 64u * 64u) << name;
    EXPECT_EQ(values[0], 64u);
    EXPECT_EQ(values[1], 64u);
    size_t differing = 0;
    for (size_t i = 0; i < 64u * 64u; ++i) {
        const auto channel = [&](size_t c) { return uint64_t {static_cast<uint8_t>(packaged[i * 3 + c])}; };
        differing += values[2 + i] != (0xFF000000u | channel(0) << 16 | channel(1) << 8 | channel(2));
    }
    EXPECT_EQ(differing, 0u) << "pixels unlike the package's icon";

    EXPECT_NE(x.run("xprop -id " + window + " WM_NORMAL_HINTS").find("minimum size: 320 by 240"), std::string::npos);
    x.run("xdotool windowsize --sync " + window + " 200 150");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Geometry held = x.geometry(window);
    EXPECT_EQ(held.width, 320);
    EXPECT_EQ(held.height, 240);
    escapeEndsTheShow();
}
