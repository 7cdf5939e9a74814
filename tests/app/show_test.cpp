// The whole show on the headless backend: entry point, loop, timeline and failures.
#include "app/show.h"
#include "app/timeline.h"
#include "assets/image16.h"
#include "platform/backends/headless/headless_backend.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// One run of the show until Escape at `escapeAt` show seconds.
struct ShowRun {
    explicit ShowRun(const platform::HeadlessOptions& options = {}) : backend(options)
    {
        seconds.reserve(1 << 16);  // the frame loop's own allocations are what is counted
        backend.onFrame = [this](const platform::FrameView& view) {
            seconds.push_back(gDisplay ? gDisplay->seconds : -1.0f);
            if (seconds.size() == 1)
                first.assign(reinterpret_cast<const uint16_t*>(view.pixels),
                             reinterpret_cast<const uint16_t*>(view.pixels) + 320 * 240);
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
        // Every picture is reported and none decoded; without its scene the show ends in order.
        EXPECT_EXIT(
            {
                ShowRun show;
                std::exit(show.run() + 10 * static_cast<int>(show.seconds.size() != 1));
            },
            testing::ExitedWithCode(1), "^MIRE.JPG: JPG\n(.|\n)*Error: beurk\n$")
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
