// The four programs' command lines and exit statuses: --help and --version on standard
// output with 0, a bad command line on standard error with the usage and 2, a failure with
// its message and 1.
#include "tests/support/processes.h"
#include "tests/support/show_harness.h"
#include "tools/common/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace {

const std::string bin = VESK_BIN_DIR;

struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs a program of the build with `arguments` in the current folder, without a display.
Outcome run(const std::string& program, const std::string& arguments)
{
    const int status = runCommand("(env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 " + bin + "/" + program + " " +
                                  arguments + " >out.txt 2>err.txt)");
    return {status, readFile("out.txt"), readFile("err.txt")};
}

const char* const programs[] = {"veskviewer", "vesk-capture", "vesk-scene", "vesk-makedata"};

class CommandLine : public testing::Test {
protected:
    ScratchDirectory folder {currentTestName()};
};

}  // namespace

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero)
{
    for (const std::string program : programs) {
        const Outcome help = run(program, "--help");
        EXPECT_EQ(help.status, 0) << program;
        EXPECT_EQ(help.out.rfind("usage: " + program + " ", 0), 0u) << program << ": " << help.out;
        EXPECT_NE(help.out.find("--help"), std::string::npos) << program;
        EXPECT_EQ(help.err, "") << program;

        const Outcome version = run(program, "--version");
        EXPECT_EQ(version.status, 0) << program;
        EXPECT_EQ(version.out.rfind(program + " ", 0), 0u) << program << ": " << version.out;
        EXPECT_EQ(version.err, "") << program;
    }
}

TEST_F(CommandLine, EveryOptionIsInTheUsage)
{
    const std::map<std::string, std::vector<std::string>> options = {
        {"veskviewer", {"--data DIR", "--window", "--scale N", "--format 565|555", "--no-sound"}},
        {"vesk-capture", {"--data DIR", "--out DIR", "--fps N", "--seconds S", "--format 565|555", "--at T1,T2,...",
                          "--every K", "--png", "--raw", "--wav FILE"}},
        {"vesk-scene", {"--pack FILE", "--entry NAME", "--list", "--frames F1,F2,..."}},
        {"vesk-makedata", {"--sheet FILE.png"}},
    };
    for (const auto& [program, names] : options) {
        const std::string usage = run(program, "--help").out;
        for (const std::string& name : names)
            EXPECT_NE(usage.find("  " + name + " "), std::string::npos) << program << " " << name << "\n" << usage;
    }
}

TEST_F(CommandLine, StandardOutputThatCannotBeWrittenEndsWithStatusOne)
{
    writeShowData(".");
    struct Case {
        const char* program;
        const char* arguments;
    };
    const Case cases[] = {
        {"veskviewer", "--help"},  {"vesk-capture", "--version"},        {"vesk-scene", "--help"},
        {"vesk-scene", "--version"}, {"vesk-scene", "--pack datas.pac --list"}, {"vesk-makedata", "--help"},
    };
    for (const Case& c : cases) {
        const int status = runCommand("(env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 " + bin + "/" + c.program + " " +
                                      c.arguments + " >/dev/full 2>err.txt)");
        EXPECT_EQ(status, 1) << c.program << " " << c.arguments;
        EXPECT_EQ(readFile("err.txt"),
                  std::string(c.program) + ": cannot write standard output: No space left on device\n")
            << c.program << " " << c.arguments;
    }
}

