// vesk-capture end to end: the show's frames, frames.csv and the soundtrack on a test pack;
// videos, streams and contact sheets checked with ffmpeg and ImageMagick.
#include "assets/image16.h"
#include "display/display.h"
#include "display/pixels.h"
#include "segments/show_random.h"
#include "tests/support/processes.h"
#include "tests/tools/capture/capture_files.h"
#include "tests/support/show_harness.h"
#include "tests/support/test_pack.h"
#include "show/show_clock.h"
#include "tools/capture/capture_writer.h"
#include "common/png_writer.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace {

const std::string capture = std::string(VESK_BIN_DIR) + "/vesk-capture";

// A raw frame file widened to 8-bit R, G, B as every other output shows it.
std::vector<uint8_t> widenedRaw(const std::string& path)
{
    const std::string bytes = readFile(path);
    // A raw frame is 320 * 240 * 2 = 153600 bytes with 640 bytes a row. Anything else gives an
    // empty result, which callers assert against. The pixels are read as RGB565, so this does not
    // suit a capture made with --format 555.
    if (bytes.size() != 320u * 240u * 2)
        return {};
    return widenFrame({reinterpret_cast<const uint8_t*>(bytes.data()), 320, 240, 640, platform::ScreenFormat::RGB565});
}

// The 320x240 frames that `video` holds at `scale`, decoded by ffmpeg to R, G, B, each
// compared with its raw frame pixel by pixel; every channel within `tolerance`.
void expectFramesOf(const std::string& decoded, int scale, const std::vector<CsvRow>& rows, const std::string& rawDir,
                    int tolerance)
{
    const std::string video = readFile(decoded);
    // At scale 2 a decoded frame is 640x480x3 = 921600 bytes. Checking the total first catches a
    // dropped or doubled frame before the pixels are compared, and keeps the indexing below in
    // range.
    const size_t frameBytes = 320u * 240u * 3 * scale * scale;
    ASSERT_EQ(video.size(), frameBytes * rows.size());
    for (size_t f = 0; f < rows.size(); ++f) {
        const std::vector<uint8_t> raw = widenedRaw(rawDir + "/" + rows[f].file);
        ASSERT_FALSE(raw.empty()) << rows[f].file;
        const auto* frame = reinterpret_cast<const uint8_t*>(video.data()) + f * frameBytes;
        for (size_t i = 0; i < frameBytes; ++i) {
            // Maps a byte of the enlarged frame back to the raw pixel it repeats. At scale 2, byte
            // 1926 is pixel 642, so x = 2 and y = 1; halved, that is raw pixel (1, 0), whose red
            // is at raw[3].
            const size_t pixel = i / 3, x = pixel % (320u * scale), y = pixel / (320u * scale);
            const int expected = raw[((y / scale) * 320 + x / scale) * 3 + i % 3];
            ASSERT_LE(std::abs(frame[i] - expected), tolerance) << "frame " << f + 1 << " byte " << i;
        }
    }
}

// The scratch folder is a member, so it is already the working directory when SetUp writes to
// \".\". The gradient takes the place of MIRE.JPG, so swapped rows, columns or channels show up,
// and no soundtrack is left in the folder.
class Capture : public testing::Test {
protected:
    void SetUp() override
    {
        writeShowData(".", {{"MIRE.JPG", rgbJpeg(320, 240, gradientPicture(320, 240), 80)}}, false);
    }
    ScratchDirectory folder {currentTestName()};
};

// The stand-in data with its soundtrack, so that there is sound to lose.
class CaptureWithSound : public testing::Test {
protected:
    void SetUp() override { writeShowData("."); }
    ScratchDirectory folder {currentTestName()};
};

}  // namespace

// Checks the opening against the picture as the program's own loader decodes it, then works out
// the fade for each pixel from the time listed in frames.csv. Both pixel formats are run, since
// their shifts and green masks differ.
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

        // The frame on the screen at 9.9 s, the last made by then, carries the fade of its time.
        size_t at = 0;
        // Stops at the last row whose time is not past 9.9. The run goes on to 11 s, so a later
        // row is there to end the loop.
        while (std::strtof(rows[at + 1].seconds.c_str(), nullptr) <= 9.9f)
            ++at;
        // The listed time is used, not 9.9, because the frame on the screen then was made slightly
        // earlier and its fade belongs to that moment.
        const float t = std::strtof(rows[at].seconds.c_str(), nullptr);
        ASSERT_FALSE(rows[at].file.empty());
        // With --png and --raw together the list names the PNG, so its four-character ending is
        // exchanged for that of the raw file.
        frame = readRaw(out + "/" + rows[at].file.substr(0, rows[at].file.size() - 4) + ".rgb16");
        // The fade starts at 8 s and takes two seconds. At t = 9.9 the level is 1.9 * 0.5 * 255,
        // cut to 242; a red of 248 then loses (248 * 242) >> 8 = 234 and is left at 14.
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

