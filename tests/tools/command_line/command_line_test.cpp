// The four programs' command lines and exit statuses: --help and --version on standard
// output with 0, a bad command line on standard error with the usage and 2, a failure with
// its message and 1.
#include "assets/datapack.h"
#include "tests/support/processes.h"
#include "tests/support/show_harness.h"
#include "common/files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>

namespace {

// A std::string rather than a bare literal, so that the command lines below can be built with +.
// The build supplies the folder through VESK_BIN_DIR.
const std::string bin = VESK_BIN_DIR;

// Both streams are kept apart, since many checks are that one of them stays empty while the other
// speaks.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Runs a program of the build with `arguments` in the current folder, without a display,
// with `environment` ("NAME=value" and "-u NAME" words for env) added.
Outcome run(const std::string& program, const std::string& arguments, const std::string& environment = "")
{
    // `env` reads its -u options before its assignments, so `environment` stands right after -u
    // DISPLAY and may begin with more of them, as "-u HOME -u XDG_DATA_HOME" does. The arguments
    // pass through the shell unquoted: '' arrives as an empty argument and ' 5' keeps its space.
    // Leak detection is off because a sanitizer build's leak report would change both standard
    // error and the exit status.
    const int status = runCommand("(env -u DISPLAY " + environment + " ASAN_OPTIONS=detect_leaks=0 " + bin + "/" +
                                  program + " " + arguments + " >out.txt 2>err.txt)");
    // Each run truncates the two files, so they hold this run's output alone. They lie in the
    // current folder, and a test must copy what it needs from the Outcome, not from the files,
    // once it runs again.
    return {status, readFile("out.txt"), readFile("err.txt")};
}

// Each name serves twice: as the file to start in `bin` and as the word its usage and version
// lines must begin with.
const char* const programs[] = {"veskviewer", "vesk-capture", "vesk-scene", "vesk-makedata"};

class CommandLine : public testing::Test {
protected:
    // The tests name their files relatively and also through folder.path(), and both must mean the
    // same place: they rely on this folder being the working folder for as long as the fixture
    // lives.
    ScratchDirectory folder {currentTestName()};
};

}  // namespace

TEST_F(CommandLine, HelpAndVersionGoToStandardOutputWithStatusZero)
{
    // The loop variable is a std::string, not the array's const char*, because the expected texts
    // are joined with +.
    for (const std::string program : programs) {
        const Outcome help = run(program, "--help");
        EXPECT_EQ(help.status, 0) << program;
        // rfind with position 0 can match only at the very start, so a result of 0 means "begins
        // with" and anything else gives npos. The same idiom is used for prefixes further down.
        EXPECT_EQ(help.out.rfind("Usage: " + program + " ", 0), 0u) << program << ": " << help.out;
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
    // The value's name belongs to each entry, so renaming DIR or K in a usage text fails here as
    // much as dropping the option does.
    const std::map<std::string, std::vector<std::string>> options = {
        {"veskviewer", {"--data DIR", "--window", "--full-screen", "--scale N", "--format 565|555", "--no-sound", "-h, --help"}},
        {"vesk-capture", {"--data DIR", "--out DIR", "--fps N", "--seconds S", "--format 565|555", "--at T1,T2,...",
                          "--every K", "--png", "--raw", "--wav FILE", "-y, --force"}},
        {"vesk-scene", {"--pack FILE", "--entry NAME", "--list", "--frames F1,F2,..."}},
        {"vesk-makedata", {"--sheet FILE.png"}},
    };
    for (const auto& [program, names] : options) {
        const std::string usage = run(program, "--help").out;
        // The two spaces before and the one after tie the match to an option's own row. "
        // --window " is not found in a row for some longer option that merely starts with
        // --window, nor in a sentence where a single space precedes the word.
        for (const std::string& name : names)
            EXPECT_NE(usage.find("  " + name + " "), std::string::npos) << program << " " << name << "\n" << usage;
    }
}

// Even a program that did its work must report failure when its output is lost, as when a
// pipeline's disk is full. Buffered output may fail only when it is flushed, so checking each
// write alone would not satisfy these cases.
TEST_F(CommandLine, StandardOutputThatCannotBeWrittenEndsWithStatusOne)
{
    // Only the --list case reads the pack; the help and version cases need no data.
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
        // The command is spelled out because run() always sends standard output to out.txt. Every
        // write to /dev/full fails with ENOSPC, whose system text is the end of the message
        // expected below.
        const int status = runCommand("(env -u DISPLAY ASAN_OPTIONS=detect_leaks=0 " + bin + "/" + c.program + " " +
                                      c.arguments + " >/dev/full 2>err.txt)");
        EXPECT_EQ(status, 1) << c.program << " " << c.arguments;
        EXPECT_EQ(readFile("err.txt"),
                  std::string(c.program) + ": cannot write standard output: No space left on device\n")
            << c.program << " " << c.arguments;
    }
}