TEST_F(CommandLine, ABadCommandLineGivesTheUsageOnStandardErrorWithStatusTwo)
{
    struct Case {
        const char* program;
        const char* arguments;
        const char* problem;
    };
    const Case cases[] = {
        {"veskviewer", "--bogus", "unknown option --bogus"},
        {"veskviewer", "--data", "missing value for --data"},
        {"veskviewer", "--scale", "missing value for --scale"},
        {"veskviewer", "--scale 0", "bad value for --scale: 0"},
        {"veskviewer", "--scale 9", "bad value for --scale: 9"},
        {"veskviewer", "--scale 2x", "bad value for --scale: 2x"},
        {"veskviewer", "--format 888", "bad value for --format: 888"},
        {"veskviewer", "--window extra", "unexpected argument extra"},
        {"vesk-capture", "--bogus 1", "unknown option --bogus"},
        {"vesk-capture", "--every", "missing value for --every"},
        {"vesk-capture", "--fps 0", "bad value for --fps: 0"},
        {"vesk-capture", "--format 888", "bad value for --format: 888"},
        {"vesk-capture", "--at 1,x", "bad value for --at: 1,x"},
        {"vesk-capture", "capture", "unexpected argument capture"},
        {"vesk-capture", "--at nan,1", "bad value for --at: nan,1"},
        {"vesk-capture", "--at 1,inf", "bad value for --at: 1,inf"},
        {"vesk-capture", "--at 1,", "bad value for --at: 1,"},
        {"vesk-capture", "--at -1", "bad value for --at: -1"},
        {"vesk-capture", "--at 500 --seconds 2", "--at 500 lies beyond the end of the run at 2 s"},
        {"vesk-capture", "--at 1,70.5", "--at 70.5 lies beyond the end of the run at 70 s"},
        {"vesk-capture", "--seconds inf", "bad value for --seconds: inf"},
        {"vesk-capture", "--seconds nan", "bad value for --seconds: nan"},
        {"vesk-capture", "--seconds 1e38", "bad value for --seconds: 1e38"},
        {"vesk-capture", "--seconds 86401", "bad value for --seconds: 86401"},
        {"vesk-scene", "--bogus", "unknown option --bogus"},
        {"vesk-scene", "--frames", "missing value for --frames"},
        {"vesk-scene", "a.3ds --frames 1,x", "bad value for --frames: 1,x"},
        // The same number rules as vesk-capture's times.
        {"vesk-scene", "a.3ds --frames nan", "bad value for --frames: nan"},
        {"vesk-scene", "a.3ds --frames inf", "bad value for --frames: inf"},
        {"vesk-scene", "a.3ds --frames 1e300", "bad value for --frames: 1e300"},
        {"vesk-scene", "a.3ds --frames ' 5'", "bad value for --frames:  5"},
        {"vesk-scene", "a.3ds --frames 0x10", "bad value for --frames: 0x10"},
        {"vesk-scene", "a.3ds --frames 1,", "bad value for --frames: 1,"},
        {"vesk-scene", "a.3ds b.3ds", "unexpected argument b.3ds"},
        {"vesk-scene", "", "give either FILE.3ds"},
        {"vesk-scene", "--pack datas.pac", "give either FILE.3ds"},
        {"vesk-scene", "a.3ds --list", "give either FILE.3ds"},
        {"vesk-makedata", "--colour blue", "unknown option --colour"},
        {"vesk-makedata", "--sheet", "missing value for --sheet"},
        {"vesk-makedata", "", "no folder given"},
        {"vesk-makedata", "one two", "unexpected argument two"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.program, c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.program << " " << c.arguments;
        EXPECT_EQ(outcome.err.rfind(std::string(c.program) + ": " + c.problem, 0), 0u)
            << c.program << " " << c.arguments << ": " << outcome.err;
        EXPECT_NE(outcome.err.find("usage: " + std::string(c.program)), std::string::npos) << c.program << " " << c.arguments;
        EXPECT_EQ(outcome.out, "") << c.program << " " << c.arguments;
    }
}

TEST_F(CommandLine, AFolderWithoutThePackEndsWithStatusOneBeforeAnythingIsWritten)
{
    std::filesystem::create_directory("empty");
    const Outcome viewer = run("veskviewer", "--data empty");
    EXPECT_EQ(viewer.status, 1);
    EXPECT_EQ(viewer.err, "veskviewer: empty holds no datas.pac\n");
    const Outcome capture = run("vesk-capture", "--data empty --out written --wav written.wav");
    EXPECT_EQ(capture.status, 1);
    EXPECT_EQ(capture.err, "vesk-capture: empty holds no datas.pac\n");
    EXPECT_FALSE(std::filesystem::exists("written"));
    EXPECT_FALSE(std::filesystem::exists("written.wav"));
}

TEST_F(CommandLine, AShowThatCannotStartEndsWithStatusOneAfterItsMessage)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;  // in the folder "data"
        const char* program;
        const char* arguments;
        const char* message;
    };
    const Case cases[] = {
        {"an empty pack", [] { writeFile("data/datas.pac", {}); }, "vesk-capture", "--data data --seconds 1",
         "Error: beurk"},
        {"a pack that is not a file", [] { std::filesystem::create_directory("data/datas.pac"); }, "vesk-capture",
         "--data data --seconds 1", "vesk-capture: data holds no datas.pac"},
        {"a pack without the scene",
         [] {
             writeShowData("data", {}, false);
             int sceneRow = 0;
             while (std::string(PackDirectory[sceneRow].name) != "LOGOLUMUNWRAP.3DS")
                 ++sceneRow;
             writeTestPack("data/datas.pac", readPackEntries("data/datas.pac"), static_cast<uint32_t>(sceneRow));
         },
         "vesk-capture", "--data data --seconds 1", "Error: beurk"},
        {"no display", [] { writeShowData("data"); }, "veskviewer", "--data data", "Error: Displaying window impossible."},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("data");
        std::filesystem::create_directory("data");
        c.prepare();
        const Outcome outcome = run(c.program, c.arguments);
        EXPECT_EQ(outcome.status, 1) << c.name << "\n" << outcome.err;
        EXPECT_NE(outcome.err.find(c.message), std::string::npos) << c.name << "\n" << outcome.err;
    }
}

TEST_F(CommandLine, TheSceneToolNamesWhatItCannotOpenAndListsAPack)
{
    writeShowData(".");
    std::filesystem::create_directory("folder.3ds");
    struct Case {
        const char* arguments;
        int status;
        const char* err;
    };
    const Case cases[] = {
        {"folder.3ds", 1, "vesk-scene: cannot open folder.3ds\n"},
        {"missing.3ds", 1, "vesk-scene: cannot open missing.3ds\n"},
        {"--pack missing.pac --entry LOGOLUMUNWRAP.3DS", 1, "vesk-scene: cannot open the pack missing.pac\n"},
        {"--pack . --list", 1, "vesk-scene: cannot open the pack .\n"},
        {"--pack datas.pac --entry NOTHERE.3DS", 1, "vesk-scene: datas.pac holds no entry NOTHERE.3DS\n"},
        {"--pack datas.pac --entry LOGOLUMUNWRAP.3DS", 0, ""},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run("vesk-scene", c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        EXPECT_EQ(outcome.err, c.err) << c.arguments;
        EXPECT_EQ(outcome.out.empty(), c.status != 0) << c.arguments;
    }

    const Outcome list = run("vesk-scene", "--pack datas.pac --list");
    EXPECT_EQ(list.status, 0);
    std::string expected;
    for (const PackEntry& entry : PackDirectory)
        expected += std::string(entry.name) + "\n";
    EXPECT_EQ(list.out, expected);
    // A pack whose count covers fewer rows lists only those.
    writeTestPack("short.pac", readPackEntries("datas.pac"), 2);
    EXPECT_EQ(run("vesk-scene", "--pack short.pac --list").out,
              std::string(PackDirectory[0].name) + "\n" + PackDirectory[1].name + "\n");
}
