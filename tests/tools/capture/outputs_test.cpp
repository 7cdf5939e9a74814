// vesk-capture when its outputs fail or the run is stopped: a full disk, an ffmpeg that stops
// reading or dies, a signal to the capture or to its whole process group. Whatever happens the
// status and the message tell the truth, and every file left is complete and valid.
#include "tests/support/processes.h"
#include "tests/support/show_harness.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the built vesk-capture as a child process, stops it or makes one of its outputs fail, then
// judges the exit status, the message and the files left. The helpers check those files from
// outside: CSV rows, WAV header sizes, y4m length and the frames ffmpeg decodes. In the signal
// test the CSV's row count is the yardstick the stream and the video must match. Failures come
// from signals, /dev/full, a 2 MB tmpfs, a cut JPEG or a fake ffmpeg put first in PATH. Relative
// paths lie in the fixture's scratch folder, which SetUp fills with the show's data.
const std::string capture = std::string(VESK_BIN_DIR) + "/vesk-capture";

// Reads four bytes, lowest first: 24 08 00 00 in hex gives 0x24 + 0x08 * 256 = 2084. The caller
// must make sure that at + 3 is inside the string.
uint32_t littleU32(const std::string& bytes, size_t at)
{
    // Each char goes through uint8_t first, since a signed char of 0x80 or more would spread its
    // sign over the higher bytes. The last byte is widened to uint32_t before the shift, so that
    // bit 31 does not land in an int's sign.
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

// Lines of frames.csv after its header; each must be whole.
size_t wholeCsvRows(const std::string& path)
{
    const std::string text = readFile(path);
    EXPECT_EQ(text.rfind("index,seconds,random_state,file\n", 0), 0u) << path;
    // getline accepts a last line without its newline, so a row cut near its end would pass the
    // loop below. This check catches it.
    EXPECT_EQ(text.back(), '\n') << path;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    size_t rows = 0;
    while (std::getline(lines, line)) {
        ++rows;
        EXPECT_EQ(std::count(line.begin(), line.end(), ','), 3) << path << " row " << rows << ": " << line;
        // stoul stops at the first comma and so yields the index column. Indexes must run 1, 2, 3
        // without a gap or a repeat.
        EXPECT_EQ(std::stoul(line), rows) << path;
    }
    return rows;
}

// A WAV file whose header gives the sizes of what it holds.
void expectWholeWav(const std::string& path)
{
    const std::string wav = readFile(path);
    // An ASSERT, because the reads at offsets 4 and 40 below need the whole 44-byte header.
    ASSERT_GE(wav.size(), 44u) << path;
    // The RIFF size leaves out its own 8 bytes, the data size the 44 of the header. A file of 2084
    // bytes must say 2076 and 2040. A header never updated after the samples were written fails
    // here.
    EXPECT_EQ(littleU32(wav, 4), wav.size() - 8) << path;
    EXPECT_EQ(littleU32(wav, 40), wav.size() - 44) << path;
}

// A y4m stream of `frames` whole frames of width x height at 4:4:4.
void expectWholeStream(const std::string& path, size_t frames, int width, int height)
{
    const std::string stream = readFile(path);
    const size_t header = stream.find('\n') + 1;
    // Each frame is the 6 bytes of "FRAME\n" and three full planes. At 320 x 240 that is 6 +
    // 230400 = 230406 bytes, so a single missing byte shows.
    EXPECT_EQ(stream.size(), header + frames * (6 + static_cast<size_t>(width) * height * 3)) << path;
}

// The frames another reader decodes from a video, or -1 when it cannot read it whole.
long decodedFrames(const std::string& path)
{
    std::string errors;
    // The order of the redirections matters: errors go where standard output pointed, and only
    // then is standard output thrown away. ffmpeg can end with 0 after logging damage, so any text
    // counts as a failure too.
    if (runCommand("ffmpeg -v error -i " + path + " -f null - 2>&1 >/dev/null", &errors) != 0 || !errors.empty())
        return -1;
    std::string count;
    // -count_frames decodes the stream and counts, instead of relying on a number stored in the
    // container. csv=p=0 leaves the bare number for strtol.
    runCommand("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 " + path,
               &count);
    return std::strtol(count.c_str(), nullptr, 10);
}

// Waits until the capture has written `file` (a frame, so that the run is under way).
void awaitFile(const std::string& file, pid_t process)
{
    for (int tries = 0; tries < 6000; ++tries) {
        if (fs::exists(file) || kill(process, 0) != 0)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The temporary files a run left in `folder`: none, however it ended.
std::vector<std::string> temporaryFiles(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().extension() == ".part")
            found.push_back(entry.path().string());
    return found;
}

// A stand-in ffmpeg in `folder`: takes `bytes` bytes of frames, then does `then`.
void writeFakeFfmpeg(const std::string& folder, const std::string& bytes, const std::string& then)
{
    fs::create_directories(folder);
    // The temporary stream is closed at the end of this statement. The script must be complete and
    // no longer open for writing before it is run, as Linux refuses to execute a file that is.
    std::ofstream(folder + "/ffmpeg") << "#!/bin/sh\nhead -c " << bytes << " >/dev/null\n" << then << "\n";
    fs::permissions(folder + "/ffmpeg", fs::perms::owner_all);
}

// The scratch folder is a member, so it exists before SetUp writes the show's data and is removed
// after the test body has ended.
class CaptureOutputs : public testing::Test {
protected:
    void SetUp() override { writeShowData("."); }
    ScratchDirectory folder {currentTestName()};
};

}  // namespace

TEST_F(CaptureOutputs, AStopRequestEndsTheRunAtAWholeFrameWithEveryFileComplete)
{
    struct Case {
        int signal;
        const char* name;
        bool group;
        const char* video;
    };
    const Case cases[] = {
        {SIGINT, "SIGINT", false, "show.mkv"},  {SIGTERM, "SIGTERM", false, "show.mp4"},
        {SIGHUP, "SIGHUP", false, "show.webm"}, {SIGINT, "SIGINT", true, "show.mkv"},
        {SIGTERM, "SIGTERM", true, "show.mp4"}, {SIGHUP, "SIGHUP", true, "show.webm"},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.name) + (c.group ? " to the group " : " to the capture ") + c.video;
        fs::remove_all("run");
        fs::create_directory("run");
        // setsid: a process group of its own, led by the capture, as a shell's job is.
        const pid_t process = startCommand("setsid " + capture + " --seconds 60 --every 20 --sheet run/sheet.png" +
                                           " --out run/frames --wav run/sound.wav --y4m run/stream.y4m --scale 1" +
                                           " --video run/" + c.video + " 2>run/log");
        awaitFile("run/frames/frame-000061.png", process);
        kill(c.group ? -process : process, c.signal);
        EXPECT_EQ(waitForExit(process, 120), 0) << label << "\n" << readFile("run/log");
        EXPECT_NE(readFile("run/log").find("frames at 60 fps in "), std::string::npos) << label;
        EXPECT_NE(readFile("run/log").find(std::string(", cut short by ") + c.name + "\n"), std::string::npos)
            << label << "\n" << readFile("run/log");

        const size_t rows = wholeCsvRows("run/frames/frames.csv");
        EXPECT_GT(rows, 60u) << label;
        EXPECT_LT(rows, 3600u) << label;
        expectWholeWav("run/sound.wav");
        expectWholeStream("run/stream.y4m", rows, 320, 240);
        EXPECT_EQ(decodedFrames("run/" + std::string(c.video)), static_cast<long>(rows)) << label;
        const std::vector<uint8_t> sheet = decodeWithImageMagick("run/sheet.png");
        EXPECT_FALSE(sheet.empty()) << label;
        EXPECT_TRUE(fs::exists("run/frames/frame-000001.png")) << label;
        EXPECT_EQ(temporaryFiles("run"), std::vector<std::string>()) << label;
    }
}

