// veskviewer: the show in a desktop window, full screen unless asked otherwise. Its files
// come from --data, else the working directory, else (on Windows) the program's folder, else
// the user's data folder, where the stand-in data is written on the first start that finds
// none. The window's size and mode and the volume are remembered from one run to the next.
#include "show/show.h"
#include "show/show_clock.h"
#include "app/viewer_settings.h"
#include "platform/backends/window/sdl_backend.h"
#include "platform/user_folders.h"
#include "common/command_line.h"
#include "common/files.h"
#include "common/png_writer.h"
#include "common/text.h"
#include "common/data_folder.h"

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

// "veskviewer-YYYYMMDD-HHMMSS.png" in `folder`, with a number added when that is taken.
fs::path screenshotPath(const fs::path& folder)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path path = folder / ("veskviewer-" + std::string(stamp) + ".png");
    // The first name carries no number, so a second frame saved within the same second ends in
    // "-2", the next in "-3".
    for (int n = 2; fs::exists(path); ++n)
        path = folder / ("veskviewer-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
    return path;
}

// Writes the frame into the first folder that takes it and prints where.
void writeScreenshot(const platform::FrameView& frame, const fs::path& startFolder)
{
    // The folder the program was started from comes first, handed in by main because the working
    // directory is the data folder by the time a frame is saved. The pictures folder is the
    // fallback, when the platform names one.
    std::vector<fs::path> folders {startFolder};
    if (const std::optional<fs::path> pictures = platform::picturesFolder())
        folders.push_back(*pictures);
    // Widened once, before the loop, as the same samples serve whichever folder accepts the file.
    const std::vector<uint8_t> rgb = widenFrame(frame);
    for (const fs::path& folder : folders) {
        if (!platform::canWriteInto(folder))
            continue;
        const fs::path path = screenshotPath(folder);
        // A write that fails moves on to the next folder; the error below is printed only after
        // every candidate has been refused or has failed.
        if (writePng(path.string(), frame.width, frame.height, rgb)) {
            std::printf("%s\n", path.string().c_str());
            // Output to a pipe or a file is buffered, so without the flush the path could stay
            // unseen until the show ends.
            std::fflush(stdout);
            return;
        }
    }
    std::fprintf(stderr, "veskviewer: no folder to write the screenshot into\n");
}

// The keys, as F1 or H shows them over the frame; empty when the font cannot be read.
platform::SdlBackend::Picture helpPicture()
{
    // One row per entry, in this order: the keys in bold on the left, what they do in plain text
    // from x = 130. The picture's height follows the number of rows, but its width is fixed, so a
    // longer text has to fit within 360 pixels.
    static const char* const keys[][2] = {
        {"Space", "pause, play on"},      {"Left, Right", "5 s back, on"},
        {"Page Up, Down", "segment before, after"}, {"Home", "the start"},
        {".", "a frame on, while paused"}, {"M", "sound off, on"},
        {"+, -", "louder, quieter"},      {"Alt+Enter", "full screen, window"},
        {"F12", "save the frame"},        {"R", "render scale up, 1 after the largest"},
        {"F1, H", "these keys"},
        {"Escape", "end the show"},
    };
    constexpr int width = 360, line = 22, margin = 14;
    // Twelve rows give 14 * 2 + 22 * 12 = 292 pixels.
    const int height = margin * 2 + line * static_cast<int>(std::size(keys));
    platform::SdlBackend::Picture picture;
    try {
        Font bold("DejaVuSans-Bold.ttf");
        Font plain("DejaVuSans.ttf");
        Canvas canvas(width, height, rgb(0x202020));
        TextStyle style {.size = 14, .colour = White};
        for (size_t i = 0; i < std::size(keys); ++i) {
            // The text's baseline, 16 pixels below the top of its row: 30 for the first row, 272
            // for the last.
            const float y = static_cast<float>(margin + line * static_cast<int>(i) + 16);
            bold.draw(canvas, keys[i][0], margin, y, style);
            plain.draw(canvas, keys[i][1], 130, y, style);
        }
        // Assigned only once everything is drawn, so an exception from a font or the canvas leaves
        // the picture empty rather than half made.
        picture = {canvas.toSamples(3), width, height};
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veskviewer: no list of keys: %s\n", e.what());
    }
    return picture;
}

