// vesk-capture end to end: the show's frames, frames.csv and the soundtrack on a test pack.
#include "assets/image16.h"
#include "display/pixels.h"
#include "segments/show_random.h"
#include "tests/support/processes.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const std::string capture = std::string(VESK_BIN_DIR) + "/vesk-capture";

struct CsvRow {
    long index;
    std::string seconds;
    uint32_t randomState;
    std::string file;
};

std::vector<CsvRow> readCsv(const std::string& path, std::string* header)
{
    std::istringstream text(readFile(path));
    std::getline(text, *header);
    std::vector<CsvRow> rows;
    std::string line;
    while (std::getline(text, line)) {
        std::istringstream fields(line);
        CsvRow row;
        std::string index, state;
        std::getline(fields, index, ',');
        std::getline(fields, row.seconds, ',');
        std::getline(fields, state, ',');
        std::getline(fields, row.file);
        row.index = std::stol(index);
        row.randomState = static_cast<uint32_t>(std::stoul(state));
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint16_t> readRaw(const std::string& path)
{
    const std::string bytes = readFile(path);
    std::vector<uint16_t> pixels(bytes.size() / 2);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    return pixels;
}

class Capture : public testing::Test {
protected:
    void SetUp() override
    {
        writeShowData(".", {{"MIRE.JPG", rgbJpeg(320, 240, gradientPicture(320, 240), 80)}}, false);
    }
    ScratchDirectory folder {currentTestName()};
};

}  // namespace

TEST_F(Capture, WritesTheOpeningAndTheFadeAsSegment1ShowsThem)
{
    for (const char* format : {"565", "555"}) {
        const std::string out = std::string("out") + format;
        std::string log;
        ASSERT_EQ(runCommand(capture + " --seconds 11 --at 0,9.9 --raw --png --format " + format + " --out " + out, &log), 0)
            << log;
        std::string header;
        const std::vector<CsvRow> rows = readCsv(out + "/frames.csv", &header);
        EXPECT_EQ(header, "index,seconds,random_state,file");
        ASSERT_GT(rows.size(), 600u);
        const bool is565 = std::string(format) == "565";
        Image16* card = loadImage16("datas.pac", PackDirectory, "MIRE.JPG", is565);
        ASSERT_NE(card, nullptr);

        // The opening frame is the picture itself.
        EXPECT_EQ(rows[0].index, 1);
        EXPECT_EQ(rows[0].file, "frame-000001.png");
        std::vector<uint16_t> frame = readRaw(out + "/frame-000001.rgb16");
        ASSERT_EQ(frame.size(), 320u * 240u);
        EXPECT_EQ(std::memcmp(frame.data(), card, 320 * 240 * 2), 0);
        EXPECT_TRUE(std::filesystem::exists(out + "/frame-000001.png"));

        // The first frame chosen at 9.9 s or later carries the fade of its time.
        size_t at = 0;
        while (std::strtof(rows[at].seconds.c_str(), nullptr) < 9.9f)
            ++at;
        const float t = std::strtof(rows[at].seconds.c_str(), nullptr);
        ASSERT_FALSE(rows[at].file.empty());
        frame = readRaw(out + "/" + rows[at].file.substr(0, rows[at].file.size() - 4) + ".rgb16");
        const uint32_t level = static_cast<uint8_t>(static_cast<int32_t>((t - 8.0f) * 0.5f * 255.0f));
        const PixelShifts s = pixelShifts(is565);
        for (int i = 0; i < 320 * 240; ++i) {
            const uint32_t r = (card[i] >> s.redShift) & 0xF8, g = (card[i] >> s.greenShift) & s.greenMask,
                           b = (card[i] << 3) & 0xFF;
            ASSERT_EQ(frame[i], packPixel(r - ((r * level) >> 8), g - ((g * level) >> 8), b - ((b * level) >> 8), s))
                << format << " pixel " << i;
        }
        std::free(card);
    }
}

TEST_F(Capture, ListsEveryFrameWithItsExactTimeAndState)
{
    ASSERT_EQ(runCommand(capture + " --seconds 12 --every 100 --fps 50"), 0);
    std::string header;
    const std::vector<CsvRow> rows = readCsv("capture/frames.csv", &header);
    ASSERT_GT(rows.size(), 590u);
    float previous = -1.0f;
    for (size_t i = 0; i < rows.size(); ++i) {
        const CsvRow& row = rows[i];
        EXPECT_EQ(row.index, static_cast<long>(i + 1));
        const float seconds = std::strtof(row.seconds.c_str(), nullptr);
        char printed[32];
        std::snprintf(printed, sizeof printed, "%.9g", static_cast<double>(seconds));
        EXPECT_EQ(row.seconds, printed);  // reads back as the same float
        EXPECT_GE(seconds, previous);
        previous = seconds;
        // Nothing before Segment 2 draws from the generator; it draws four numbers a frame.
        if (i == 0 || std::strtof(rows[i - 1].seconds.c_str(), nullptr) < 10.0f) {
            EXPECT_EQ(row.randomState, 1u) << i;
        } else {
            uint32_t state = rows[i - 1].randomState;
            for (int draw = 0; draw < 4; ++draw)
                nextRandom(state);
            EXPECT_EQ(row.randomState, state) << i;
        }
        const bool written = i % 100 == 0;
        EXPECT_EQ(row.file.empty(), !written) << i;
        if (written) {
            EXPECT_TRUE(std::filesystem::exists("capture/" + row.file));
        }
    }
    // The frame before the one that reached 12 s is the last the show rendered.
    EXPECT_LT(std::strtof(rows[rows.size() - 2].seconds.c_str(), nullptr), 12.0f);
}

TEST_F(Capture, TwoRunsGiveIdenticalBytes)
{
    std::ofstream("Musiques.mo3") << "not a module";  // unreadable: the show plays silently
    for (const char* out : {"one", "two"})
        ASSERT_EQ(runCommand(capture + " --seconds 11 --every 97 --raw --png --wav " + out + ".wav --out " + out), 0);
    size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator("one")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(readFile("one/" + name), readFile("two/" + name)) << name;
        ++compared;
    }
    EXPECT_GT(compared, 10u);
    EXPECT_EQ(readFile("one.wav"), readFile("two.wav"));
}