TEST_F(CaptureOutputs, ASecondStopRequestEndsTheRunAtOnceWithStatus1AndNoCutFile)
{
    struct Case {
        const char* name;
        std::string arguments;
        std::vector<std::string> cut;  // files the run had not finished, which must not be there
    };
    // Each kind of output alone, then all at once; frames are written whole, one at a time.
    const std::vector<Case> cases {
        {"frames and frames.csv", "--every 1 --out run/frames", {"run/frames/frames.csv"}},
        {"the WAV", "--wav run/sound.wav", {"run/sound.wav"}},
        {"the stream", "--y4m run/stream.y4m", {"run/stream.y4m"}},
        {"the stream on standard output", "--y4m - >run/stream.y4m", {}},
        {"an mp4 video", "--video run/show.mp4", {"run/show.mp4"}},
        {"a webm video", "--video run/show.webm", {"run/show.webm"}},
        {"an mkv video", "--video run/show.mkv", {"run/show.mkv"}},
        {"the sheet", "--every 20 --sheet run/sheet.png", {"run/sheet.png"}},
        {"a sheet that replaces an older one", "--every 20 --force --sheet run/old.png", {}},
        {"all of them", "--every 20 --out run/frames --wav run/sound.wav --y4m run/stream.y4m --video run/show.mp4 "
                        "--sheet run/sheet.png",
         {"run/frames/frames.csv", "run/sound.wav", "run/stream.y4m", "run/show.mp4", "run/sheet.png"}},
    };
    for (const Case& c : cases) {
        fs::remove_all("run");
        fs::create_directories("run/frames");
        std::ofstream("run/old.png") << "an older sheet";
        // The frames go into run/frames whatever else is asked, so that the run can be seen
        // under way; two requests back to back, as from a user who presses Ctrl+C twice.
        const pid_t process = startCommand(capture + " --seconds 60 --scale 1 --out run/frames --every 1 " + c.arguments +
                                           " 2>run/log");
        awaitFile("run/frames/frame-000061.png", process);
        kill(process, SIGINT);
        kill(process, SIGTERM);
        EXPECT_EQ(waitForExit(process, 60), 1) << c.name << "\n" << readFile("run/log");
        EXPECT_NE(readFile("run/log").find("vesk-capture: a second SIGTERM ended the run at once"), std::string::npos)
            << c.name << "\n" << readFile("run/log");
        for (const std::string& file : c.cut)
            EXPECT_FALSE(fs::exists(file)) << c.name << ": " << file;
        EXPECT_EQ(temporaryFiles("run"), std::vector<std::string>()) << c.name;
        EXPECT_EQ(readFile("run/old.png"), "an older sheet") << c.name;
        // Every frame left is whole.
        for (const auto& entry : fs::directory_iterator("run/frames")) {
            if (entry.path().extension() == ".png") {
                EXPECT_EQ(decodeWithImageMagick(entry.path().string()).size(), 320u * 240u * 3) << c.name << ": " << entry.path();
            }
        }
    }
    // The second request may also come while the files are being finished: then every file
    // there is whole, and the rest are gone.
    for (const char* video : {"show.mkv", "show.mp4", "show.webm"}) {
        fs::remove_all("run");
        fs::create_directories("run/frames");
        const pid_t process = startCommand(capture + " --seconds 60 --scale 1 --every 20 --out run/frames --wav run/sound.wav" +
                                           " --y4m run/stream.y4m --sheet run/sheet.png --video run/" + video + " 2>run/log");
        awaitFile("run/frames/frame-000061.png", process);
        kill(process, SIGINT);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        kill(process, SIGTERM);
        EXPECT_EQ(waitForExit(process, 60), 1) << video << "\n" << readFile("run/log");
        EXPECT_EQ(temporaryFiles("run"), std::vector<std::string>()) << video;
        if (fs::exists("run/frames/frames.csv"))
            wholeCsvRows("run/frames/frames.csv");
        if (fs::exists("run/sound.wav"))
            expectWholeWav("run/sound.wav");
        if (fs::exists("run/" + std::string(video))) {
            EXPECT_GT(decodedFrames("run/" + std::string(video)), 0) << video;
        }
        if (fs::exists("run/sheet.png")) {
            EXPECT_FALSE(decodeWithImageMagick("run/sheet.png").empty()) << video;
        }
    }
}

