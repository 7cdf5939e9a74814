// veskviewer: the show in a desktop window, full screen unless asked otherwise. Its files
// come from --data, else the working directory, else the user's data folder, where the
// stand-in data is written on the first start that finds none. The window's size and mode
// are remembered from one run to the next.
#include "app/show.h"
#include "app/viewer_settings.h"
#include "platform/backends/window/sdl_backend.h"
#include "tools/common/command_line.h"
#include "tools/common/files.h"
#include "tools/common/png_writer.h"
#include "tools/makedata/data_folder.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The pictures folder from the user's folder settings, else ~/Pictures.
std::optional<fs::path> picturesFolder()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    if (const std::optional<fs::path> config = xdgFolder("XDG_CONFIG_HOME", ".config")) {
        std::ifstream settings(*config / "user-dirs.dirs");
        const std::string key = "XDG_PICTURES_DIR=\"";
        for (std::string line; std::getline(settings, line);) {
            if (line.rfind(key, 0) != 0 || line.back() != '"')
                continue;
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            if (value.rfind("$HOME", 0) == 0)
                value = home + value.substr(5);
            if (fs::path(value).is_absolute())
                return fs::path(value);
        }
    }
    return fs::path(home) / "Pictures";
}

// "veskviewer-YYYYMMDD-HHMMSS.png" in `folder`, with a number added when that is taken.
fs::path screenshotPath(const fs::path& folder)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path path = folder / ("veskviewer-" + std::string(stamp) + ".png");
    for (int n = 2; fs::exists(path); ++n)
        path = folder / ("veskviewer-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
    return path;
}

// Writes the frame into the first folder that takes it and prints where.
void writeScreenshot(const platform::FrameView& frame, const fs::path& startFolder)
{
    std::vector<fs::path> folders {startFolder};
    if (const std::optional<fs::path> pictures = picturesFolder())
        folders.push_back(*pictures);
    const std::vector<uint8_t> rgb = widenFrame(frame);
    for (const fs::path& folder : folders) {
        if (access(folder.c_str(), W_OK) != 0)
            continue;
        const fs::path path = screenshotPath(folder);
        if (writePng(path, frame.width, frame.height, rgb)) {
            std::printf("%s\n", path.c_str());
            std::fflush(stdout);
            return;
        }
    }
    std::fprintf(stderr, "veskviewer: no folder to write the screenshot into\n");
}

// SIGHUP, the terminal closed, ends the show as SIGTERM does.
void endAsTerminated(int) { std::raise(SIGTERM); }

}  // namespace

int main(int argc, char** argv)
{
    platform::WindowOptions options;
    std::string dataFolder;
    bool windowAsked = false, fullScreenAsked = false, scaleAsked = false;
    const CommandLine line {
        "veskviewer",
        "",
        "Plays the show. Escape ends it, Alt+Enter switches between full screen and a window, F12 saves the frame as "
        "PNG. The window's last size and mode are remembered in $XDG_CONFIG_HOME/veskviewer/veskviewer.conf "
        "(~/.config/veskviewer/veskviewer.conf); the options here win over it.",
        {
            {"--data", "DIR", "read datas.pac, the alpha map and Musiques.mo3 from DIR",
             [&](const std::string& value) {
                 dataFolder = value;
                 return !value.empty();
             }},
            {"--window", "", "start in a window instead of full screen", storeFlag(windowAsked)},
            {"--full-screen", "", "start full screen, whatever was remembered", storeFlag(fullScreenAsked)},
            {"--scale", "N", "the window's size in frames of 320x240, 1 to 8 (default 3, or the last size)",
             [&](const std::string& value) {
                 scaleAsked = true;
                 return parseNumber(value, options.scale) && options.scale >= 1 && options.scale <= 8;
             }},
            {"--format", "565|555", "the screen format the platform offers (default 565)",
             [&](const std::string& value) { return parseScreenFormat(value, options.format); }},
            {"--no-sound", "", "play silently, without opening a sound output",
             [&](const std::string&) {
                 options.sound = false;
                 return true;
             }},
        },
        nullptr,
    };
    if (const std::optional<int> status = parseCommandLine(line, argc, argv))
        return *status;
    if (windowAsked && fullScreenAsked)
        return usageError(line, "--window and --full-screen exclude each other");
#ifdef SIGHUP
    std::signal(SIGHUP, endAsTerminated);
#endif

    const std::string folder = findDataFolder("veskviewer", dataFolder);
    if (folder.empty())
        return 1;

    const std::optional<fs::path> settingsPath = viewerSettingsPath();
    const ViewerSettings remembered = settingsPath ? readViewerSettings(*settingsPath) : ViewerSettings {};
    options.fullScreen = windowAsked ? false : fullScreenAsked || remembered.fullScreen.value_or(true);
    if (!scaleAsked && remembered.windowWidth && remembered.windowHeight) {
        options.windowWidth = *remembered.windowWidth;
        options.windowHeight = *remembered.windowHeight;
    }
    options.noSoundAdvice = "start with --no-sound to watch without sound";
    std::error_code problem;
    const fs::path startFolder = fs::current_path(problem);
    fs::current_path(folder, problem);
    if (problem) {
        std::fprintf(stderr, "veskviewer: cannot enter %s\n", folder.c_str());
        return 1;
    }

    platform::SdlBackend backend(options);
    backend.onScreenshot = [&](const platform::FrameView& frame) { writeScreenshot(frame, startFolder); };
    platform::setBackend(&backend);
    const int status = showMain(nullptr, nullptr, nullptr, 0);

    ViewerSettings kept = remembered;
    const platform::WindowState window = backend.windowState();
    kept.windowWidth = window.width;
    kept.windowHeight = window.height;
    kept.fullScreen = window.fullScreen;
    if (settingsPath && !(kept == remembered) && !writeViewerSettings(*settingsPath, kept))
        return 1;
    return status;
}