// Twelve seconds at 50 fps make about 600 rows. Each row is checked against the one before it, so
// the times may not go back and the generator may not gain or lose a draw between frames.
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
            // The listed state is the one before the frame's own draws. The first frame at 10 s or
            // later therefore still shows 1, and the row after it is the first to be four draws
            // on.
            EXPECT_EQ(row.randomState, 1u) << i;
        } else {
            uint32_t state = rows[i - 1].randomState;
            for (int draw = 0; draw < 4; ++draw)
                nextRandom(state);
            EXPECT_EQ(row.randomState, state) << i;
        }
        // Counting starts with the first frame, so --every 100 writes indices 1, 101, 201 and so
        // on, which are the rows where i is a multiple of 100.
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
    // Counting the files keeps the loop from passing on a nearly empty folder. About 660 frames at
    // one in 97 give seven written frames, each as PNG and raw, and with frames.csv that makes 15
    // files.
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
    // The samples start after a 44-byte WAV header, so sizes and searches here begin at 44.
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
    // Repeating without end keeps the module filling the buffer when the capture is longer than
    // the tune.
    module.set_repeat_count(-1);
    module.set_position_seconds(0.0);
    std::vector<int16_t> samples(frames * 2);
    // One 60 fps frame is 44100 / 60 = 735 sample pairs. The last step is shortened so that it
    // does not run past the buffer.
    for (size_t done = 0; done < frames; done += 735)
        module.read_interleaved_stereo(44100, std::min<size_t>(735, frames - done), samples.data() + done * 2);
    std::string bytesOut(samples.size() * 2, '\0');
    // Low byte first, as in the WAV file, so the result can be compared with its data directly.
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
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print megabytes of binary sound on a
    // mismatch.
    EXPECT_TRUE(readFile("two.wav") == one);
    const std::string expected = moduleSound("Musiques.mo3", sound.size() / 4);
    ASSERT_EQ(sound.size(), expected.size());
    // Without this, two silent results would count as a match.
    EXPECT_NE(sound.find_first_not_of('\0'), std::string::npos);
    EXPECT_TRUE(sound == expected) << "first difference at byte "
                                   << std::mismatch(sound.begin(), sound.end(), expected.begin()).first - sound.begin();
}

// A command line that cannot be used ends with status 2 and the usage text, unlike the status 1
// expected when ffmpeg fails. The list has values on both sides of a range (--scale 0 and 17), a
// missing value (--every), and a span with no time in it (--from 20 --seconds 20).
TEST_F(Capture, RejectsBadOptions)
{
    for (const char* options : {"--fps 0", "--format 888", "--at 1,x", "--every", "--bogus 1", "--video show.avi",
                                "--scale 0", "--scale 17", "--sheet sheet.png", "--from -1", "--from 20 --seconds 20",
                                "--volume 101"}) {
        std::string log;
        EXPECT_EQ(runCommand(capture + " " + options, &log), 2) << options;
        EXPECT_NE(log.find("Usage: vesk-capture"), std::string::npos) << options;
    }
}

