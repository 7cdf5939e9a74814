// veskviewer: the show in a desktop window, full screen unless asked otherwise. Its files
// come from --data, else the working directory, else (on Windows) the program's folder, else
// the user's data folder, where the stand-in data is written on the first start that finds
// none. The window's size and mode, the volume and reduced flashing are remembered from one
// run to the next.
#include "show/show.h"
#include "show/show_clock.h"
#include "app/overlays.h"
#include "app/viewer_settings.h"
#include "platform/backends/window/sdl_backend.h"
#include "platform/file_names.h"
#include "platform/message_box.h"
#include "platform/user_folders.h"
#include "common/command_line.h"
#include "common/files.h"
#include "common/png_writer.h"
#include "common/data_folder.h"
#include "standin/pictures.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// The first start's word on the flashes stays over most of the test card's 8 s; a settings
// file that could not be used is said long enough to read a path.
constexpr DWORD firstStartWarningMilliseconds = 6000, problemMilliseconds = 5000;

// A flag that sets `field` to `value`: one of a pair such as --sound and --no-sound.
std::function<bool(const std::string&)> storeChoice(std::optional<bool>& field, bool value)
{
    return [&field, value](const std::string&) {
        field = value;
        return true;
    };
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

// Writes the frame into the first folder that takes it and prints where; nothing when none
// takes it.
std::optional<fs::path> writeScreenshot(const platform::FrameView& frame, const fs::path& startFolder)
{
    std::vector<fs::path> folders {startFolder};
    if (const std::optional<fs::path> pictures = platform::picturesFolder())
        folders.push_back(*pictures);
    const std::vector<uint8_t> rgb = widenFrame(frame);
    for (const fs::path& folder : folders) {
        if (!platform::canWriteInto(folder))
            continue;
        const std::string path = platform::nameOf(screenshotPath(folder));
        if (writePng(path, frame.width, frame.height, rgb)) {
            std::printf("%s\n", path.c_str());
            std::fflush(stdout);
            return path;
        }
    }
    std::fprintf(stderr, "veskviewer: no folder to write the screenshot into\n");
    return std::nullopt;
}

// The window's icon, the one the package installs at 64x64; none when the fonts cannot be
// read, which the key list then says.
platform::SdlBackend::Picture windowIcon()
{
    constexpr int side = 64;
    try {
        Fonts fonts;
        return {drawIcon(fonts, side).toSamples(3), side, side};
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

int main(int argc, char** argv)
{
    platform::useUtf8Arguments(argc, argv);
    platform::routeMessages("VeskViewer");
    // Started from a desktop, nobody reads standard error.
    const auto endingError = [](const std::string& text) { platform::reportEndingError("VeskViewer", text); };
    platform::WindowOptions options;
    std::string dataFolder;
    bool windowAsked = false, fullScreenAsked = false, scaleAsked = false, volumeAsked = false;
    std::optional<bool> reduceFlashingAsked, soundAsked;
    int renderScaleAsked = 0;
    const CommandLine line {
        "veskviewer",
        "",
        "Plays the show. Escape ends it, Alt+Enter switches between full screen and a window, F12 saves the frame as PNG; "
        "Space pauses, Left and Right go 5 s back and on, Page Up and Page Down to the previous and next segment, Home "
        "to the start, . a frame on while paused, M mutes, + and - change the volume, F turns reduced flashing on and "
        "off, R steps the render scale up (back to 1 after the largest the window shows whole), F1 or H lists the keys. "
        "The window's last size and mode, the volume, reduced flashing and the render scale are remembered in " +
            std::string(platform::folderNames.settingsFile) + ", where sound = no plays silently; the options here win over it.",
        {
            {"--data", "DIR",
             "read datas.pac, the alpha map and Musiques.mo3 from DIR (default: the working folder, else " +
                 std::string(platform::folderNames.dataFolders) + ")",
             storeFolder(dataFolder), "a folder's name"},
            {"--window", "", "start in a window instead of full screen", storeFlag(windowAsked)},
            {"--full-screen", "", "start full screen, whatever was remembered", storeFlag(fullScreenAsked)},
            {"--scale", "N", "the window's size in frames of 320x240, 1 to 8, fitted to the screen (default 3, or the last size)",
             [&](const std::string& value) {
                 scaleAsked = true;
                 return parseNumber(value, options.scale) && options.scale >= 1 && options.scale <= 8;
             },
             "a whole number from 1 to 8"},
            {"--format", "565|555", "the screen format the platform offers (default 565)",
             [&](const std::string& value) { return parseScreenFormat(value, options.format); }, "565 or 555"},
            {"--start", "S", "start at show time S, 0 to 86400, as a run from the start has the show there (default 0)",
             [&](const std::string& value) {
                 float seconds = 0.0f;
                 if (!parseNumber(value, seconds) || seconds < 0.0f || seconds > maxShowSeconds)
                     return false;
                 gShowSettings.startFrame = firstFrameAtSeconds(seconds, gShowSettings.framesPerSecond);
                 return true;
             },
             "a show time in seconds from 0 to 86400"},
            {"--volume", "N", "the soundtrack's level, 0 to 100 (default 100)",
             [&](const std::string& value) {
                 volumeAsked = true;
                 return parseNumber(value, gShowSettings.volume) && gShowSettings.volume >= 0 && gShowSettings.volume <= 100;
             },
             "a whole number from 0 to 100"},
            {"--reduce-flashing", "", "soften the flashes and every sudden change of the whole frame's brightness (F)",
             storeChoice(reduceFlashingAsked, true)},
            {"--no-reduce-flashing", "", "show the flashes as they are, whatever was remembered",
             storeChoice(reduceFlashingAsked, false)},
            renderScaleOption(renderScaleAsked, ", or the last one"),
            {"--no-sound", "", "play silently, without opening a sound output", storeChoice(soundAsked, false)},
            {"--sound", "", "play with sound, whatever the settings file says", storeChoice(soundAsked, true)},
        },
        nullptr,
        endingError,
    };
    if (const std::optional<int> status = parseCommandLine(line, argc, argv))
        return *status;
    if (windowAsked && fullScreenAsked)
        return usageError(line, "--window and --full-screen exclude each other");
#ifdef SIGHUP
    // The terminal closed ends the show as SIGTERM does.
    std::signal(SIGHUP, [](int) { std::raise(SIGTERM); });
#endif

    const std::string folder = findDataFolder("veskviewer", dataFolder, endingError);
    if (folder.empty())
        return 1;

    const std::optional<fs::path> settingsPath = viewerSettingsPath();
    const SettingsFile settingsFile = settingsPath ? readViewerSettings(*settingsPath) : SettingsFile {};
    const ViewerSettings& remembered = settingsFile.settings;
    options.fullScreen = windowAsked ? false : fullScreenAsked || remembered.fullScreen.value_or(true);
    if (!scaleAsked && remembered.windowWidth && remembered.windowHeight) {
        options.windowWidth = *remembered.windowWidth;
        options.windowHeight = *remembered.windowHeight;
    }
    if (!volumeAsked)
        gShowSettings.volume = remembered.volume.value_or(gShowSettings.volume);
    gShowSettings.muted = remembered.muted.value_or(false);
    gShowSettings.reduceFlashing = reduceFlashingAsked.value_or(remembered.reduceFlashing.value_or(false));
    options.sound = soundAsked.value_or(remembered.sound.value_or(true));
    std::error_code unknown;
    const bool firstStart = settingsPath && !fs::exists(*settingsPath, unknown) && !unknown;
    options.noSoundAdvice = settingsPath ? "start with --no-sound, or set `sound = no` in " + platform::nameOf(*settingsPath) +
                                               ", to watch without sound"
                                         : "start with --no-sound to watch without sound";
    gShowSettings.renderScale = renderScaleAsked > 0 ? renderScaleAsked : remembered.renderScale.value_or(1);
    std::error_code problem;
    const fs::path startFolder = fs::current_path(problem);
    fs::current_path(platform::pathOf(folder), problem);
    if (problem) {
        endingError("veskviewer: cannot enter " + folder + "\n");
        return 1;
    }

    platform::SdlBackend backend(options);
    backend.onScreenshot = [&](const platform::FrameView& frame) {
        const std::optional<fs::path> path = writeScreenshot(frame, startFolder);
        backend.showLine(path ? "Saved " + path->filename().string() : "The frame could not be saved");
    };
    backend.drawKeyList = drawKeyList;
    backend.drawLine = drawLine;
    backend.icon = windowIcon();
    // Said once, before anything flashes: what softens the flashes. A file that could not be
    // used is said on the screen too, for a show started without a terminal.
    if (firstStart)
        backend.showLine(gShowSettings.reduceFlashing
                             ? "The show contains flashing images: they are softened.\nPress F to show them as they are."
                             : "The show contains flashing images.\nPress F to soften them.",
                         firstStartWarningMilliseconds);
    else if (!settingsFile.problem.empty())
        backend.showLine(settingsFile.problem, problemMilliseconds);
    platform::setBackend(&backend);
    const int status = showMain(nullptr, nullptr, nullptr, 0);

    ViewerSettings kept = remembered;
    const platform::WindowState window = backend.windowState();
    kept.windowWidth = window.width;
    kept.windowHeight = window.height;
    kept.fullScreen = window.fullScreen;
    kept.volume = gShowSettings.volume;
    kept.muted = gShowSettings.muted;
    kept.reduceFlashing = gShowSettings.reduceFlashing;
    kept.renderScale = gShowSettings.renderScale;
    if (settingsPath && !writeViewerSettings(settingsFile, kept))
        return 1;
    return status;
}