// Nothing is prepared in the folder: a.3ds and datas.pac do not exist. Status 2 therefore also
// shows that the command line is judged before a file is opened, as a missing scene file would
// give status 1.
TEST_F(CommandLine, ABadCommandLineGivesTheUsageOnStandardErrorWithStatusTwo)
{
    struct Case {
        const char* program;
        const char* arguments;
        // The beginning of the message after "PROGRAM: ". As only a prefix is compared, the rows
        // with an empty value end in a newline; without it "bad value for --data: " would match
        // whatever value followed.
        const char* problem;
    };
    // Some rows hold values that are good alone but not together: --at 500 is refused because
    // --seconds 2 ends the run first, and --at 4.99 because --from 5 starts it later. Rows without
    // --seconds expect the run to end at 70 s, so 70.5 lies beyond it. In a list such as 5.5,4.99
    // the message names the one time at fault, while a malformed list is quoted whole.
    const Case cases[] = {
        {"veskviewer", "--bogus", "unknown option --bogus"},
        {"veskviewer", "--data", "missing value for --data"},
        {"veskviewer", "--scale", "missing value for --scale"},
        {"veskviewer", "--scale 0", "bad value for --scale: 0"},
        {"veskviewer", "--scale 9", "bad value for --scale: 9"},
        {"veskviewer", "--scale 2x", "bad value for --scale: 2x"},
        {"veskviewer", "--format 888", "bad value for --format: 888"},
        {"veskviewer", "--window extra", "unexpected argument extra"},
        {"veskviewer", "--data ''", "bad value for --data: \n"},
        // Show times up to a day, as vesk-capture's --seconds, before any frame is worked out.
        {"veskviewer", "--start 86400.01", "bad value for --start: 86400.01"},
        {"veskviewer", "--start 5e6", "bad value for --start: 5e6"},
        {"veskviewer", "--start 1e30", "bad value for --start: 1e30"},
        {"veskviewer", "--start nan", "bad value for --start: nan"},
        {"veskviewer", "--start inf", "bad value for --start: inf"},
        {"veskviewer", "--start -1", "bad value for --start: -1"},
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
        {"vesk-capture", "--out ''", "bad value for --out: \n"},
        {"vesk-capture", "--data ''", "bad value for --data: \n"},
        {"vesk-capture", "--from 69.99 --seconds 70", "--from 69.99 leaves no frame before the end of the run at 70 s"},
        {"vesk-capture", "--from 1e30", "--from 1e+30 leaves no frame before the end of the run at 70 s"},
        {"vesk-capture", "--from 5 --seconds 6 --at 5.5,4.99", "--at 4.99 lies before the start of the run at 5 s"},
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
        // The usage may stand anywhere after the problem, so the search is not tied to the start.
        // The next check keeps it off standard output, where a script would take it for results.
        EXPECT_NE(outcome.err.find("Usage: " + std::string(c.program)), std::string::npos) << c.program << " " << c.arguments;
        EXPECT_EQ(outcome.out, "") << c.program << " " << c.arguments;
    }
}

TEST_F(CommandLine, AFolderWithoutThePackEndsWithStatusOneBeforeAnythingIsWritten)
{
    // The folder has to exist: a missing one is answered with "no such folder" instead, which
    // another test covers.
    std::filesystem::create_directory("empty");
    const Outcome viewer = run("veskviewer", "--data empty");
    EXPECT_EQ(viewer.status, 1);
    const std::string advice = "; `vesk-makedata DIR` writes the stand-in data, then start with --data DIR\n";
    EXPECT_EQ(viewer.err, "veskviewer: empty holds no datas.pac" + advice);
    const Outcome capture = run("vesk-capture", "--data empty --out written --wav written.wav");
    EXPECT_EQ(capture.status, 1);
    EXPECT_EQ(capture.err, "vesk-capture: empty holds no datas.pac" + advice);
    // Both outputs were asked for by name, so their absence shows that the pack is looked for
    // before any output is made.
    EXPECT_FALSE(std::filesystem::exists("written"));
    EXPECT_FALSE(std::filesystem::exists("written.wav"));
}