TEST_F(CaptureOutputs, AFailedOutputEndsTheRunWithItsNameAndReasonAndLeavesNoCutFile)
{
    // A small filesystem fills as a disk does; where mounting is not allowed, /dev/full and
    // the stand-in ffmpegs still show every path.
    fs::create_directory("small");
    // Mounting needs privileges. Without them the cases marked needsSmall are left out and the
    // test reports itself skipped at its end.
    const bool small = mount("none", "small", "tmpfs", 0, "size=2m") == 0;
    // Unmounted however the test ends, so that its folder can be removed.
    struct Unmount {
        // False when the mount failed, so that the destructor leaves the plain folder alone.
        bool mounted;
        ~Unmount()
        {
            if (mounted)
                umount("small");
        }
    } unmount {small};
    // Closes its input but stays alive, so the capture's next write meets a broken pipe while
    // there is no exit status yet. exec puts sleep in the shell's place, under the pid the capture
    // started.
    writeFakeFfmpeg("stops", "100000", "exec sleep 600 <&- 3<&-");
    writeFakeFfmpeg("dies", "100000", "kill -TERM $$");
    // Ends with status 0 without reading anything. Success reported by ffmpeg must still count as
    // a failure when frames were left unread.
    writeFakeFfmpeg("quits", "0", "exit 0");
    // Keeps its input open and never reads it. Writes then block instead of failing, and only a
    // time limit can end the run.
    writeFakeFfmpeg("stalls", "0", "exec sleep 600");
    struct Case {
        const char* name;
        bool needsSmall;
        std::string environment;
        std::string arguments;
        std::string message;
        std::vector<std::string> absent;  // files the run must not leave
    };
    // The fake's folder comes first so that its ffmpeg is found, and the system folders follow
    // because the script itself needs head and sleep.
    const std::string stops = "PATH=" + fs::absolute("stops").string() + ":/usr/bin:/bin";
    const std::string dies = "PATH=" + fs::absolute("dies").string() + ":/usr/bin:/bin";
    const std::string quits = "PATH=" + fs::absolute("quits").string() + ":/usr/bin:/bin";
    const std::string stalls = "PATH=" + fs::absolute("stalls").string() + ":/usr/bin:/bin";
    const std::string full = "No space left on device";
    std::vector<Case> cases {
        {"frames.csv to a full device", false, "", "--out linked", "linked/frames.csv: " + full, {}},
        {"a frame to a full device", false, "", "--every 10 --out linked-frame", "linked-frame/frame-000001.png: " + full, {}},
        {"the WAV in a missing folder", false, "", "--wav missing/sound.wav --y4m stream.y4m",
         "missing/sound.wav: No such file or directory", {"out", "stream.y4m"}},
        {"the WAV to a full device", false, "", "--wav /dev/full", "cannot write /dev/full: " + full, {}},
        {"the stream to a full device", false, "", "--y4m /dev/full", "cannot write /dev/full: " + full, {}},
        {"the stream to a full standard output", false, "", "--y4m - >/dev/full", "cannot write standard output: " + full, {}},
        {"the sheet to a full device", false, "", "--every 10 --sheet /dev/full", "cannot write /dev/full: " + full, {}},
        {"frames on a full disk", true, "", "--every 1 --out small/frames", full, {}},
        {"the WAV on a full disk", true, "", "--wav small/sound.wav", "small/sound.wav: " + full, {"small/sound.wav"}},
        {"the sheet on a full disk", true, "", "--every 1 --sheet small/sheet.png", "small/sheet.png: " + full,
         {"small/sheet.png"}},
        {"the stream on a full disk", true, "", "--y4m small/stream.y4m", "small/stream.y4m: " + full,
         {"small/stream.y4m"}},
        {"a video on a full disk", true, "", "--video small/show.mkv", "ffmpeg could not make", {"small/show.mkv"}},
        {"an ffmpeg that takes nothing and waits", false, stalls, "--video show.mkv", "it took no data for 30 s",
         {"show.mkv"}},
    };
    for (const char* video : {"show.mkv", "show.mp4", "show.webm"}) {
        cases.push_back({"an ffmpeg that stops reading", false, stops, std::string("--video ") + video,
                         "ffmpeg could not make " + fs::absolute(video).string() + ": it stopped reading its input (Broken pipe)",
                         {video}});
        cases.push_back({"an ffmpeg that dies", false, dies, std::string("--video ") + video,
                         "ffmpeg could not make " + fs::absolute(video).string() + ": it was ended by signal 15", {video}});
        // The message is matched only up to its reason, so this case does not depend on which
        // error follows.
        cases.push_back({"an ffmpeg that ends early", false, quits, std::string("--video ") + video,
                         "ffmpeg could not make " + fs::absolute(video).string() + ": it stopped reading its input",
                         {video}});
    }
    for (const Case& c : cases) {
        if (c.needsSmall && !small)
            continue;
        // The links are made anew for each case, since a run may have removed or replaced them.
        for (const char* linked : {"linked", "linked-frame"})
            fs::remove_all(linked);
        fs::create_directories("linked");
        fs::create_symlink("/dev/full", "linked/frames.csv");
        fs::create_directories("linked-frame");
        fs::create_symlink("/dev/full", "linked-frame/frame-000001.png");
        std::string log;
        // The parentheses keep a redirection inside the arguments, such as >/dev/full, to the
        // capture's standard output, while its errors still reach the log.
        const int status = runCommand("(" + c.environment + " " + capture + " --seconds 20 --out out " + c.arguments +
                                          ") 2>&1",
                                      &log);
        EXPECT_EQ(status, 1) << c.name << "\n" << log;
        EXPECT_NE(log.find(c.message), std::string::npos) << c.name << "\n" << log;
        for (const std::string& file : c.absent)
            EXPECT_FALSE(fs::exists(file)) << c.name << ": " << file;
        // Removing a cut file must not reach a device, which a privileged run could really delete.
        EXPECT_TRUE(fs::exists("/dev/full")) << c.name;
        // Whatever else the run made is whole.
        if (fs::exists("out/frames.csv"))
            wholeCsvRows("out/frames.csv");
        if (c.needsSmall) {
            for (const auto& entry : fs::recursive_directory_iterator("small")) {
                if (entry.path().extension() == ".png") {
                    EXPECT_FALSE(decodeWithImageMagick(entry.path().string()).empty()) << c.name << ": " << entry.path();
                }
            }
        }
        fs::remove_all("out");
        // Empties the filesystem but keeps its mount point, so that the next case starts with the
        // full 2 MB.
        if (small)
            for (const auto& entry : fs::directory_iterator("small"))
                fs::remove_all(entry.path());
    }
    // Skipped only after the other cases have run. Their failures still count, and the report
    // shows that the full-disk cases were not tried.
    if (!small)
        GTEST_SKIP() << "no small filesystem could be mounted; /dev/full and the stand-in ffmpegs were used alone";
}

