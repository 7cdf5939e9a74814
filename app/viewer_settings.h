// What the viewer remembers between runs, in $XDG_CONFIG_HOME/veskviewer/veskviewer.conf
// (~/.config/veskviewer/veskviewer.conf without it): a small text file of "key = value"
// lines, "#" starting a comment.
//
//   window-size = 960x720   the window's size out of full screen, in pixels
//   full-screen = yes       full screen (yes) or in a window (no)
//   volume = 100            the soundtrack's level, 0 to 100
//   muted = no              the sound off (yes) or on (no)
//   render-scale = 1        the frame drawn at N times 320x240, 1 to 8, as R and --render-scale set it
//
// The file is the user's: when the show ends only the lines of keys whose values changed are
// rewritten, and every other line (comments, keys of other versions, lines not understood)
// stays as it was, byte for byte. Options on the command line win over the file. A setting
// is one row of the key table in viewer_settings.cpp and one field here.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

struct ViewerSettings {
    std::optional<int> windowWidth;
    std::optional<int> windowHeight;
    std::optional<bool> fullScreen;
    std::optional<int> volume;
    std::optional<bool> muted;
    std::optional<int> renderScale;

    bool operator==(const ViewerSettings&) const = default;
};

// The settings file as it was read.
struct SettingsFile {
    std::filesystem::path path;  // the file written: a link's target
    std::string text;            // its bytes; empty when there was none
    ViewerSettings settings;     // what its readable lines say; a later line wins
    bool leftAlone = false;      // never written: not a regular file, too large or unreadable
};

// The settings file's path; nothing without XDG_CONFIG_HOME or HOME.
std::optional<std::filesystem::path> viewerSettingsPath();

// Reads the settings at `path`, through a link to its target. Only a regular file of at
// most 64 KiB is read, without waiting: anything else is named in one line on standard
// error and left alone, the show playing with the defaults. Lines that cannot be used are
// named in one line too.
SettingsFile readViewerSettings(const std::filesystem::path& path);

// The text of `file` with the lines of the keys in `settings` set to their values: a key's
// last line changed where its value differs, a missing key added at the end.
std::string settingsText(const SettingsFile& file, const ViewerSettings& settings);

// Writes settingsText when it differs from the file, through a file of this run's own
// renamed over it, so that a run cut short leaves the old file or the new one and of two
// runs ending at once the last wins. A file the user made read-only is left as it is, with
// one line saying so. False after a one-sentence message on standard error.
bool writeViewerSettings(const SettingsFile& file, const ViewerSettings& settings);