// A run from S: its frames, their rows and its sound are the straight run's from S on.
TEST_F(CaptureWithSound, FromAnyShowTimeTheFramesTheirStateAndTheSoundAreAStraightRunsFromThere)
{
    // Several starts sit just before and just after 10, 19 and 42 s, where a run has to pick up
    // the right state on either side; the others lie well between them.
    const float starts[] = {5.0f,  9.99f,  10.0f,  10.02f, 18.99f, 19.01f,
                            30.0f, 41.98f, 42.0f,  42.02f, 50.0f,  61.0f};
    // A run from S has its first frame on the screen at S; in the straight run that frame is
    // the one of its own time, printed whole.
    const auto timesFrom = [](float from, float first) {
        std::ostringstream at;
        // Nine significant digits bring a float back unchanged, so both runs are asked for the
        // same moments.
        at << std::setprecision(9) << first << "," << from + 0.3f << "," << from + 1.0f;
        return at.str();
    };
    std::string allTimes;
    for (float from : starts) {
        // For a start of 9.99 the run's first frame is number 601, at 10 s. Asking the straight
        // run for 9.99 would give frame 600 instead, so it is asked for the first frame's own
        // time.
        const float first = showSeconds(frameMilliseconds(firstFrameAtSeconds(from, 60), 60));
        allTimes += (allTimes.empty() ? "" : ",") + timesFrom(from, first);
    }
    for (const char* format : {"565", "555"}) {
        const std::string straight = std::string("straight") + format;
        // One straight run per format serves all the starts. Its 63 seconds reach past the end of
        // the latest run, 61 + 1.05.
        ASSERT_EQ(runCommand(capture + " --format " + format + " --seconds 63 --raw --at " + allTimes + " --out " +
                             straight + " --wav " + straight + ".wav"),
                  0);
        std::string header;
        const std::vector<CsvRow> straightRows = readCsv(straight + "/frames.csv", &header);
        const std::string straightSound = readFile(straight + ".wav").substr(44);
        for (float from : starts) {
            std::ostringstream name;
            name << "from" << from << "-" << format;
            const std::string out = name.str();
            std::ostringstream options;
            // The extra 0.05 s leaves room for the last requested frame, at one second after the
            // start, to be made before the run ends.
            options << " --format " << format << " --from " << from << " --seconds " << from + 1.05f << " --raw --at "
                    << timesFrom(from, from) << " --out " << out << " --wav " << out << ".wav";
            ASSERT_EQ(runCommand(capture + options.str()), 0) << out;
            const std::vector<CsvRow> rows = readCsv(out + "/frames.csv", &header);
            ASSERT_GT(rows.size(), 60u) << out;
            EXPECT_GE(std::stof(rows.front().seconds), from) << out;
            size_t files = 0;
            for (const CsvRow& row : rows) {
                ASSERT_LE(static_cast<size_t>(row.index), straightRows.size()) << out;
                // Frames keep their numbers from the straight run and count from 1, so frame 601
                // is compared with straightRows[600].
                const CsvRow& expected = straightRows[static_cast<size_t>(row.index) - 1];
                EXPECT_EQ(row.seconds, expected.seconds) << out << " frame " << row.index;
                EXPECT_EQ(row.randomState, expected.randomState) << out << " frame " << row.index;
                if (!row.file.empty()) {
                    ++files;
                    EXPECT_TRUE(readFile(out + "/" + row.file) == readFile(straight + "/" + row.file)) << out << " " << row.file;
                }
            }
            // Three times were asked for and each must have landed on a frame of its own; without
            // this count, a run that wrote no files would pass the loop.
            EXPECT_EQ(files, 3u) << out;
            const std::string sound = readFile(out + ".wav").substr(44);
            // Each earlier frame accounts for 735 pairs of four bytes. A run starting at frame 601
            // skips 600 * 735 * 4 = 1764000 bytes, which is ten seconds of sound.
            const size_t offset = static_cast<size_t>(rows.front().index - 1) * 735 * 4;
            ASSERT_LE(offset + sound.size(), straightSound.size()) << out;
            EXPECT_TRUE(sound == straightSound.substr(offset, sound.size())) << out;
        }
    }
}

TEST_F(CaptureWithSound, TheVolumeScalesEverySample)
{
    ASSERT_EQ(runCommand(capture + " --seconds 12 --wav full.wav --out full"), 0);
    ASSERT_EQ(runCommand(capture + " --seconds 12 --volume 40 --wav quiet.wav --out quiet"), 0);
    const std::string full = readFile("full.wav"), quiet = readFile("quiet.wav");
    ASSERT_EQ(full.size(), quiet.size());
    const auto sample = [](const std::string& bytes, size_t i) {
        return static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    };
    size_t loud = 0;
    for (size_t i = 44; i + 1 < full.size(); i += 2) {
        const int16_t f = sample(full, i);
        // Rounded to the nearest whole number, not cut: 1004 * 0.4 = 401.6 becomes 402.
        ASSERT_EQ(sample(quiet, i), std::lrint(static_cast<float>(f) * 0.4f)) << "byte " << i;
        loud += std::abs(f) > 1000;
    }
    // Scaling silence gives silence, so the comparison means something only if enough samples were
    // loud.
    EXPECT_GT(loud, 1000u);
}