TEST_F(CommandLine, AShowThatCannotStartEndsWithStatusOneAfterItsMessage)
{
    struct Case {
        const char* name;
        // Called after "data" has been made anew and empty, so each case writes only what makes it
        // differ.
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
        {"a picture that is not a JPEG", [] { writeShowData("data", {{"MIRE.JPG", {0x00, 0x15, 0x00, 0x00}}}); },
         "vesk-capture", "--data data --seconds 1", "datas.pac: MIRE.JPG: Not a JPEG file: starts with 0x00 0x15\n"},
        {"a picture cut short", [] { writeShowData("data", {{"TUBLOPIC.JPG", {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02}}}); },
         "vesk-capture", "--data data --seconds 12", "datas.pac: TUBLOPIC.JPG: "},
        {"a pack without the scene",
         [] {
             writeShowData("data", {}, false);
             int sceneRow = 0;
             // Finds the scene's row in the directory. The loop has no other end, so the name must
             // stay in PackDirectory.
             while (std::string(PackDirectory[sceneRow].name) != "LOGOLUMUNWRAP.3DS")
                 ++sceneRow;
             // The count is the scene's own row number, so the pack covers the rows before it and
             // the scene is the first one left out. If it were row 5, rows 0 to 4 would remain.
             // The entries are read in full before the call that writes the same file begins.
             writeTestPack("data/datas.pac", readPackEntries("data/datas.pac"), static_cast<uint32_t>(sceneRow));
         },
         "vesk-capture", "--data data --seconds 1", "Error: beurk"},
        {"no display", [] { writeShowData("data"); }, "veskviewer", "--data data",
         "Error: Displaying window impossible.\nno display: neither DISPLAY nor WAYLAND_DISPLAY is set; start from a "
         "desktop session, or set DISPLAY (for instance DISPLAY=:0)"},
    };
    for (const Case& c : cases) {
        // One case leaves a folder where the pack belongs, which the next case could not write
        // over as a file; removing everything keeps the cases independent of their order.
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
    // A folder with a scene's ending: the name alone must not make it pass, and it has to be
    // reported like a missing file.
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
        {"MAT12A.JPG", 1, "vesk-scene: MAT12A.JPG is not a 3DS scene (it does not start with the main chunk 0x4D4D)\n"},
        {"Musiques.mo3", 1, "vesk-scene: Musiques.mo3 is not a 3DS scene (it does not start with the main chunk 0x4D4D)\n"},
        {"--pack datas.pac --entry MIRE.JPG", 1,
         "vesk-scene: datas.pac: MIRE.JPG is not a 3DS scene (it does not start with the main chunk 0x4D4D)\n"},
        {"--pack datas.pac --entry LOGOLUMUNWRAP.3DS", 0, ""},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run("vesk-scene", c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.arguments;
        EXPECT_EQ(outcome.err, c.err) << c.arguments;
        // One comparison checks both directions: a failing run prints nothing on standard output,
        // and a successful one prints something.
        EXPECT_EQ(outcome.out.empty(), c.status != 0) << c.arguments;
    }

    const Outcome list = run("vesk-scene", "--pack datas.pac --list");
    EXPECT_EQ(list.status, 0);
    std::string expected;
    // The listing must follow the directory's own order, one name to a line, so the expected text
    // is built by walking the same table.
    for (const PackEntry& entry : PackDirectory)
        expected += std::string(entry.name) + "\n";
    EXPECT_EQ(list.out, expected);
    // A pack whose count covers fewer rows lists only those.
    writeTestPack("short.pac", readPackEntries("datas.pac"), 2);
    EXPECT_EQ(run("vesk-scene", "--pack short.pac --list").out,
              std::string(PackDirectory[0].name) + "\n" + PackDirectory[1].name + "\n");
}

TEST_F(CommandLine, EveryProgramTakesTheGnuOptionForms)
{
    writeShowData("data");
    struct Case {
        const char* program;
        const char* arguments;
        int status;
        // A std::string, unlike `err`, because one row joins it from the first name of
        // PackDirectory.
        std::string out;  // how standard output begins
        const char* err;  // how standard error begins
    };
    // After "--" a word is an operand even if it looks like an option. That is why "-- --window"
    // is an unexpected argument, and why "-- --list" gives status 1 rather than 2: the command
    // line is good, but no scene file of that name exists.
    const Case cases[] = {
        {"veskviewer", "-h", 0, "Usage: veskviewer ", ""},
        {"vesk-capture", "-h", 0, "Usage: vesk-capture ", ""},
        {"vesk-scene", "-h", 0, "Usage: vesk-scene ", ""},
        {"vesk-makedata", "-h", 0, "Usage: vesk-makedata ", ""},
        {"veskviewer", "--scale=9", 2, "", "veskviewer: bad value for --scale: 9\n"},
        {"veskviewer", "--window=yes", 2, "", "veskviewer: --window takes no value\n"},
        {"veskviewer", "--data=missing", 1, "", "veskviewer: no such folder: missing\n"},
        {"veskviewer", "-- --window", 2, "", "veskviewer: unexpected argument --window\n"},
        {"veskviewer", "--window --full-screen", 2, "", "veskviewer: --window and --full-screen exclude each other\n"},
        {"vesk-capture", "--every=0", 2, "", "vesk-capture: bad value for --every: 0\n"},
        {"vesk-capture", "--data=data --seconds=0.1 --out=joined", 0, "", "vesk-capture: 6 frames"},
        {"vesk-capture", "--data data -- --seconds", 2, "", "vesk-capture: unexpected argument --seconds\n"},
        {"vesk-scene", "--frames=1,x a.3ds", 2, "", "vesk-scene: bad value for --frames: 1,x\n"},
        {"vesk-scene", "--pack=data/datas.pac --list", 0, std::string(PackDirectory[0].name) + "\n", ""},
        {"vesk-scene", "-- --list", 1, "", "vesk-scene: cannot open --list\n"},
        {"vesk-makedata", "--title=Other -- -dashed", 0, "", ""},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.program, c.arguments);
        EXPECT_EQ(outcome.status, c.status) << c.program << " " << c.arguments << "\n" << outcome.err;
        // Only as many characters as expected are compared, so an empty expectation matches
        // anything: those rows leave that stream unchecked.
        EXPECT_EQ(outcome.out.substr(0, c.out.size()), c.out) << c.program << " " << c.arguments;
        EXPECT_EQ(outcome.err.substr(0, std::strlen(c.err)), c.err) << c.program << " " << c.arguments;
    }
    // Status 0 alone would not show that the values were understood. These files prove that
    // "--out=joined" was split at the equals sign and that "-dashed" after "--" was taken as a
    // folder's name.
    EXPECT_TRUE(std::filesystem::is_regular_file("joined/frames.csv"));
    EXPECT_TRUE(std::filesystem::is_regular_file("-dashed/datas.pac"));
}

