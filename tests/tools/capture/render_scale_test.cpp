// The show drawn at a larger render scale, as vesk-capture writes it: what stays exact, and
// where the device's drawing lands.
#include "display/flash_limit.h"
#include "segments/screen_quad.h"
#include "segments/show_random.h"
#include "tests/support/processes.h"
#include "tests/support/show_harness.h"
#include "tests/support/test_pack.h"
#include "tests/tools/capture/capture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

const std::string capture = std::string(VESK_BIN_DIR) + "/vesk-capture";

// The frames shown at `times`, raw, at render scale `scale`, into `out`; frames.csv's rows.
std::vector<CsvRow> captureAt(const std::string& out, int scale, const std::string& times, float seconds)
{
    std::string log;
    const std::string command = capture + " --out " + out + " --render-scale " + std::to_string(scale) +
                                " --raw --at " + times + " --seconds " + std::to_string(seconds);
    EXPECT_EQ(runCommand(command, &log), 0) << command << "\n" << log;
    std::string header;
    return readCsv(out + "/frames.csv", &header);
}

// A frame of 320 x 240 positions, each `scale` x `scale` pixels.
struct ScaledFrame {
    std::vector<uint16_t> pixels;
    int scale;
    uint16_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * 320 * scale + x]; }
};

class RenderScale : public testing::TestWithParam<int> {
protected:
    void SetUp() override { writeShowData(".", {}, false); }
    ScratchDirectory folder {currentTestName()};
};

}  // namespace

// Whatever the show writes through a lock of the back buffer, and the device's clears, cover
// every pixel of their position's block: Segment 1 is its 1x frames blown up, and so are
// Segments 2 and 3 wherever no screen quad of the device lies, with the very timeline and
// generator draws of the 1x show.
TEST_P(RenderScale, PicturesAreThe1xFramesWithEachPixelABlock)
{
    const int n = GetParam();
    // The test card held and fading; the picture fading in, held and out under the dirt;
    // the slides and the sprite before Segment 3's overlay (after 34 s).
    const std::string times = "0,4,8.5,9.9,10.2,12,14,16.5,18.9,19.5,21,24,27,30,33.9";
    const std::vector<CsvRow> plain = captureAt("plain", 1, times, 34.0f);
    const std::vector<CsvRow> scaled = captureAt("scaled", n, times, 34.0f);
    EXPECT_EQ(readFile("plain/frames.csv"), readFile("scaled/frames.csv"));
    ASSERT_EQ(plain.size(), scaled.size());
    int frames = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i].file.empty())
            continue;
        ++frames;
        const std::vector<uint16_t> small = readRaw("plain/" + plain[i].file);
        const ScaledFrame big {readRaw("scaled/" + scaled[i].file), n};
        ASSERT_EQ(small.size(), 320u * 240u);
        ASSERT_EQ(big.pixels.size(), small.size() * n * n);
        // Segment 2's dirt quad starts at (a, c) of the frame's first draws; the strips left
        // of and above it are the picture's alone where every pixel of a block lies outside.
        const float t = std::strtof(plain[i].seconds.c_str(), nullptr);
        double left = 320.0, top = 240.0;
        if (t >= 10.0f && t < 19.0f) {
            setShowRandomState(plain[i].randomState);
            const DirtJitter jitter = nextDirtJitter();
            left = jitter.a;
            top = jitter.c;
        }
        const auto outside = [n](int x, double edge) { return (x + 1.0) * n - 1.0 < edge * n - 0.01; };
        int compared = 0, differing = 0;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                if (!outside(x, left) && !outside(y, top))
                    continue;
                ++compared;
                bool same = true;
                for (int j = 0; j < n; ++j)
                    for (int k = 0; k < n; ++k)
                        same &= big.at(x * n + k, y * n + j) == small[static_cast<size_t>(y) * 320 + x];
                differing += !same;
            }
        }
        EXPECT_EQ(differing, 0) << plain[i].file << " at " << t << " s, of " << compared;
        if (t >= 10.0f && t < 19.0f) {
            EXPECT_GT(compared, 0) << plain[i].file;
        }
    }
    EXPECT_EQ(frames, 15);
}

INSTANTIATE_TEST_SUITE_P(Scales, RenderScale, testing::Values(2, 3, 4),
                         [](const testing::TestParamInfo<int>& info) { return "x" + std::to_string(info.param); });

// Started later, a run at render scale 2 has the straight run's frames there, the 3D too;
// with reduced flashing the flash at 46 s is softened at that size as at 1x.
TEST(RenderScaleOptions, FromAndReducedFlashingWorkAtALargerScale)
{
    ScratchDirectory folder(currentTestName());
    writeShowData(".", {}, false);
    const std::string times = "44.5,45,49.5,53";
    const std::vector<CsvRow> straight = captureAt("straight", 2, times, 53.1f);
    std::string log;
    ASSERT_EQ(runCommand(capture + " --out later --render-scale 2 --raw --from 44 --at " + times + " --seconds 53.1", &log), 0)
        << log;
    std::string header;
    int same = 0;
    for (const CsvRow& row : readCsv("later/frames.csv", &header)) {
        if (row.file.empty())
            continue;
        const CsvRow& expected = straight[static_cast<size_t>(row.index) - 1];
        EXPECT_EQ(row.file, expected.file);
        EXPECT_TRUE(readFile("later/" + row.file) == readFile("straight/" + expected.file)) << row.file;
        ++same;
    }
    EXPECT_EQ(same, 4);

    // Every frame from 45.5 s to 46.5 s: the flash's brightness in one step, or softened.
    const auto steepest = [](const std::string& out, bool reduce) {
        std::string said;
        EXPECT_EQ(runCommand(capture + " --out " + out + " --render-scale 2 --raw --every 1 --from 45.5 --seconds 46.5" +
                                 (reduce ? " --reduce-flashing" : ""),
                             &said),
                  0)
            << said;
        std::string header;
        float before = -1.0f, largest = 0.0f;
        for (const CsvRow& row : readCsv(out + "/frames.csv", &header)) {
            const std::vector<uint16_t> frame = readRaw(out + "/" + row.file);
            EXPECT_EQ(frame.size(), 640u * 480u);
            const float level = meanRelativeLuminance(frame.data(), 640, 640, 480, true);
            if (before >= 0.0f)
                largest = std::max(largest, std::fabs(level - before));
            before = level;
        }
        return largest;
    };
    EXPECT_GT(steepest("plain", false), 0.2f);
    EXPECT_LE(steepest("gentle", true), FlashLimiter::step + 0.01f);
}
