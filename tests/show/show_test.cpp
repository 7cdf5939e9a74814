// The whole show on the headless backend: entry point, loop, timeline and failures.
#include "show/show.h"
#include "segments/show_random.h"
#include "show/show_clock.h"
#include "show/timeline.h"
#include "assets/image16.h"
#include "platform/backends/headless/headless_backend.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/show_harness.h"

#include "tests/support/processes.h"
#include "common/files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One run of the show until Escape at `escapeAt` show seconds.
struct ShowRun {
    explicit ShowRun(const platform::HeadlessOptions& options = {}) : backend(options)
    {
        seconds.reserve(1 << 16);  // the frame loop's own allocations are what is counted
        last.reserve(320 * 240);
        backend.onFrame = [this](const platform::FrameView& view) {
            seconds.push_back(gDisplay ? gDisplay->seconds : -1.0f);
            last.assign(reinterpret_cast<const uint16_t*>(view.pixels),
                        reinterpret_cast<const uint16_t*>(view.pixels) + 320 * 240);
            if (seconds.size() == 1)
                first = last;
            if (onFrame)
                onFrame();
        };
        backend.onPoll = [this] {
            if (onPoll)
                onPoll();
            if (!escaped && gDisplay && gDisplay->seconds >= escapeAt) {
                escaped = true;
                backend.pressKey(27);
            }
        };
        platform::setBackend(&backend);
    }
    ~ShowRun() { platform::setBackend(nullptr); }

    int run() { return showMain(nullptr, nullptr, nullptr, 0); }

    platform::HeadlessBackend backend;
    float escapeAt = 12.0f;
    bool escaped = false;
    std::vector<float> seconds;  // Display::seconds at each Flip: the time the frame was chosen by
    std::vector<uint16_t> first;
    std::vector<uint16_t> last;  // the frame last presented
    std::function<void()> onFrame;
    std::function<void()> onPoll;
};

// The show must end the process itself with `code`: a run that returns exits with 10 or more.
void expectShowExits(int code, const char* pattern, const platform::HeadlessOptions& options = {})
{
    EXPECT_EXIT(
        {
            ShowRun show(options);
            std::exit(show.run() + 10);
        },
        testing::ExitedWithCode(code), pattern);
}

}  // namespace

TEST(Show, RunsTheTimelineUntilEscape)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".", {{"MIRE.JPG", rgbJpeg(320, 240, gradientPicture(320, 240), 80)}});
    ShowRun show;
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(gDisplay, nullptr);  // released and deleted on Escape
    ASSERT_GT(show.seconds.size(), 700u);
    EXPECT_EQ(show.seconds[0], 0.0f);  // the opening frame, before the rest loads
    EXPECT_EQ(show.seconds[1], 16.0f * 0.001f);  // one virtual frame of 16 ms after the reset
    for (size_t i = 2; i < show.seconds.size(); ++i)
        ASSERT_GT(show.seconds[i], show.seconds[i - 1]) << i;
    EXPECT_GE(show.seconds.back(), 11.9f);
    EXPECT_LT(show.seconds.back(), 12.0f);

    Image16* card = loadImage16("datas.pac", PackDirectory, "MIRE.JPG", true);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(std::memcmp(show.first.data(), card, 320 * 240 * 2), 0);
    std::free(card);
}

TEST(Show, DrawsNothingWhileInactiveAndCarriesOnAtTheCurrentTime)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    ShowRun show;
    show.escapeAt = 30.0f;
    int polls = 0;
    size_t framesWhenLeft = 0;
    show.onPoll = [&] {
        ++polls;
        if (polls == 300) {
            framesWhenLeft = show.seconds.size();
            platform::postWindowMessage(WM_ACTIVATEAPP, 0, 0);
        }
        if (polls == 600) {
            EXPECT_EQ(show.seconds.size(), framesWhenLeft);  // no frame while inactive
            show.backend.skipTime(20000);                    // the clock and music go on meanwhile
            platform::postWindowMessage(WM_ACTIVATEAPP, 1, 0);
        }
    };
    EXPECT_EQ(show.run(), 0);
    ASSERT_GT(show.seconds.size(), framesWhenLeft + 1);
    EXPECT_GT(show.seconds[framesWhenLeft + 1] - show.seconds[framesWhenLeft], 20.0f);
}

