// The desktop programs' places in the user's system: where they keep data and settings of their
// own and where screenshots go.
#pragma once

#include <filesystem>
#include <optional>

namespace platform {

// The folder for the stand-in data the viewer writes: $XDG_DATA_HOME/veskviewer (else
// ~/.local/share/veskviewer); %LOCALAPPDATA%\VeskViewer on Windows.
std::optional<std::filesystem::path> userDataFolder();
// The folder for the viewer's settings file: $XDG_CONFIG_HOME/veskviewer (else
// ~/.config/veskviewer); %APPDATA%\VeskViewer on Windows.
std::optional<std::filesystem::path> userSettingsFolder();
// The user's pictures folder: XDG_PICTURES_DIR from the user's folder settings, else
// ~/Pictures; the Pictures known folder on Windows.
std::optional<std::filesystem::path> picturesFolder();
// The running program's own folder when data beside it is the system's convention (Windows,
// where a program is unpacked anywhere); none elsewhere.
std::optional<std::filesystem::path> programFolder();
// The places above as the system's users write them, for help texts and messages.
struct FolderNames {
    const char* settingsFile;    // the viewer's settings file
    const char* settingsKeys;    // where that file's keys are described
    const char* settingsAdvice;  // what to do when it cannot be written
    const char* dataFolders;     // where the show's files are looked for after the working folder
    const char* noDataFolder;    // why there is no user data folder
};
extern const FolderNames folderNames;
// Whether files can be made in `folder`.
bool canWriteInto(const std::filesystem::path& folder);

}  // namespace platform
