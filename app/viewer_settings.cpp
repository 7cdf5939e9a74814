#include "app/viewer_settings.h"
#include "platform/file_names.h"
#include "platform/user_folders.h"

#include "common/command_line.h"
#include "common/files.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct SettingKey {
    const char* key;
    // False when the value is not acceptable.
    std::function<bool(const std::string& value, ViewerSettings& settings)> read;
    // The value to write; nothing when the setting is not set.
    std::function<std::optional<std::string>(const ViewerSettings& settings)> write;
};

// A setting of yes or no, kept in `field`.
SettingKey yesNoKey(const char* key, std::optional<bool> ViewerSettings::*field)
{
    return {key,
            [field](const std::string& value, ViewerSettings& settings) {
                if (value != "yes" && value != "no")
                    return false;
                settings.*field = value == "yes";
                return true;
            },
            [field](const ViewerSettings& settings) -> std::optional<std::string> {
                if (!(settings.*field))
                    return std::nullopt;
                return *(settings.*field) ? "yes" : "no";
            }};
}

// Window sides the viewer accepts: at least one frame, at most any screen's.
constexpr int smallestWidth = 320, smallestHeight = 240, largestSide = 16384;

const std::vector<SettingKey>& keys()
{
    static const std::vector<SettingKey> table {
        {"window-size",
         [](const std::string& value, ViewerSettings& settings) {
             const size_t x = value.find('x');
             int width = 0, height = 0;
             if (x == std::string::npos || !parseNumber(value.substr(0, x), width) ||
                 !parseNumber(value.substr(x + 1), height) || width < smallestWidth || height < smallestHeight ||
                 width > largestSide || height > largestSide)
                 return false;
             settings.windowWidth = width;
             settings.windowHeight = height;
             return true;
         },
         [](const ViewerSettings& settings) -> std::optional<std::string> {
             if (!settings.windowWidth || !settings.windowHeight)
                 return std::nullopt;
             return std::to_string(*settings.windowWidth) + "x" + std::to_string(*settings.windowHeight);
         }},
        yesNoKey("full-screen", &ViewerSettings::fullScreen),
        {"volume",
         [](const std::string& value, ViewerSettings& settings) {
             int volume = 0;
             if (!parseNumber(value, volume) || volume < 0 || volume > 100)
                 return false;
             settings.volume = volume;
             return true;
         },
         [](const ViewerSettings& settings) -> std::optional<std::string> {
             if (!settings.volume)
                 return std::nullopt;
             return std::to_string(*settings.volume);
         }},
        yesNoKey("muted", &ViewerSettings::muted),
    };
    return table;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::optional<fs::path> viewerSettingsPath()
{
    const std::optional<fs::path> folder = platform::userSettingsFolder();
    if (!folder)
        return std::nullopt;
    return *folder / "veskviewer.conf";
}

ViewerSettings readViewerSettings(const fs::path& path)
{
    std::ifstream file(path);
    if (!file)
        return {};
    ViewerSettings settings;
    int number = 0;
    for (std::string line; std::getline(file, line);) {
        ++number;
        const std::string text = trimmed(line);
        if (text.empty() || text[0] == '#')
            continue;
        const size_t equals = text.find('=');
        const std::string key = equals == std::string::npos ? text : trimmed(text.substr(0, equals));
        const SettingKey* known = nullptr;
        for (const SettingKey& row : keys()) {
            if (key == row.key)
                known = &row;
        }
        std::string problem;
        if (equals == std::string::npos || key.empty())
            problem = "not \"key = value\"";
        else if (!known)
            settings.otherLines.push_back(text);
        else if (!known->read(trimmed(text.substr(equals + 1)), settings))
            problem = "bad value for " + key;
        if (!problem.empty()) {
            std::fprintf(stderr, "veskviewer: %s, line %d: %s; the file is ignored\n", platform::nameOf(path).c_str(), number,
                         problem.c_str());
            return {};
        }
    }
    if (file.bad()) {
        std::fprintf(stderr, "veskviewer: %s cannot be read; the file is ignored\n", platform::nameOf(path).c_str());
        return {};
    }
    return settings;
}

bool writeViewerSettings(const fs::path& path, const ViewerSettings& settings)
{
    std::string text = "# What veskviewer remembers; rewritten when the show ends. See " +
                       std::string(platform::folderNames.settingsKeys) + ".\n";
    for (const SettingKey& row : keys()) {
        if (const std::optional<std::string> value = row.write(settings))
            text += std::string(row.key) + " = " + *value + "\n";
    }
    for (const std::string& line : settings.otherLines)
        text += line + "\n";

    const fs::path part = fs::path(path) += ".part";
    std::error_code problem;
    fs::create_directories(path.parent_path(), problem);
    if (!problem && !writeFile(platform::nameOf(part), std::vector<uint8_t>(text.begin(), text.end())))
        problem = std::error_code(errno, std::generic_category());
    if (!problem)
        fs::rename(part, path, problem);
    if (problem) {
        std::error_code ignored;
        fs::remove(part, ignored);
        std::fprintf(stderr,
                     "veskviewer: the window's size and mode cannot be remembered in %s (%s): %s\n",
                     platform::nameOf(path).c_str(), problem.message().c_str(), platform::folderNames.settingsAdvice);
        return false;
    }
    return true;
}