TEST(Show, TheFrameLoopAllocatesNothing)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    ShowRun show;
    show.escapeAt = 50.0f;
    std::vector<long> allocated;  // by the end of each frame
    allocated.reserve(1 << 16);
    show.onFrame = [&] { allocated.push_back(allocations::counted()); };
    allocations::startCounting();
    EXPECT_EQ(show.run(), 0);
    allocations::stopCounting();
    ASSERT_EQ(allocated.size(), show.seconds.size());
    // Every frame of every segment from the loop's second frame on, but for the first frame
    // of Segments 2 to 4: their start makes what they need once (Segment 4's vertex buffers).
    for (size_t i = 2; i < allocated.size(); ++i) {
        const bool starts = segmentAt(show.seconds[i]) != segmentAt(show.seconds[i - 1]);
        if (!starts) {
            ASSERT_EQ(allocated[i], allocated[i - 1]) << "frame " << i + 1 << " at " << show.seconds[i] << " s";
        }
    }
    EXPECT_GE(show.seconds.back(), 49.9f);
}

TEST(Show, PlaysOnWithoutItsTextures)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    // A pack that covers rows up to the scene: the material texture, the dirt and the
    // flash are missing, so those rectangles are drawn untextured.
    PackContents entries = readPackEntries("datas.pac");
    writeTestPack("datas.pac", entries, 85);
    testing::internal::CaptureStderr();
    ShowRun show;
    show.escapeAt = 62.0f;
    EXPECT_EQ(show.run(), 0);
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("z: error while loading: KORVELINS.JPG"), std::string::npos) << messages;
    EXPECT_NE(messages.find("z: error while loading: KORVELINS2.JPG"), std::string::npos) << messages;
    EXPECT_NE(messages.find("z: error while loading: MAT12.JPG"), std::string::npos) << messages;
    EXPECT_GE(show.seconds.back(), 61.9f);
}

TEST(ShowDeathTest, AMissingEmptyOrUnreadablePackReportsEachPictureAndTheSceneWithStatusOne)
{
    const std::pair<const char*, std::function<void()>> packs[] = {
        {"missing", [] {}},
        {"empty", [] { std::fclose(std::fopen("datas.pac", "wb")); }},
        {"a folder", [] { std::filesystem::create_directory("datas.pac"); }},
    };
    for (const auto& [name, make] : packs) {
        ScratchDirectory folder(currentTestName() + "." + name);
        make();
        // The missing soundtrack is named, every picture is reported and none decoded; without
        // its scene the show ends in order.
        EXPECT_EXIT(
            {
                ShowRun show;
                std::exit(show.run() + 10 * static_cast<int>(show.seconds.size() != 1));
            },
            testing::ExitedWithCode(1),
            "^[^\n]*/Musiques.mo3: cannot be played \\(No such file or directory\\); the show goes on without "
            "sound\nMIRE.JPG: JPG\n(.|\n)*Error: beurk\n$")
            << name;
    }
}

TEST(ShowDeathTest, ATruncatedPackEndsWhereThePicturesStop)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".", {{"MIRE.JPG", rgbJpeg(320, 240, gradientPicture(320, 240), 80)}});
    // Cut inside the test card: it decodes with a warning; the next picture has no bytes at all.
    std::filesystem::resize_file("datas.pac", 1310832 + 4 + 3000);
    expectShowExits(1, "Premature end of JPEG file(.|\n)*Empty input file");
}

TEST(ShowDeathTest, ACorruptPictureEndsWithTheLibrarysMessage)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".", {{"MIRE.JPG", {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0x12, 0x34}}});
    expectShowExits(1, "JPEG|Bogus|marker");
}

TEST(ShowDeathTest, NoDisplayEndsWithTheWindowMessage)
{
    ScratchDirectory folder(currentTestName());
    platform::HeadlessOptions options;
    options.display = false;
    expectShowExits(1, "^Error: Displaying window impossible.\n$", options);
}

TEST(ShowDeathTest, NoSoundOutputEndsWithTheModuleMessage)
{
    ScratchDirectory folder(currentTestName());
    platform::HeadlessOptions options;
    options.audio = false;
    expectShowExits(1, "^Error: Impossible to play the module : \nDevice Busy \\(WinAmp \\?\\)\n$", options);
}