// Recording the sound must not change the pictures or their timing. The folder holds the raw
// frames and frames.csv, so comparing it file by file covers the pixels, times and generator
// states together.
TEST_F(CaptureWithSound, WithoutTheWavTheFramesAndTheirListAreTheSame)
{
    ASSERT_EQ(runCommand(capture + " --seconds 12 --every 37 --raw --out silent"), 0);
    ASSERT_EQ(runCommand(capture + " --seconds 12 --every 37 --raw --out heard --wav heard.wav"), 0);
    const std::string wav = readFile("heard.wav");
    ASSERT_GT(wav.size(), 44u + 11 * 44100 * 4);
    EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos);  // the module played
    size_t compared = 0;
    for (const auto& entry : std::filesystem::directory_iterator("silent")) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(readFile("silent/" + name), readFile("heard/" + name)) << name;
        ++compared;
    }
    EXPECT_GT(compared, 15u);
}

// Decodes each video with ffmpeg and allows no difference from the raw frames, at scale 2 as well
// as 1. The sound is compared for the Matroska file alone, where it must match the WAV file byte
// for byte.
TEST_F(CaptureWithSound, LosslessVideosHoldTheRawFramesAndTheSound)
{
    struct Case {
        const char* file;
        const char* options;
        int scale;
        bool losslessSound;
    };
    for (const Case& c : {Case {"show.mkv", "", 2, true}, Case {"show.mp4", "--lossless", 1, false},
                          Case {"show.webm", "--lossless", 1, false}}) {
        const std::string out = std::string("frames-") + c.file;
        std::string log;
        // All three cases write the same sound.wav, so a later run finds the file of the one
        // before; the frame folders are separate.
        ASSERT_EQ(runCommand(capture + " --seconds 2 --every 1 --raw --force --wav sound.wav --out " + out + " --video " + c.file +
                                 " --scale " + std::to_string(c.scale) + " " + c.options,
                             &log),
                  0)
            << log;
        std::string header;
        const std::vector<CsvRow> rows = readCsv(out + "/frames.csv", &header);
        ASSERT_EQ(rows.size(), 120u);
        // Passing frames through stops ffmpeg from repeating or dropping any to even out the rate,
        // which would upset the frame-by-frame pairing.
        ASSERT_EQ(runCommand(std::string("ffmpeg -v error -y -i ") + c.file + " -map 0:v -fps_mode passthrough -f rawvideo -pix_fmt rgb24 decoded.rgb"),
                  0);
        expectFramesOf("decoded.rgb", c.scale, rows, out, 0);
        if (c.losslessSound) {
            ASSERT_EQ(runCommand(std::string("ffmpeg -v error -y -i ") + c.file + " -map 0:a -f s16le decoded.pcm"), 0);
            const std::string wav = readFile("sound.wav");
            ASSERT_EQ(wav.size(), 44u + 2 * 44100 * 4);
            EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos);
            EXPECT_TRUE(readFile("decoded.pcm") == wav.substr(44)) << c.file;
        }
    }
}

// These runs have no soundtrack, and an audio stream is still expected in each file. ffprobe gives
// its frame rate as 0/0, since only the video has one. Two seconds at 30 fps make the 60 frames of
// the summary, and the length may be off by one frame.
TEST_F(Capture, SharedVideosHoldOneStreamOfEachAtTheCaptureRate)
{
    for (const char* file : {"show.mp4", "show.webm"}) {
        std::string log;
        ASSERT_EQ(runCommand(capture + " --seconds 2 --fps 30 --scale 1 --video " + file, &log), 0) << log;
        EXPECT_NE(log.find("60 frames"), std::string::npos) << log;  // the summary line
        std::string streams;
        ASSERT_EQ(runCommand(std::string("ffprobe -v error -show_entries stream=codec_type,r_frame_rate -of csv=p=0 ") + file,
                             &streams),
                  0);
        EXPECT_EQ(streams, "video,30/1\naudio,0/0\n") << file;
        std::string duration;
        ASSERT_EQ(runCommand(std::string("ffprobe -v error -show_entries format=duration -of csv=p=0 ") + file, &duration),
                  0);
        EXPECT_NEAR(std::strtod(duration.c_str(), nullptr), 2.0, 1.0 / 30) << file;
    }
}

TEST_F(Capture, ShowsProgressOnATerminalAndASummaryAlways)
{
    const std::string command = capture + " --seconds 2 --fps 30";
    std::string piped, terminal;
    ASSERT_EQ(runCommand(command, &piped), 0);
    // script(1) runs the capture on a pseudo-terminal.
    ASSERT_EQ(runCommand("script -qec '" + command + "' /dev/null", &terminal), 0);
    EXPECT_EQ(piped.find("frame 1 of 60,"), std::string::npos) << piped;
    EXPECT_NE(terminal.find("frame 1 of 60,"), std::string::npos) << terminal;
    for (const std::string& log : {piped, terminal})
        EXPECT_NE(log.find("vesk-capture: 60 frames at 30 fps in "), std::string::npos) << log;
}

