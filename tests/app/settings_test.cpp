// The settings file as outside input: every kind of file in its place is read without
// waiting or growing, and what the viewer writes back changes only its own keys' lines. Built
// for Windows too, where the kinds POSIX alone has (FIFOs, devices, links) are left out.
#include "app/viewer_settings.h"
#include "platform/user_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the caller's next step. Binary mode keeps Windows from turning each LF into CR LF, which the
// byte-for-byte comparisons below depend on.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string readFile(const std::string& path)
{
    // A file that is missing or empty gives an empty string and no error, so a check that expects
    // text fails on its comparison.
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

// A fresh folder named after the test, the working folder while it runs.
class Scratch {
public:
    // Needs a running test, since current_test_info() is null outside one. What an earlier failed
    // run left under the same name is removed first.
    Scratch()
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::current_path() / (std::string(test->test_suite_name()) + "." + test->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::current_path(folder);
    }
    // Steps out of the folder before removing it, as Windows does not remove a working folder.
    // After a failure the folder stays for inspection. The error code keeps a failed removal from
    // throwing out of the destructor.
    ~Scratch()
    {
        fs::current_path(folder.parent_path());
        std::error_code ignored;
        if (!testing::Test::HasFailure())
            fs::remove_all(folder, ignored);
    }
    // As the messages print it, with the separator they print.
    std::string path(const std::string& name) const { return (folder / name).string(); }

private:
    fs::path folder;
};

// An argument left as nullopt leaves that setting without a value, which differs from a value of 0
// or false.
ViewerSettings settings(std::optional<int> volume, std::optional<bool> muted = std::nullopt)
{
    ViewerSettings s;
    s.volume = volume;
    s.muted = muted;
    return s;
}

}  // namespace