namespace {

// One damaged or hostile input: what is done to the stand-in data, freshly made, then how
// the show must end (the run reaching Escape exits with playedOn) and what standard error
// must show and must not.
struct HostileCase {
    const char* name;
    std::function<void()> damage;
    int exitCode;
    const char* messages;  // regular expression
    const char* never = nullptr;
};

constexpr int playedOn = 10;
constexpr int quitOnFailure = playedOn + 1;  // the loop ended on a failure's quit, status 1

std::vector<uint8_t> packEntry(const std::string& name) { return readPackEntries("datas.pac").at(name); }

void replaceEntry(const std::string& name, const std::vector<uint8_t>& bytes)
{
    PackContents entries = readPackEntries("datas.pac");
    entries[name] = bytes;
    writeTestPack("datas.pac", entries);
}

void replaceFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    if (!writeFile(name, bytes))
        throw std::runtime_error("cannot write " + name);
}

void replaceWithFifo(const std::string& name)
{
    std::filesystem::remove(name);
    if (mkfifo(name.c_str(), 0600) != 0)
        throw std::runtime_error("cannot make a FIFO " + name);
}

void replaceWithFolder(const std::string& name)
{
    std::filesystem::remove(name);
    std::filesystem::create_directory(name);
}

void cutPack(uintmax_t size) { std::filesystem::resize_file("datas.pac", size); }

std::vector<uint8_t> smallPicture(int width, int height) { return flatJpeg(width, height, 200, 40, 90); }

const char* const alphaMap = "MAT12A.JPG";  // the loose map the stand-in scene's material names
constexpr uint32_t mireAt = 1310832;        // the test card's row in the directory
constexpr uint32_t lastEntryAt = 1436551;

