// The desktop programs' places in the user's system: where they keep data and settings of their
// own, where screenshots go, and how its messages reach the user.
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
// Whether files can be made in `folder`.
bool canWriteInto(const std::filesystem::path& folder);
// A windowed program's messages. On Windows, where it has no console of its own, standard
// output and error go to the terminal it was started from, else its errors are shown in a
// message box titled `title` as it ends; elsewhere they stay where they are.
void routeMessages(const char* title);

}  // namespace platform
