/*
 * Works out per-user folders from the environment on each call, without creating them or checking
 * that they exist. Data and settings folders share one lookup, which yields nothing when neither
 * the XDG variable nor HOME serves. The pictures folder comes from the desktop's user-dirs.dirs,
 * with a folder under HOME as fallback.
 */
#include "platform/user_folders.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// An XDG base folder: the variable when it holds an absolute path, else under HOME.
std::optional<fs::path> xdgFolder(const char* variable, const char* underHome)
{
    const char* value = std::getenv(variable);
    // An empty or relative value counts as unset.
    if (value && fs::path(value).is_absolute())
        return fs::path(value);
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    return fs::path(home) / underHome;
}

}  // namespace

// These texts repeat the folders and fallbacks computed below, so change both together.
const platform::FolderNames platform::folderNames {
    .settingsFile = "$XDG_CONFIG_HOME/veskviewer/veskviewer.conf (~/.config/veskviewer/veskviewer.conf)",
    .settingsKeys = "veskviewer(1)",
    .settingsAdvice = "make that folder writable, or set XDG_CONFIG_HOME to one that is",
    .dataFolders = "$XDG_DATA_HOME/veskviewer (~/.local/share/veskviewer)",
    .noDataFolder = "neither XDG_DATA_HOME nor HOME names a data folder",
};

std::optional<fs::path> platform::userDataFolder()
{
    const std::optional<fs::path> dataHome = xdgFolder("XDG_DATA_HOME", ".local/share");
    if (!dataHome)
        return std::nullopt;
    return *dataHome / "veskviewer";
}

std::optional<fs::path> platform::userSettingsFolder()
{
    const std::optional<fs::path> configHome = xdgFolder("XDG_CONFIG_HOME", ".config");
    if (!configHome)
        return std::nullopt;
    return *configHome / "veskviewer";
}

std::optional<fs::path> platform::picturesFolder()
{
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return std::nullopt;
    if (const std::optional<fs::path> config = xdgFolder("XDG_CONFIG_HOME", ".config")) {
        // If the file can't be opened, the first getline fails and the fallback below is returned.
        std::ifstream settings(*config / "user-dirs.dirs");
        const std::string key = "XDG_PICTURES_DIR=\"";
        for (std::string line; std::getline(settings, line);) {
            // The prefix test comes first, so back() never sees an empty line.
            if (line.rfind(key, 0) != 0 || line.back() != '"')
                continue;
            std::string value = line.substr(key.size(), line.size() - key.size() - 1);
            // With HOME=/home/u, "$HOME/Images" loses its first 5 characters and becomes
            // /home/u/Images.
            if (value.rfind("$HOME", 0) == 0)
                value = home + value.substr(5);
            // A relative value is passed over and the search goes on.
            if (fs::path(value).is_absolute())
                return fs::path(value);
        }
    }
    return fs::path(home) / "Pictures";
}

std::optional<fs::path> platform::programFolder() { return std::nullopt; }

// access() tests against the real user ID, not the effective one.
bool platform::canWriteInto(const fs::path& folder) { return access(folder.c_str(), W_OK) == 0; }