const HostileCase hostileCases[] = {
    // Pictures smaller than their segment takes are let go like missing ones.
    {"TestCard16x16", [] { replaceEntry("MIRE.JPG", smallPicture(16, 16)); }, playedOn,
     "^MIRE.JPG: picture of 16x16 pixels, where the show takes 320 wide and 240 or more tall\n$"},
    {"TestCard1x1", [] { replaceEntry("MIRE.JPG", smallPicture(1, 1)); }, playedOn, "^MIRE.JPG: picture of 1x1 pixels"},
    {"TestCard640x60", [] { replaceEntry("MIRE.JPG", smallPicture(640, 60)); }, playedOn, "^MIRE.JPG: picture of 640x60 pixels"},
    {"TestCard80x480", [] { replaceEntry("MIRE.JPG", smallPicture(80, 480)); }, playedOn, "^MIRE.JPG: picture of 80x480 pixels"},
    {"ShortFrame", [] { replaceEntry("TUBLO0004.JPG", smallPicture(200, 100)); }, playedOn, "^TUBLO0004.JPG: picture of 200x100 pixels"},
    // Sizes a header declares beyond any the show takes are refused before anything is allocated.
    {"TestCardDeclared30000x30000", [] { replaceEntry("MIRE.JPG", withDeclaredSize(packEntry("MIRE.JPG"), 30000, 30000)); },
     playedOn, "^MIRE.JPG: picture of 30000x30000 pixels, larger than the 4096x4096 the show takes\n$"},
    {"FrameDeclared65500x65500", [] { replaceEntry("TUBLO0003.JPG", withDeclaredSize(packEntry("TUBLO0003.JPG"), 65500, 65500)); },
     playedOn, "^TUBLO0003.JPG: picture of 65500x65500 pixels, larger"},
    {"TextureDeclared65500x8", [] { replaceEntry("KORVELINS.JPG", withDeclaredSize(packEntry("KORVELINS.JPG"), 65500, 8)); },
     playedOn, "^KORVELINS.JPG: picture of 65500x8 pixels, larger"},
    {"AlphaMapDeclared8x30000", [] { replaceFile(alphaMap, withDeclaredSize(readBytes(alphaMap), 8, 30000)); },
     playedOn, "^MAT12A.JPG: picture of 8x30000 pixels, larger than the 4096x4096 the show takes\n$"},
    // The alpha map is read to its end marker before its file is closed.
    {"AlphaMapLongCommentAtTheEnd", [] { replaceFile(alphaMap, withCommentBeforeEnd(readBytes(alphaMap), 9000)); },
     playedOn, "^$", "Premature end"},
    // Files that are not regular files are refused at once, never read or waited on; the
    // soundtrack is named with the reason, and the show plays on silently.
    {"ModuleIsAFolder", [] { replaceWithFolder("Musiques.mo3"); }, playedOn,
     "^[^\n]*/Musiques.mo3: cannot be played \\(a folder\\); the show goes on without sound\n$"},
    {"ModuleIsAFifo", [] { replaceWithFifo("Musiques.mo3"); }, playedOn,
     "^[^\n]*/Musiques.mo3: cannot be played \\(not a regular file\\); the show goes on without sound\n$"},
    {"AlphaMapIsAFifo", [] { replaceWithFifo(alphaMap); }, playedOn, "^z: error while loading: MAT12A.JPG\n$"},
    {"AlphaMapIsAFolder", [] { replaceWithFolder(alphaMap); }, playedOn, "^z: error while loading: MAT12A.JPG\n$"},
    {"PackIsAFifo", [] { replaceWithFifo("datas.pac"); }, quitOnFailure, "^MIRE.JPG: JPG\n(.|\n)*Error: beurk\n$"},
    {"PackIsAFolder", [] { replaceWithFolder("datas.pac"); }, quitOnFailure, "^MIRE.JPG: JPG\n(.|\n)*Error: beurk\n$"},
    // Pictures the library cannot decode end the show with its message.
    {"CorruptTexture", [] { replaceEntry("KORVELINS.JPG", {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0x12, 0x34}); }, 1, "JPEG|Bogus|marker"},
    {"CorruptAlphaMap", [] { replaceFile(alphaMap, {0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x03, 0xFF}); }, 1, "JPEG|Bogus|marker|Huffman"},
    // The pack cut short anywhere: an entry with no bytes at all ends the show with the
    // library's message; one cut inside its scans decodes with a warning.
    {"PackEmpty", [] { cutPack(0); }, quitOnFailure, "^MIRE.JPG: JPG\n(.|\n)*Error: beurk\n$"},
    {"PackCutInItsCount", [] { cutPack(2); }, quitOnFailure, "^MIRE.JPG: JPG\n(.|\n)*Error: beurk\n$"},
    {"PackCutAfterItsCount", [] { cutPack(4); }, 1, "^datas.pac: MIRE.JPG: Empty input file\n$"},
    {"PackCutInTheTestCardsSize", [] { cutPack(mireAt + 2); }, 1, "^datas.pac: MIRE.JPG: Empty input file\n$"},
    {"PackCutInTheTestCardsHeader", [] { cutPack(mireAt + 4 + 60); }, 1, "Premature end of JPEG file"},
    {"PackCutInTheLastEntry", [] { cutPack(lastEntryAt + 4 + 2000); }, playedOn, "^Premature end of JPEG file\n$"},
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

class HostileInputDeathTest : public testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(HostileInputDeathTest, EndsAsTheShowShouldWithoutAFault)
{
    const HostileCase& c = GetParam();
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    c.damage();
    platform::HeadlessOptions options;
    options.fps = 4;  // past the last segment's start in few frames
    using testing::HasSubstr;
    using testing::Not;
    const testing::Matcher<const std::string&> output =
        testing::AllOf(testing::ContainsRegex(c.messages), Not(HasSubstr("Sanitizer")), Not(HasSubstr("runtime error")),
                       Not(HasSubstr(c.never ? c.never : "\n\n")));
    EXPECT_EXIT(
        {
            alarm(120);  // a run that hangs is killed and fails
            ShowRun show(options);
            show.escapeAt = 45.0f;
            std::exit(show.run() + playedOn);
        },
        testing::ExitedWithCode(c.exitCode), output);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInputDeathTest, testing::ValuesIn(hostileCases),
                         [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

namespace {

// The show from `from` seconds on the stand-in data at 60 frames a second.
struct ShowFrom : ShowRun {
    static platform::HeadlessOptions startingAt(float from)
    {
        gShowSettings.startFrame = firstFrameAtSeconds(from, 60);
        platform::HeadlessOptions options;
        options.firstFrame = gShowSettings.startFrame;
        return options;
    }
    explicit ShowFrom(float from) : ShowRun(startingAt(from)) {}
    ~ShowFrom() { gShowSettings = {}; }
};

// Mean relative luminance of each frame of Segment 4's first `seconds`, from a show run in a
// process of its own (a process runs the show once: its segments live to the end).
std::vector<float> segment4Luminance(bool reduceFlashing, float seconds)
{
    const std::string file = reduceFlashing ? "gentle.levels" : "plain.levels";
    EXPECT_EXIT(
        {
            gShowSettings.reduceFlashing = reduceFlashing;
            ShowFrom show(42.0f);
            show.escapeAt = 42.0f + seconds;
            std::vector<float> levels;
            levels.reserve(4000);
            show.onFrame = [&] { levels.push_back(meanRelativeLuminance(show.last.data(), 320, 320, 240, true)); };
            const int status = show.run();
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(levels.data()), static_cast<std::streamsize>(levels.size() * sizeof(float)));
            std::exit(status);
        },
        testing::ExitedWithCode(0), "");
    const std::string bytes = readFile(file);
    std::vector<float> levels(bytes.size() / sizeof(float));
    std::memcpy(levels.data(), bytes.data(), levels.size() * sizeof(float));
    return levels;
}

// WCAG's transitions: swings of at least `size` between a local extreme and the next, each
// counted at the frame it completes.
std::vector<size_t> transitions(const std::vector<float>& levels, float size)
{
    std::vector<size_t> found;
    float extreme = levels.empty() ? 0.0f : levels[0];
    int direction = 0;  // of the swing under way: 1 up, -1 down
    for (size_t i = 0; i < levels.size(); ++i) {
        const float v = levels[i];
        if ((direction >= 0 && v > extreme) || (direction <= 0 && v < extreme))
            extreme = v;
        if (std::fabs(v - extreme) >= size && (v < extreme ? direction >= 0 : direction <= 0)) {
            found.push_back(i);
            direction = v < extreme ? -1 : 1;
            extreme = v;
        }
    }
    return found;
}

}  // namespace

TEST(ShowClockDeathTest, ReducedFlashingKeepsSegment4BelowTheFlashThreshold)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    const auto largestChange = [](const std::vector<float>& levels) {
        float largest = 0.0f;
        for (size_t i = 1; i < levels.size(); ++i)
            largest = std::max(largest, std::fabs(levels[i] - levels[i - 1]));
        return largest;
    };
    // The first flash, 2 s into the cycle, as the show has it; then two whole cycles softened.
    const std::vector<float> plain = segment4Luminance(false, 2.5f);
    ASSERT_GE(plain.size(), 150u);
    EXPECT_GT(largestChange(plain), 0.2f);
    const std::vector<float> gentle = segment4Luminance(true, 36.0f);
    ASSERT_GE(gentle.size(), 36u * 60u);
    EXPECT_LT(largestChange(gentle), 0.1f);
    const std::vector<size_t> swings = transitions(gentle, 0.1f);
    for (size_t i = 0; i + 3 < swings.size(); ++i)
        EXPECT_GT(swings[i + 3] - swings[i], 60u) << "four large changes within a second from frame " << swings[i];
    // Only the flash and the frames about it change.
    size_t untouched = 0;
    for (size_t i = 0; i < plain.size(); ++i)
        untouched += plain[i] == gentle[i];
    EXPECT_GT(untouched, plain.size() * 9 / 10);
}

// Paused by Space, stepped by '.', moved by the arrows, Page Down and Home, each checked on
// the frames the show presents.
TEST(ShowClock, TheKeysPauseStepAndSetTheShowTime)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    ShowRun show;
    show.escapeAt = 1.0e6f;
    struct Action {
        const char* name;
        std::function<void()> press;
        std::function<void()> check;  // after the frame it brings
    };
    const auto key = [](WPARAM k) { return [k] { platform::postWindowMessage(WM_KEYDOWN, k, 0); }; };
    const auto character = [&](char c) { return [&show, c] { show.backend.pressKey(c); }; };
    std::vector<uint16_t> ahead;
    float pausedAt = 0.0f;
    const std::vector<Action> actions = {
        {"'.'", character('.'),
         [&] { EXPECT_NEAR(show.seconds.back(), pausedAt + 1.0f / 60.0f, 0.002f) << "one frame on"; }},
        {"Right", key(VK_RIGHT), [&] { ahead = show.last; }},
        {"Right", key(VK_RIGHT), [&] {}},
        {"Left", key(VK_LEFT), [&] { EXPECT_TRUE(show.last == ahead) << "Right then Left: the same frame"; }},
        {"Home", key(VK_HOME), [&] { EXPECT_TRUE(show.last == show.first) << "Home: the test card"; }},
        {"Page Down", key(VK_NEXT), [&] { EXPECT_EQ(show.seconds.back(), showSeconds(10000)); }},
        {"Page Down", key(VK_NEXT), [&] { EXPECT_EQ(show.seconds.back(), showSeconds(19000)); }},
        {"Page Up", key(VK_PRIOR), [&] { EXPECT_EQ(show.seconds.back(), showSeconds(10000)); }},
    };
    // 0: playing until Segment 2; 1: paused, waiting; then each action in turn.
    size_t stage = 0, framesBefore = 0, polls = 0;
    show.onPoll = [&] {
        if (stage == 0) {
            if (!gDisplay || gDisplay->seconds < 12.0f)
                return;
            show.backend.pressKey(' ');
            framesBefore = show.seconds.size();
            stage = 1;
            return;
        }
        if (stage == 1) {
            ASSERT_EQ(show.seconds.size(), framesBefore) << "a frame while paused";
            if (++polls < 200)
                return;
            EXPECT_TRUE(showPaused());
            pausedAt = show.seconds.back();
        } else if (stage <= actions.size() + 1) {
            if (show.seconds.size() == framesBefore)
                return;
            ASSERT_EQ(show.seconds.size(), framesBefore + 1) << actions[stage - 2].name << ": one frame";
            actions[stage - 2].check();
        }
        if (stage == actions.size() + 1) {
            show.backend.pressKey(27);
            ++stage;
            return;
        }
        if (stage > actions.size() + 1)
            return;
        framesBefore = show.seconds.size();
        actions[stage - 1].press();
        ++stage;
    };
    EXPECT_EQ(show.run(), 0);
    EXPECT_EQ(stage, actions.size() + 2);
}