TEST_F(Capture, StreamsEveryFrameAsYuv444)
{
    // The stream takes standard output, so messages are sent to a file of their own and cannot mix
    // with it.
    ASSERT_EQ(runCommand("(" + capture + " --seconds 1 --scale 2 --every 1 --raw --y4m - 2>log) > stream.y4m"), 0);
    ASSERT_EQ(runCommand(capture + " --seconds 1 --scale 2 --out again --y4m stream-file.y4m"), 0);
    const std::string stream = readFile("stream.y4m");
    EXPECT_TRUE(stream == readFile("stream-file.y4m"));
    const std::string header = "YUV4MPEG2 W640 H480 F60:1 Ip A1:1 C444\n";
    ASSERT_EQ(stream.substr(0, header.size()), header);
    // Six bytes of \"FRAME\\n\" come before three full-size planes, as C444 does not shrink the
    // colour planes: 6 + 921600 bytes a frame.
    const size_t frameBytes = 6 + 640u * 480u * 3;
    std::string csvHeader;
    const std::vector<CsvRow> rows = readCsv("capture/frames.csv", &csvHeader);
    ASSERT_EQ(rows.size(), 60u);
    ASSERT_EQ(stream.size(), header.size() + rows.size() * frameBytes);
    for (size_t f = 0; f < rows.size(); ++f)
        ASSERT_EQ(stream.substr(header.size() + f * frameBytes, 6), "FRAME\n") << f;
    // Another reader turns it back into the frames, within the studio range's rounding.
    ASSERT_EQ(runCommand("ffmpeg -v error -y -i stream.y4m -fps_mode passthrough -f rawvideo -pix_fmt rgb24 decoded.rgb"), 0);
    expectFramesOf("decoded.rgb", 2, rows, "capture", 3);
}

TEST_F(Capture, WithoutFfmpegNothingIsWritten)
{
    // A PATH without ffmpeg, and one whose ffmpeg starts the file, then fails.
    std::filesystem::create_directory("broken");
    // The empty loop leaves `last` holding the final argument, the output file. The script strips
    // a leading \"file:\" from it, writes a few bytes there and fails, so the test can tell
    // whether a half-made video is cleared away.
    std::ofstream("broken/ffmpeg") << "#!/bin/sh\nfor last; do :; done\necho part > \"${last#file:}\"\nexit 1\n";
    std::filesystem::permissions("broken/ffmpeg", std::filesystem::perms::owner_all);
    struct Case {
        std::string path;
        const char* message;
    };
    // The folder with the failing script comes first on its PATH, ahead of any installed ffmpeg.
    for (const Case& c : {Case {"/nonexistent", "ffmpeg was not found on PATH"},
                          Case {std::filesystem::absolute("broken").string() + ":/usr/bin:/bin", "ffmpeg could not make"}}) {
        std::string log;
        EXPECT_EQ(runCommand("PATH=" + c.path + " " + capture + " --seconds 3 --video show.mkv", &log), 1) << c.path;
        EXPECT_NE(log.find(c.message), std::string::npos) << log;
        EXPECT_FALSE(std::filesystem::exists("show.mkv")) << c.path;
        EXPECT_FALSE(std::filesystem::exists("capture")) << c.path;
    }
}

// Only the outputs asked for: a video, a stream, a WAV file or a sheet on its own makes no
// frames folder, unless --out names one.
TEST_F(Capture, OnlyTheOutputsAskedForAreMade)
{
    struct Case {
        const char* options;
        const char* folder;  // with frames.csv; null for none
    };
    for (const Case& c : {Case {"--wav a.wav", nullptr}, Case {"--y4m a.y4m", nullptr}, Case {"--video a.mkv", nullptr},
                          Case {"--every 30 --sheet a.png", nullptr}, Case {"--wav a.wav --out frames", "frames"},
                          Case {"--every 30 --sheet a.png --raw", "capture"}, Case {"", "capture"}}) {
        std::string log;
        // Files such as a.wav stay behind for the next case that uses the name, since the loop
        // clears just the two frame folders.
        ASSERT_EQ(runCommand(capture + " -y --seconds 1 " + c.options, &log), 0) << c.options << "\n" << log;
        EXPECT_NE(log.find("vesk-capture: 60 frames at 60 fps"), std::string::npos) << log;
        // Checked both ways: the default folder must be there when expected, and absent when there
        // is none or --out names another.
        EXPECT_EQ(std::filesystem::exists("capture"), c.folder && std::string(c.folder) == "capture") << c.options;
        if (c.folder) {
            EXPECT_TRUE(std::filesystem::is_regular_file(std::string(c.folder) + "/frames.csv")) << c.options;
        }
        std::filesystem::remove_all("capture");
        std::filesystem::remove_all("frames");
    }
}