TEST_F(CommandLine, DataThatCannotBePlayedIsNamedWithWhereItWasLookedForAndWhatToDo)
{
    const std::string here = folder.path();
    // The common end of several messages. The rows put their own joining words before it, "; " or
    // "writable, or ".
    const std::string advice = "`vesk-makedata DIR` writes the stand-in data, then start with --data DIR\n";
    // XDG_DATA_HOME will name "xdg", and the programs look in its veskviewer folder, so the
    // fallback data goes one level down.
    writeShowData("xdg/veskviewer");
    // Used twice: as a --data that is no folder, and as an XDG_DATA_HOME under which no folder can
    // be made, which gives the system's "Not a directory".
    writeFile("file", {});
    std::filesystem::create_directory("empty");
    struct Case {
        const char* name;
        // It returns void, which ASSERT_EQ in the FIFO case needs. A failed assertion there leaves
        // only the lambda, not the test.
        std::function<void()> prepare;  // in the working folder
        std::string environment;
        std::string arguments;
        std::string message;  // the first line, after "PROGRAM: "
    };
    // The FIFO and /dev/zero call for a look at the file's type before it is read: opening a FIFO
    // for reading normally waits for a writer, and /dev/zero never ends. In both cases a program
    // that simply read the pack would hang instead of falling back to the data folder.
    const Case cases[] = {
        {"--data at a missing folder", [] {}, "", "--data missing", "no such folder: missing\n"},
        {"--data at a file", [] {}, "", "--data file", "no such folder: file\n"},
        {"--data at a folder without the pack", [] {}, "", "--data empty", "empty holds no datas.pac; " + advice},
        {"no data and no home", [] {}, "-u HOME -u XDG_DATA_HOME", "",
         "no datas.pac in the working folder, and neither XDG_DATA_HOME nor HOME names a data folder; " + advice},
        {"a data folder that cannot be made", [] {}, "XDG_DATA_HOME=" + here + "/file", "",
         "the stand-in data cannot be written into " + here + "/file/veskviewer (Not a directory): make it "
         "writable, or " + advice},
        {"a FIFO for the pack", [] { ASSERT_EQ(mkfifo("datas.pac", 0600), 0); }, "XDG_DATA_HOME=" + here + "/xdg", "",
         "./datas.pac is a FIFO, not the show's pack; playing " + here + "/xdg/veskviewer instead\n"},
        {"a link to /dev/zero for the pack", [] { std::filesystem::create_symlink("/dev/zero", "datas.pac"); },
         "XDG_DATA_HOME=" + here + "/xdg", "",
         "./datas.pac is a character device, not the show's pack; playing " + here + "/xdg/veskviewer instead\n"},
        {"a folder for the pack", [] { std::filesystem::create_directory("datas.pac"); }, "XDG_DATA_HOME=" + here + "/xdg",
         "", "./datas.pac is a folder, not the show's pack; playing " + here + "/xdg/veskviewer instead\n"},
    };
    for (const std::string program : {"veskviewer", "vesk-capture"}) {
        for (const Case& c : cases) {
            // Takes away whatever the previous case left under this name, be it a FIFO, a link or
            // a folder. A link is removed itself, not what it points to.
            std::filesystem::remove_all("datas.pac");
            c.prepare();
            const std::string length = program == "vesk-capture" ? " --seconds 0.1" : "";
            const Outcome outcome = run(program, c.arguments + length, c.environment);
            // Searched for anywhere, since the fallback cases go on and may print more, such as
            // the viewer's message about the missing display.
            EXPECT_NE(outcome.err.find(program + ": " + c.message), std::string::npos)
                << program << ": " << c.name << "\n" << outcome.err;
            // The fallen-back show plays (without a display, the viewer stops at its window).
            const bool plays = c.message.find("instead") != std::string::npos && program == "vesk-capture";
            EXPECT_EQ(outcome.status, plays ? 0 : 1) << program << ": " << c.name << "\n" << outcome.err;
        }
    }
    // The last case leaves a folder under the pack's name, which would bring the "playing ...
    // instead" message into the run below.
    std::filesystem::remove_all("datas.pac");
    // Without data here the capture plays the user's data folder.
    const Outcome found = run("vesk-capture", "--seconds 0.1 --out found", "XDG_DATA_HOME=" + here + "/xdg");
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_TRUE(std::filesystem::is_regular_file("found/frames.csv"));
}