TEST(ViewerSettings, EachKindOfFileIsReadWithoutWaitingAndOnlyTheChangedKeysAreWritten)
{
    Scratch folder;
    struct Case {
        const char* name;
        std::function<void()> make;  // veskviewer.conf in the working folder
        std::string message;         // on standard error, reading then writing
        ViewerSettings read;
        ViewerSettings written;
        std::function<void()> check;  // after the write
    };
    const std::string conf = folder.path("veskviewer.conf");
    const std::string refused = "; playing with the default settings and leaving it as it is\n";
    // What the damaged file below yields: its size and muted lines are good, while its volume, 5O
    // with a letter O, stays without a value.
    ViewerSettings window;
    window.windowWidth = 800;
    window.windowHeight = 600;
    window.muted = true;
    // Adds one key whose line is there but unusable, and one with no line at all: the first is
    // replaced in its place, the second appended at the end.
    ViewerSettings windowAndVolume = window;
    windowAndVolume.volume = 100;
    windowAndVolume.fullScreen = false;
    // The inner lambda copies both strings, because it runs long after the arguments of this call
    // are gone.
    const auto textIs = [](const std::string& path, const std::string& text) {
        return [=] { EXPECT_EQ(readFile(path), text); };
    };
    // A refusal is expected once in the message though the file is both read and written, so the
    // write after a refused read must say nothing more.
    const std::vector<Case> cases = {
        {"none", [] {}, "", {}, settings(50),
         textIs("veskviewer.conf", "# What veskviewer remembers when the show ends. See " +
                                       std::string(platform::folderNames.settingsKeys) + ".\nvolume = 50\n")},
#ifndef _WIN32
        {"a FIFO", [] { ASSERT_EQ(mkfifo("veskviewer.conf", 0644), 0); },
         "veskviewer: " + conf + " is not a regular file" + refused, {}, settings(50),
         [] { EXPECT_TRUE(fs::is_fifo("veskviewer.conf")); }},
        {"a link to a device", [] { fs::create_symlink("/dev/zero", "veskviewer.conf"); },
         "veskviewer: /dev/zero is not a regular file" + refused, {}, settings(50),
         [] { EXPECT_EQ(fs::read_symlink("veskviewer.conf"), "/dev/zero"); }},
        {"a link, its target written",
         [] {
             fs::create_directory("real");
             writeText("real/target.conf", "volume = 40\n");
             // The target is relative to the folder of the link, here the working folder.
             fs::create_symlink("real/target.conf", "veskviewer.conf");
         },
         "", settings(40), settings(70),
         [] {
             // The link must still be one: a new file renamed onto the link's own name would
             // replace it and leave the target at 40.
             EXPECT_EQ(fs::read_symlink("veskviewer.conf"), "real/target.conf");
             EXPECT_EQ(readFile("real/target.conf"), "volume = 70\n");
         }},
        {"a link to a file not there yet", [] { fs::create_symlink("later.conf", "veskviewer.conf"); }, "", {},
         settings(70), [] {
             EXPECT_TRUE(fs::is_symlink("veskviewer.conf"));
             // The line break before the key shows that the new file has a line above it, as the
             // one made in the first case has.
             EXPECT_NE(readFile("later.conf").find("\nvolume = 70\n"), std::string::npos);
         }},
#endif
        {"a folder", [] { fs::create_directory("veskviewer.conf"); },
         "veskviewer: " + conf + " is not a regular file" + refused, {}, settings(50),
         [] { EXPECT_TRUE(fs::is_directory("veskviewer.conf")); }},
        {"100 MB",
         [] {
             writeText("veskviewer.conf", "volume = 40\n");
             // Growing the file keeps its good first line and fills the rest with zero bytes. The
             // case expects no volume at all, so a reader that used just the first part and took
             // 40 from it would fail.
             fs::resize_file("veskviewer.conf", 100'000'000);
         },
         "veskviewer: " + conf + " is larger than 64 KiB" + refused, {}, settings(50),
         [] {
             EXPECT_EQ(fs::file_size("veskviewer.conf"), 100'000'000u);
             EXPECT_EQ(readFile("veskviewer.conf").substr(0, 12), "volume = 40\n");
         }},
        {"replacing a file", [] { writeText("veskviewer.conf", "volume = 40\n"); }, "", settings(40), settings(70),
         textIs("veskviewer.conf", "volume = 70\n")},
        {"read-only",
         [] {
             writeText("veskviewer.conf", "volume = 40\n");
             // The folder itself stays writable, so on POSIX a rename could still replace this
             // file; the viewer has to heed the file's own mode.
             fs::permissions("veskviewer.conf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         },
         "veskviewer: " + conf + " is read-only; what changed in this run is not remembered\n",
         settings(40), settings(70),
         [] {
             EXPECT_EQ(readFile("veskviewer.conf"), "volume = 40\n");
             EXPECT_EQ(fs::status("veskviewer.conf").permissions() & fs::perms::owner_write, fs::perms::none);
         }},
        {"read-only, nothing changed",
         [] {
             writeText("veskviewer.conf", "volume = 40\n");
             fs::permissions("veskviewer.conf", fs::perms::owner_read);
         },
         "", settings(40), settings(40), textIs("veskviewer.conf", "volume = 40\n")},
        {"damaged lines, comments and keys of other versions",
         [] {
             writeText("veskviewer.conf", "# mine\nwindow-size = 800x600\nvolume = 5O\ncolour = blue\nnonsense\n"
                                          "  # indented = comment\nmuted = yes\n");
         },
         "veskviewer: " + conf + ", line 3: bad value for volume; it and 1 other lines are not used\n",
         window, windowAndVolume,
         textIs("veskviewer.conf", "# mine\nwindow-size = 800x600\nvolume = 100\ncolour = blue\nnonsense\n"
                                   "  # indented = comment\nmuted = yes\nfull-screen = no\n")},
        {"a later line wins, and is the one changed",
         [] { writeText("veskviewer.conf", "volume = 10\nvolume=20\n"); }, "", settings(20), settings(30),
         textIs("veskviewer.conf", "volume = 10\nvolume = 30\n")},
        {"a byte-order mark, CR LF ends, no end on the last line",
         [] { writeText("veskviewer.conf", "\xEF\xBB\xBFvolume=30\r\n# c\r\nmuted = no"); }, "", settings(30, false),
         settings(30, true), textIs("veskviewer.conf", "\xEF\xBB\xBFvolume=30\r\n# c\r\nmuted = yes")},
        {"the render scale: 1 to 8, a larger one not used",
         [] { writeText("veskviewer.conf", "render-scale = 3\nrender-scale = 9\n"); },
         "veskviewer: " + conf + ", line 2: bad value for render-scale; that line is not used\n",
         [] {
             ViewerSettings s;
             // The 9 on the later line is out of range, so the 3 before it stands.
             s.renderScale = 3;
             return s;
         }(),
         [] {
             ViewerSettings s;
             s.renderScale = 4;
             return s;
         }(),
         textIs("veskviewer.conf", "render-scale = 3\nrender-scale = 4\n")},
        {"a line too long, kept",
         [] { writeText("veskviewer.conf", "volume = 30\n# " + std::string(600, 'x') + "\n"); },
         "veskviewer: " + conf + ", line 2: longer than 512 bytes; that line is not used\n",
         settings(30), settings(40),
         textIs("veskviewer.conf", "volume = 40\n# " + std::string(600, 'x') + "\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A read-only file of the case before goes too, as on Windows only a writable one can.
        for (const auto& entry : fs::directory_iterator(".")) {
            std::error_code ignored;
            // Without nofollow this would change the mode of a link's target, such as /dev/zero.
            // An error is ignored, as not every system can change the mode of a link itself.
            fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add | fs::perm_options::nofollow,
                            ignored);
            fs::remove_all(entry.path());
        }
        c.make();
        // Capturing starts after the file is made and ends after the write, so the message
        // compared is what both calls printed, in order.
        testing::internal::CaptureStderr();
        const SettingsFile file = readViewerSettings(fs::current_path() / "veskviewer.conf");
        EXPECT_TRUE(file.settings == c.read);
        // True is expected for refused and read-only files too: leaving those alone does not count
        // as a failure.
        EXPECT_TRUE(writeViewerSettings(file, c.written));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        c.check();
        // Nothing of the write is left beside the file.
        for (const auto& entry : fs::directory_iterator("."))
            EXPECT_EQ(entry.path().filename().string().find("veskviewer.conf."), std::string::npos) << entry.path();
    }
}

#ifndef _WIN32
// Two viewers ending at once, many times over: each writes a file of its own and renames it,
// so both succeed and the file is always one of the two, whole.
TEST(ViewerSettings, TwoWritersAtOnceBothSucceedAndTheLastWins)
{
    Scratch folder;
    const fs::path path = fs::current_path() / "veskviewer.conf";
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        // Both children inherit the scratch folder as their working folder and write to the same
        // path.
        writers[w] = fork();
        if (writers[w] == 0) {
            bool well = true;
            for (int i = 0; i < 300; ++i) {
                ViewerSettings mine = settings(w == 0 ? 11 : 22);
                // The width differs on each pass, so there is always a change to write; the last
                // pass, i = 299, gives 939.
                mine.windowWidth = 640 + i;
                mine.windowHeight = 480;
                // The write stands left of the && so that it still runs after an earlier pass has
                // failed.
                well = writeViewerSettings(readViewerSettings(path), mine) && well;
            }
            // Returning instead would run the Scratch destructor in the child and remove the
            // folder while the other writer and the parent still use it.
            _exit(well ? 0 : 1);
        }
    }
    // Both writers must have ended before the file is read, or the width found could be from an
    // earlier pass.
    for (pid_t writer : writers) {
        int status = -1;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        // The exit code has a meaning only when the child was not ended by a signal, hence the
        // first test.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const std::string text = readFile("veskviewer.conf");
    // Whichever writer renames last does so on its own last pass, so the width is 640 + 299 = 939
    // in either case. Which volume won is left open.
    EXPECT_TRUE(text.find("window-size = 939x480\n") != std::string::npos) << text;
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename(), "veskviewer.conf");
}
#endif