// --at T writes the frame on the screen at T: the last one made at T or before, never one of
// the end, which is not made.
TEST_F(Capture, AtATimeTheFrameOnTheScreenThenIsWritten)
{
    struct Case {
        const char* options;
        std::vector<std::string> written;  // frames.csv's rows with a file: index and seconds
    };
    // Frame 600 is shown from 9.983 s, 601 from 10 and 602 from 10.016. In the first case 10 and
    // 10.005 both fall on frame 601, so three times give two files. In the second, the frame at 10
    // is the end of the run, which leaves 600. The third starts with frame 601 already on the
    // screen at 9.99.
    const std::vector<Case> cases = {
        {"--seconds 10.5 --at 9.99,10,10.005", {"600,9.98300076", "601,10"}},
        {"--seconds 10 --at 10", {"600,9.98300076"}},
        {"--from 9.99 --seconds 10.1 --at 9.99,10.02", {"601,10", "602,10.0160007"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(runCommand(capture + " --raw " + c.options), 0) << c.options;
        std::string header;
        std::vector<std::string> written;
        for (const CsvRow& row : readCsv("capture/frames.csv", &header)) {
            if (!row.file.empty())
                written.push_back(std::to_string(row.index) + "," + row.seconds);
        }
        EXPECT_EQ(written, c.written) << c.options;
        std::filesystem::remove_all("capture");
    }
}

TEST_F(Capture, ContactSheetSizeFollowsItsFrameCount)
{
    struct Case {
        const char* at;
        int width, height;
    };
    // Four frames a row, each 320x240 under an 18-pixel label, 8 pixels apart.
    for (const Case& c : {Case {"0", 336, 274}, Case {"0,1,2", 992, 274}, Case {"0,1,2,3", 1320, 274},
                          Case {"0,1,2,3,4", 1320, 540}, Case {"0,1,2,3,4,5,6,7,8", 1320, 806}}) {
        std::string log;
        ASSERT_EQ(runCommand(capture + " --seconds 9 --raw -y --sheet sheet.png --at " + c.at, &log), 0) << log;
        const std::vector<uint8_t> sheet = decodeWithImageMagick("sheet.png");
        ASSERT_EQ(sheet.size(), static_cast<size_t>(c.width) * c.height * 3) << c.at;
        const std::string png = readFile("sheet.png");
        const auto big = [&](size_t at) {
            return static_cast<int>(static_cast<uint8_t>(png[at]) << 24 | static_cast<uint8_t>(png[at + 1]) << 16 |
                                    static_cast<uint8_t>(png[at + 2]) << 8 | static_cast<uint8_t>(png[at + 3]));
        };
        // The decoded size proves only the product of the sides. A PNG header holds the width at
        // byte 16 and the height at byte 20, both high byte first.
        EXPECT_EQ(big(16), c.width) << c.at;
        EXPECT_EQ(big(20), c.height) << c.at;
        // The first tile is the first frame itself; its label is drawn below it.
        const std::vector<uint8_t> first = widenedRaw("capture/frame-000001.rgb16");
        ASSERT_FALSE(first.empty());
        // The tile starts 8 pixels in and 8 down, and a row of it is 320 * 3 = 960 bytes, while
        // the sheet's rows are c.width * 3 apart.
        for (int y = 0; y < 240; ++y)
            ASSERT_TRUE(std::equal(first.begin() + y * 960, first.begin() + (y + 1) * 960,
                                   sheet.begin() + ((8 + y) * c.width + 8) * 3))
                << c.at << " row " << y;
        // Row 248 is the first below the tile, 8 + 240. The 18 rows searched run across the whole
        // sheet, so one bright value anywhere in that strip of labels is enough.
        const auto label = sheet.begin() + (248 * c.width + 8) * 3;
        EXPECT_TRUE(std::any_of(label, label + 18 * c.width * 3, [](uint8_t v) { return v > 0x80; })) << c.at;
        std::filesystem::remove_all("capture");
    }
}