TEST_F(CommandLine, ASoundtrackThatCannotBePlayedIsNamedWithTheReasonAndTheShowGoesOnSilently)
{
    // The message gives the full path although --data was relative, so the expected text starts
    // from folder.path().
    const std::string module = folder.path() + "/data/Musiques.mo3";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* reason;
    };
    const Case cases[] = {
        {"missing", [] {}, "No such file or directory"},
        {"empty", [] { writeFile("data/Musiques.mo3", {}); }, "an empty file"},
        {"not a module", [] { writeFile("data/Musiques.mo3", {'h', 'e', 'l', 'l', 'o'}); },
         "not a module libopenmpt can play: "},
        {"a folder", [] { std::filesystem::create_directory("data/Musiques.mo3"); }, "a folder"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all("data");
        // The last argument false leaves the soundtrack out, so the "missing" case needs no
        // preparation and the others put their own file or folder in its place.
        writeShowData("data", {}, false);
        c.prepare();
        // --force is needed from the second case on, when silent.wav already exists from the one
        // before.
        const Outcome outcome = run("vesk-capture", "--data data --seconds 0.5 --wav silent.wav --force");
        EXPECT_EQ(outcome.status, 0) << c.name << "\n" << outcome.err;
        EXPECT_EQ(outcome.err.rfind(module + ": cannot be played (" + c.reason, 0), 0u) << c.name << "\n" << outcome.err;
        // The text runs on into the next line's "vesk-capture: ", so the soundtrack is complained
        // of in a single line and the capture's own report follows directly.
        EXPECT_NE(outcome.err.find("); the show goes on without sound\nvesk-capture: "), std::string::npos) << outcome.err;
        const std::string wav = readFile("silent.wav");
        // A plain WAV header takes 44 bytes. Without this check a file with no samples would pass
        // the next one too, as a search starting at its end also finds nothing.
        ASSERT_GT(wav.size(), 44u) << c.name;
        // Every byte after the header must be zero: the sound is written as silence, not left out.
        EXPECT_EQ(wav.find_first_not_of('\0', 44), std::string::npos) << c.name;
    }
}