TEST_F(Capture, WithoutTheModuleTheTimelineIsTheSameAndSilent)
{
    ASSERT_EQ(runCommand(capture + " --seconds 11 --wav silent.wav --out silent"), 0);
    const std::string wav = readFile("silent.wav");
    ASSERT_GT(wav.size(), 44u);
    // 11 s of 44.1 kHz stereo 16-bit samples, all zero.
    EXPECT_GE(wav.size() - 44, static_cast<size_t>(11 * 44100 * 4));
    EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos);
    std::string header;
    EXPECT_GE(readCsv("silent/frames.csv", &header).size(), 660u);
}

// The stand-in soundtrack as libopenmpt plays it with its default load, undithered, in the
// headless backend's steps of one 60 fps frame.
std::string moduleSound(const std::string& path, size_t frames)
{
    const std::vector<uint8_t> bytes = readBytes(path);
    std::ostringstream quiet;
    openmpt::module module(bytes, quiet);
    module.ctl_set_integer("dither", 0);
    module.set_repeat_count(-1);
    module.set_position_seconds(0.0);
    std::vector<int16_t> samples(frames * 2);
    for (size_t done = 0; done < frames; done += 735)
        module.read_interleaved_stereo(44100, std::min<size_t>(735, frames - done), samples.data() + done * 2);
    std::string bytesOut(samples.size() * 2, '\0');
    for (size_t i = 0; i < samples.size(); ++i) {
        bytesOut[2 * i] = static_cast<char>(samples[i] & 0xFF);
        bytesOut[2 * i + 1] = static_cast<char>((samples[i] >> 8) & 0xFF);
    }
    return bytesOut;
}

TEST(CaptureSound, TheSoundtrackIsTheModuleSampleForSampleOnEveryRun)
{
    ScratchDirectory folder {currentTestName()};
    writeShowData(".");
    for (const char* wav : {"one.wav", "two.wav"})
        ASSERT_EQ(runCommand(capture + " --seconds 10 --wav " + wav + " --out " + wav + ".frames"), 0);
    const std::string one = readFile("one.wav");
    ASSERT_GE(one.size(), 44u + 10u * 44100u * 4u);
    const std::string sound = one.substr(44);
    EXPECT_TRUE(readFile("two.wav") == one);
    const std::string expected = moduleSound("Musiques.mo3", sound.size() / 4);
    ASSERT_EQ(sound.size(), expected.size());
    EXPECT_NE(sound.find_first_not_of('\0'), std::string::npos);
    EXPECT_TRUE(sound == expected) << "first difference at byte "
                                   << std::mismatch(sound.begin(), sound.end(), expected.begin()).first - sound.begin();
}

TEST_F(Capture, RejectsBadOptions)
{
    for (const char* options : {"--fps 0", "--format 888", "--at 1,x", "--every", "--bogus 1"}) {
        std::string log;
        EXPECT_EQ(runCommand(capture + " " + options, &log), 2) << options;
        EXPECT_NE(log.find("usage"), std::string::npos) << options;
    }
}