// A line of text as the window lays it over the frame: white on dark grey. The font is read
// once, at the first line; empty when it cannot be.
platform::SdlBackend::Picture textPicture(const std::string& text)
{
    static std::unique_ptr<Font> font;
    // Kept apart from `font`, since a null font alone could not tell "not read yet" from "could
    // not be read". A failure is thus reported once and not tried again for each line of text.
    static bool tried = false;
    if (!tried) {
        tried = true;
        try {
            font = std::make_unique<Font>("DejaVuSans.ttf");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "veskviewer: no text over the frame: %s\n", e.what());
        }
    }
    if (!font)
        return {};
    constexpr int margin = 10, height = 36;
    const TextStyle style {.size = 16, .colour = White};
    // Measured in the same style it is drawn in, so the picture is as wide as its text plus a
    // margin on either side.
    const int width = static_cast<int>(font->width(text, style)) + margin * 2;
    Canvas canvas(width, height, rgb(0x202020));
    font->draw(canvas, text, margin, 24, style);
    return {canvas.toSamples(3), width, height};
}

}  // namespace

int main(int argc, char** argv)
{
    platform::routeMessages("VeskViewer");
    platform::WindowOptions options;
    std::string dataFolder;
    // These record that an option was given, which its value cannot show: a volume of 100 may be
    // the default or a request. Remembered settings are applied further down only where the
    // command line was silent.
    bool windowAsked = false, fullScreenAsked = false, scaleAsked = false, volumeAsked = false;
    // Zero stands for "not given"; a positive value wins over the remembered scale.
    int renderScaleAsked = 0;
    const CommandLine line {
        "veskviewer",
        "",
        "Plays the show. Escape ends it, Alt+Enter switches between full screen and a window, F12 saves the frame as PNG; "
        "Space pauses, Left and Right go 5 s back and on, Page Up and Page Down to the previous and next segment, Home "
        "to the start, . a frame on while paused, M mutes, + and - change the volume, R steps the render scale up "
        "(back to 1 after the largest the window shows whole), F1 or H lists the keys. The window's last size and "
        "mode, the volume and the render scale are remembered in $XDG_CONFIG_HOME/veskviewer/veskviewer.conf "
        "(~/.config/veskviewer/veskviewer.conf); the options here win over it.",
        {
            {"--data", "DIR", "read datas.pac, the alpha map and Musiques.mo3 from DIR",
             storeFolder(dataFolder)},
            {"--window", "", "start in a window instead of full screen", storeFlag(windowAsked)},
            {"--full-screen", "", "start full screen, whatever was remembered", storeFlag(fullScreenAsked)},
            {"--scale", "N", "the window's size in frames of 320x240, 1 to 8, fitted to the screen (default 3, or the last size)",
             [&](const std::string& value) {
                 scaleAsked = true;
                 return parseNumber(value, options.scale) && options.scale >= 1 && options.scale <= 8;
             }},
            {"--format", "565|555", "the screen format the platform offers (default 565)",
             [&](const std::string& value) { return parseScreenFormat(value, options.format); }},
            {"--start", "S", "start at show time S, 0 to 86400, as a run from the start has the show there (default 0)",
             [&](const std::string& value) {
                 float seconds = 0.0f;
                 if (!parseNumber(value, seconds) || seconds < 0.0f || seconds > maxShowSeconds)
                     return false;
                 // Seconds become a frame number at once, using the frame rate held in
                 // gShowSettings while the options are being read.
                 gShowSettings.startFrame = firstFrameAtSeconds(seconds, gShowSettings.framesPerSecond);
                 return true;
             }},
            {"--volume", "N", "the soundtrack's level, 0 to 100 (default 100)",
             [&](const std::string& value) {
                 volumeAsked = true;
                 return parseNumber(value, gShowSettings.volume) && gShowSettings.volume >= 0 && gShowSettings.volume <= 100;
             }},
            {"--reduce-flashing", "", "soften the flashes and every sudden change of the whole frame's brightness",
             storeFlag(gShowSettings.reduceFlashing)},
            renderScaleOption(renderScaleAsked, ", or the last one"),
            {"--no-sound", "", "play silently, without opening a sound output",
             [&](const std::string&) {
                 options.sound = false;
                 return true;
             }},
        },
        nullptr,
    };
    // A value here means the run ends with that status; an empty result lets the start go on.
    if (const std::optional<int> status = parseCommandLine(line, argc, argv))
        return *status;
    // Checked after parsing, so the two options clash in whichever order they were given.
    if (windowAsked && fullScreenAsked)
        return usageError(line, "--window and --full-screen exclude each other");
#ifdef SIGHUP
    // The terminal closed ends the show as SIGTERM does.
    std::signal(SIGHUP, [](int) { std::raise(SIGTERM); });
#endif

    const std::string folder = findDataFolder("veskviewer", dataFolder);
    if (folder.empty())
        return 1;

    // Without a settings path the run starts from an empty SettingsFile, and nothing is written at
    // the end.
    const std::optional<fs::path> settingsPath = viewerSettingsPath();
    const SettingsFile settingsFile = settingsPath ? readViewerSettings(*settingsPath) : SettingsFile {};
    const ViewerSettings& remembered = settingsFile.settings;
    // --window wins, then --full-screen, then the remembered mode, and full screen when there is
    // none. With no option and a remembered `false`, the show opens in a window.
    options.fullScreen = windowAsked ? false : fullScreenAsked || remembered.fullScreen.value_or(true);
    // The remembered size is used only as a pair; with one half missing, or with --scale given,
    // options keeps its own size.
    if (!scaleAsked && remembered.windowWidth && remembered.windowHeight) {
        options.windowWidth = *remembered.windowWidth;
        options.windowHeight = *remembered.windowHeight;
    }
    if (!volumeAsked)
        gShowSettings.volume = remembered.volume.value_or(gShowSettings.volume);
    // No option sets muting, so --volume 80 after a muted run still starts muted.
    gShowSettings.muted = remembered.muted.value_or(false);
    gShowSettings.renderScale = renderScaleAsked > 0 ? renderScaleAsked : remembered.renderScale.value_or(1);
    options.noSoundAdvice = "start with --no-sound to watch without sound";
    std::error_code problem;
    // Read before the change of directory below, which would otherwise lose it. If it cannot be
    // read the path is empty and the start goes on: the next call overwrites `problem`, so only a
    // failure to enter the data folder ends the program.
    const fs::path startFolder = fs::current_path(problem);
    fs::current_path(folder, problem);
    if (problem) {
        std::fprintf(stderr, "veskviewer: cannot enter %s\n", folder.c_str());
        return 1;
    }

    // Built after the settings are merged, since it takes the finished options. It is declared
    // after startFolder, which the screenshot callback holds by reference, and lives until main
    // returns, so both outlast the show.
    platform::SdlBackend backend(options);
    backend.onScreenshot = [&](const platform::FrameView& frame) { writeScreenshot(frame, startFolder); };
    backend.help = helpPicture();
    backend.drawText = textPicture;
    // Set before showMain, with the callbacks and the help picture already in place.
    platform::setBackend(&backend);
    const int status = showMain(nullptr, nullptr, nullptr, 0);

    // Starts from the remembered values, so a setting not assigned below is carried over
    // unchanged. What follows is read after the show has returned, to catch changes made by key
    // while it ran. Values from the command line are kept too: a run with --volume 30 that is left
    // alone remembers 30.
    ViewerSettings kept = remembered;
    const platform::WindowState window = backend.windowState();
    kept.windowWidth = window.width;
    kept.windowHeight = window.height;
    kept.fullScreen = window.fullScreen;
    kept.volume = gShowSettings.volume;
    kept.muted = gShowSettings.muted;
    kept.renderScale = gShowSettings.renderScale;
    // Failing to save the settings makes the exit status 1, even if the show itself ended with 0.
    if (settingsPath && !writeViewerSettings(settingsFile, kept))
        return 1;
    return status;
}
