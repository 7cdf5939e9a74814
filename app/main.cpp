// veskviewer: the show in a desktop window, full screen unless asked otherwise. Its files
// come from --data, else the working directory, else (on Windows) the program's folder, else
// the user's data folder, where the stand-in data is written on the first start that finds none.
#include "app/show.h"
#include "assets/datapack.h"
#include "platform/backends/window/sdl_backend.h"
#include "platform/user_folders.h"
#include "tools/common/command_line.h"
#include "tools/common/files.h"
#include "tools/common/png_writer.h"
#include "tools/makedata/dataset.h"

#include <cstdio>
#include <ctime>
#include <exception>
#include <filesystem>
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
    for (int n = 2; fs::exists(path); ++n)
        path = folder / ("veskviewer-" + std::string(stamp) + "-" + std::to_string(n) + ".png");
    return path;
}

// Writes the frame into the first folder that takes it and prints where.
void writeScreenshot(const platform::FrameView& frame, const fs::path& startFolder)
{
    std::vector<fs::path> folders {startFolder};
    if (const std::optional<fs::path> pictures = platform::picturesFolder())
        folders.push_back(*pictures);
    const std::vector<uint8_t> rgb = widenFrame(frame);
    for (const fs::path& folder : folders) {
        if (!platform::canWriteInto(folder))
            continue;
        const fs::path path = screenshotPath(folder);
        if (writePng(path.string(), frame.width, frame.height, rgb)) {
            std::printf("%s\n", path.string().c_str());
            std::fflush(stdout);
            return;
        }
    }
    std::fprintf(stderr, "veskviewer: no folder to write the screenshot into\n");
}

// The folder to play from, the stand-in data written there when the user's folder has none;
// empty after a message when there is none.
std::string chooseDataFolder(const std::string& asked)
{
    if (!asked.empty()) {
        if (holdsDataPack(asked))
            return asked;
        std::fprintf(stderr, "veskviewer: %s holds no %s\n", asked.c_str(), DataPack);
        return {};
    }
    if (holdsDataPack("."))
        return ".";
    if (const std::optional<fs::path> beside = platform::programFolder(); beside && holdsDataPack(beside->string()))
        return beside->string();
    const std::optional<fs::path> dataFolder = platform::userDataFolder();
    if (!dataFolder) {
        std::fprintf(stderr, "veskviewer: no %s here, and no HOME for the stand-in data\n", DataPack);
        return {};
    }
    const std::string folder = dataFolder->string();
    if (holdsDataPack(folder))
        return folder;
    std::fprintf(stderr, "veskviewer: no %s here; writing the stand-in show data into %s\n", DataPack, folder.c_str());
    try {
        writeDataSet(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "veskviewer: %s\n", e.what());
        return {};
    }
    return folder;
}

}  // namespace

int main(int argc, char** argv)
{
    platform::routeMessages("VeskViewer");
    platform::WindowOptions options;
    std::string dataFolder;
    const CommandLine line {
        "veskviewer",
        "",
        "Plays the show. Escape ends it, Alt+Enter switches between full screen and a window, F12 saves the frame as PNG.",
        {
            {"--data", "DIR", "read datas.pac, the alpha map and Musiques.mo3 from DIR",
             [&](const std::string& value) {
                 dataFolder = value;
                 return !value.empty();
             }},
            {"--window", "", "start in a window instead of full screen",
             [&](const std::string&) {
                 options.fullScreen = false;
                 return true;
             }},
            {"--scale", "N", "the window's size in frames of 320x240, 1 to 8 (default 3)",
             [&](const std::string& value) { return parseNumber(value, options.scale) && options.scale >= 1 && options.scale <= 8; }},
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

    const std::string folder = chooseDataFolder(dataFolder);
    if (folder.empty())
        return 1;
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
    return showMain(nullptr, nullptr, nullptr, 0);
}