TEST_F(CaptureOutputs, CleanUpRemovesOnlyWhatTheRunMade)
{
    // A folder named like a video is the user's, not a cut file.
    fs::create_directory("folder.mkv");
    std::string log;
    EXPECT_EQ(runCommand(capture + " --seconds 1 --video folder.mkv", &log), 1) << log;
    EXPECT_NE(log.find("ffmpeg could not make"), std::string::npos) << log;
    EXPECT_TRUE(fs::is_directory("folder.mkv"));
}

TEST_F(CaptureOutputs, ASheetOfEveryFrameOfTheShowStaysWithinItsMemory)
{
#ifdef VESK_SANITIZED
    GTEST_SKIP() << "the sanitizers' own bookkeeping would be measured, not the capture's";
#endif
    // The sheet of all 4200 frames is streamed to /dev/null; only its rows in flight are held.
    std::string log;
    // 70 seconds at 60 fps are the 4200 frames, and --every 1 puts each of them on the sheet.
    ASSERT_EQ(runCommand(capture + " --seconds 70 --every 1 --raw --sheet /dev/null --out frames", &log), 0) << log;
    rusage usage {};
    // For children, ru_maxrss is the largest single process waited for, not a sum. Linux gives it
    // in kilobytes, so 65536 becomes 64 MB.
    getrusage(RUSAGE_CHILDREN, &usage);
    const long peakMegabytes = usage.ru_maxrss / 1024;
    std::printf("peak resident memory of the capture: %ld MB\n", peakMegabytes);
    EXPECT_LE(peakMegabytes, 64);
}

TEST_F(CaptureOutputs, ADamagedPictureEndsTheRunWithItsMessageAndNothingUsedAfterItsEnd)
{
    std::vector<uint8_t> damaged = rgbJpeg(320, 240, std::vector<uint8_t>(320 * 240 * 3, 200), 80);
    // The first 200 bytes still begin as a JPEG does, so the decoder starts work and then runs out
    // of data.
    damaged.resize(200);
    writeShowData(".", {{"MIRE.JPG", damaged}});
    std::string log;
    EXPECT_EQ(runCommand(capture + " --seconds 2 --wav sound.wav", &log), 1) << log;
    // These words open the reports of the sanitizers, so the two checks tell something only in a
    // build that has them.
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    // The run failed, yet its sound file must still carry sizes that match its length.
    expectWholeWav("sound.wav");
}