TEST_F(CommandLine, ACaptureRefusesToOverwriteANamedOutputUnlessForced)
{
    writeShowData("data");
    const std::vector<uint8_t> kept {'k', 'e', 'e', 'p'};
    for (const std::string option : {"--wav old.wav", "--video old.mkv", "--sheet old.png", "--y4m old.y4m"}) {
        // The file's name is what follows the space: for "--wav old.wav" the space is at 5, and
        // the name starts at 6.
        const std::string file = option.substr(option.find(' ') + 1);
        ASSERT_TRUE(writeFile(file, kept));
        const Outcome refused = run("vesk-capture", "--data data --seconds 0.1 --every 1 --out refused " + option);
        EXPECT_EQ(refused.status, 1) << option;
        EXPECT_EQ(refused.err, "vesk-capture: " + file + " exists; give --force (or -y) to overwrite it\n") << option;
        EXPECT_EQ(readBytes(file), kept) << option;
        // The refusal has to come before the frames' folder is made, so that a refused run leaves
        // nothing behind.
        EXPECT_FALSE(std::filesystem::exists("refused")) << option;
    }
    for (const char* force : {"--force", "-y"}) {
        // Written again for each spelling of the option, as the first forced run has already
        // replaced it. "keep" and "RIFF" are both four characters long, so the first four bytes
        // tell which content is there.
        ASSERT_TRUE(writeFile("old.wav", kept));
        const Outcome forced = run("vesk-capture", std::string("--data data --seconds 0.1 --wav old.wav ") + force);
        EXPECT_EQ(forced.status, 0) << force << "\n" << forced.err;
        EXPECT_EQ(readFile("old.wav").substr(0, 4), "RIFF") << force;
    }
    // A device takes a stream without being overwritten.
    EXPECT_EQ(run("vesk-capture", "--data data --seconds 0.1 --y4m /dev/null").status, 0);
}

// The rest of the file is still read, and kept (see settings_test.cpp).
TEST_F(CommandLine, ADamagedSettingsLineIsNamedInOneLineAndNotUsed)
{
    writeShowData("data");
    // The messages quote this path in full, built as XDG_CONFIG_HOME, then veskviewer, then the
    // file's name; the environment given to the run must lead to the same place.
    const std::string path = folder.path() + "/config/veskviewer/veskviewer.conf";
    std::filesystem::create_directories("config/veskviewer");
    struct Case {
        const char* text;
        const char* problem;  // empty: the file is read without a word
    };
    const Case cases[] = {
        {"window-size = big\n", "line 1: bad value for window-size"},
        {"window-size = 100x100\n", "line 1: bad value for window-size"},
        {"# remembered\n\nwindow-size 960x720\n", "line 3: not \"key = value\""},
        {"full-screen = maybe\n", "line 1: bad value for full-screen"},
        {"= yes\n", "line 1: not \"key = value\""},
        {"window-size = 800x600\nfull-screen = no\n", ""},
        {"# a later viewer's key\nvolume = 80\n", ""},
    };
    for (const Case& c : cases) {
        // The bytes go up to the terminating zero but without it, so the file holds the text
        // alone.
        ASSERT_TRUE(writeFile(path, std::vector<uint8_t>(c.text, c.text + std::strlen(c.text))));
        const Outcome outcome = run("veskviewer", "--data data", "XDG_CONFIG_HOME=" + folder.path() + "/config");
        if (*c.problem)
            EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n') + 1),
                      "veskviewer: " + path + ", " + c.problem + "; that line is not used\n")
                << c.text;
        else
            EXPECT_EQ(outcome.err.find("veskviewer.conf"), std::string::npos) << c.text << outcome.err;
        // The damaged line changes nothing here: the viewer still gets as far as its window in
        // every case.
        EXPECT_EQ(outcome.status, 1) << c.text;  // no display
    }
}