// A catch-up to a day into the show, as --start 86400 asks, gives way at once to Escape and to
// the window's close (what the window backend posts for it): the show ends long before the
// time it was going to, with status 0 and no frame. Each show in a process of its own.
TEST(ShowClockDeathTest, ALongCatchUpEndsOnEscapeOrTheWindowsClose)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    for (const UINT message : {UINT {WM_CHAR}, UINT {WM_CLOSE}}) {
        EXPECT_EXIT(
            {
                ShowFrom show(maxShowSeconds);
                show.escapeAt = 1.0e6f;
                float reached = 0.0f;
                bool ended = false;
                show.onPoll = [&] {
                    if (!gDisplay)
                        return;
                    reached = std::max(reached, gDisplay->seconds);
                    // Well into the catch-up, which sets the time of each frame it passes.
                    if (!ended && gDisplay->seconds > 5.0f) {
                        ended = true;
                        platform::postWindowMessage(message, message == WM_CHAR ? 27 : 0, 0);
                    }
                };
                const int status = show.run();
                std::fprintf(stderr, "status %d, %zu frames, the catch-up reached %.1f s\n", status, show.seconds.size(),
                             static_cast<double>(reached));
                std::exit(status == 0 && ended && reached < 60.0f && show.seconds.empty() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << (message == WM_CHAR ? "Escape" : "the close");
    }
}

// Times asked for in a burst are worked out once, the last of them: a hundred Right presses
// at once bring the show 500 s on in a single catch-up, and the next frame is there.
TEST(ShowClock, ABurstOfSeeksLandsOnTheLastTimeAskedFor)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".");
    ShowRun show;
    show.escapeAt = 1.0e6f;
    size_t framesBefore = 0;
    uint32_t asked = 0;
    bool pressed = false;
    show.onPoll = [&] {
        if (!pressed && show.seconds.size() >= 30) {
            pressed = true;
            framesBefore = show.seconds.size();
            asked = shownTime() + 100 * 5000;
            for (int i = 0; i < 100; ++i)
                platform::postWindowMessage(WM_KEYDOWN, VK_RIGHT, 0);
        } else if (pressed && !show.escaped && show.seconds.size() > framesBefore) {
            show.escaped = true;
            show.backend.pressKey(27);
        }
    };
    EXPECT_EQ(show.run(), 0);
    ASSERT_EQ(show.seconds.size(), framesBefore + 1);
    EXPECT_EQ(show.seconds.back(), showSeconds(frameMilliseconds(firstFrameAt(asked, 60), 60)));
}
