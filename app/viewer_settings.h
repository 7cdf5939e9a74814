// What the viewer remembers between runs, in $XDG_CONFIG_HOME/veskviewer/veskviewer.conf
// (~/.config/veskviewer/veskviewer.conf without it): a small text file of "key = value"
// lines, "#" starting a comment, rewritten whole when the show ends.
//
//   window-size = 960x720   the window's size out of full screen, in pixels
//   full-screen = yes       full screen (yes) or in a window (no)
//   volume = 100            the soundtrack's level, 0 to 100
//   muted = no              the sound off (yes) or on (no)
//
// Options on the command line win over the file. A setting is one row of the key table in
// viewer_settings.cpp: its key, how its value is read and how it is written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ViewerSettings {
    std::optional<int> windowWidth;
    std::optional<int> windowHeight;
    std::optional<bool> fullScreen;
    std::optional<int> volume;
    std::optional<bool> muted;
    // Lines of keys this viewer does not know, kept as they were for a viewer that does.
    std::vector<std::string> otherLines;

    bool operator==(const ViewerSettings&) const = default;
};

// The settings file's path; nothing without XDG_CONFIG_HOME or HOME.
std::optional<std::filesystem::path> viewerSettingsPath();

// The settings in `path`; none when it does not exist. A damaged file is reported in one line
// on standard error and ignored.
ViewerSettings readViewerSettings(const std::filesystem::path& path);

// Writes the settings through a temporary file renamed over `path`, so a run cut short
// leaves the old file or the new one. False after a one-sentence message on standard error.
bool writeViewerSettings(const std::filesystem::path& path, const ViewerSettings& settings);
