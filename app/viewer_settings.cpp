/*
 * Turns a small text file of keys and values into optional settings, and puts changed settings
 * back without disturbing the rest of the text. One table of rows, each a key with its reader and
 * writer, drives both directions. Reading keeps the raw bytes beside the parsed values in a
 * SettingsFile; writing splits those same bytes into lines again and edits them. So the
 * SettingsFile from readViewerSettings has to be kept and handed to writeViewerSettings at the
 * end.
 */
#include "app/viewer_settings.h"
#include "platform/regular_file.h"
#include "platform/replaced_file.h"
#include "platform/file_names.h"
#include "platform/user_folders.h"

#include "common/command_line.h"
#include "common/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A settings file is a few lines; anything larger is not one.
constexpr size_t largestFile = 64 * 1024;
constexpr size_t longestLine = 512;

// One row of the table. `read` changes the settings only when it returns true.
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
                // Tests whether the optional is set, not its value: a field holding false still
                // goes on to be written as "no".
                if (!(settings.*field))
                    return std::nullopt;
                return *(settings.*field) ? "yes" : "no";
            }};
}

// A whole number from `lowest` to `highest`, kept in `field`.
SettingKey numberKey(const char* key, std::optional<int> ViewerSettings::*field, int lowest, int highest)
{
    return {key,
            [field, lowest, highest](const std::string& value, ViewerSettings& settings) {
                int number = 0;
                // The bounds are inclusive, and the field is assigned only after every check: for
                // volume, 100 is taken while 101 leaves an earlier line's value in place.
                if (!parseNumber(value, number) || number < lowest || number > highest)
                    return false;
                settings.*field = number;
                return true;
            },
            [field](const ViewerSettings& settings) -> std::optional<std::string> {
                if (!(settings.*field))
                    return std::nullopt;
                return std::to_string(*(settings.*field));
            }};
}

// Window sides the viewer accepts: at least one frame, at most any screen's. The window is
// fitted to the screen it opens on.
constexpr int smallestWidth = 320, smallestHeight = 240, largestSide = 16384;

const std::vector<SettingKey>& keys()
{
    // Static so that each row keeps one address for the whole run: LineMeaning::known points into
    // this table and settingsText compares those pointers.
    static const std::vector<SettingKey> table {
        {"window-size",
         [](const std::string& value, ViewerSettings& settings) {
             // For "960x720" the x is at index 3, giving "960" before it and "720" after. Without
             // an x the test below stops at its first condition, before npos could reach substr.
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
        numberKey("volume", &ViewerSettings::volume, 0, 100),
        yesNoKey("muted", &ViewerSettings::muted),
        yesNoKey("reduce-flashing", &ViewerSettings::reduceFlashing),
        yesNoKey("sound", &ViewerSettings::sound),
        numberKey("render-scale", &ViewerSettings::renderScale, 1, platform::maxRenderScale),
    };
    return table;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    // Text of blanks alone has no first character to keep, and substr with npos as its start would
    // throw.
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// A line of the file: its text and its end ("\n", "\r\n", or nothing on the last line).
struct Line {
    std::string text;
    std::string end;
};

constexpr char byteOrderMark[] = "\xEF\xBB\xBF";

// The lines of `text`, a UTF-8 byte-order mark before them kept apart in `mark`.
std::vector<Line> splitLines(const std::string& text, std::string& mark)
{
    size_t from = text.rfind(byteOrderMark, 0) == 0 ? 3 : 0;
    mark = text.substr(0, from);
    std::vector<Line> lines;
    while (from < text.size()) {
        const size_t newline = text.find('\n', from);
        if (newline == std::string::npos) {
            lines.push_back({text.substr(from), ""});
            break;
        }
        // The carriage return goes with the end, not the text: for "a\r\nb" newline is 2 and end
        // is 1, giving "a" with "\r\n", then "b" with no end. The test against `from` keeps an
        // empty line from looking at a character before its own start.
        const size_t end = newline > from && text[newline - 1] == '\r' ? newline - 1 : newline;
        lines.push_back({text.substr(from, end - from), text.substr(end, newline + 1 - end)});
        from = newline + 1;
    }
    return lines;
}

// What a line says: nothing (blank or a comment), a key and its value, or why it cannot say
// anything. `known` is the table's row for a key this viewer reads.
struct LineMeaning {
    std::string key, value, problem;
    const SettingKey* known = nullptr;
};

// An unknown key is no problem: `key` is filled, `known` stays null and the line is ignored
// without a message. A "#" opens a comment only as the first character, so "volume = 5 # low" has
// the value "5 # low".
LineMeaning meaning(const std::string& line)
{
    LineMeaning said;
    if (line.size() > longestLine) {
        said.problem = "longer than " + std::to_string(longestLine) + " bytes";
        return said;
    }
    const std::string text = trimmed(line);
    if (text.empty() || text[0] == '#')
        return said;
    const size_t equals = text.find('=');
    if (equals == std::string::npos || trimmed(text.substr(0, equals)).empty()) {
        said.problem = "not \"key = value\"";
        return said;
    }
    said.key = trimmed(text.substr(0, equals));
    said.value = trimmed(text.substr(equals + 1));
    for (const SettingKey& row : keys()) {
        if (said.key == row.key)
            said.known = &row;
    }
    return said;
}

}  // namespace

std::optional<fs::path> viewerSettingsPath()
{
    const std::optional<fs::path> folder = platform::userSettingsFolder();
    if (!folder)
        return std::nullopt;
    return *folder / "veskviewer.conf";
}

SettingsFile readViewerSettings(const fs::path& path)
{
    SettingsFile file;
    file.path = platform::followLinks(path);
    const std::string name = platform::nameOf(file.path);
    // Each call comes before any line is parsed, so the settings returned are still unset. The
    // flag it sets makes writeViewerSettings return without touching the file.
    const auto leaveAlone = [&](const std::string& why) {
        file.problem = name + " " + why + "; playing with the default settings and leaving it as it is";
        std::fprintf(stderr, "veskviewer: %s\n", file.problem.c_str());
        file.leftAlone = true;
        return file;
    };
    std::error_code problem;
    const fs::file_status status = fs::status(file.path, problem);
    // Tested before `problem`, since status can set the error code for a missing file too.
    // leftAlone stays false here, so the write at the end may create the file.
    if (status.type() == fs::file_type::not_found)
        return file;
    if (problem)
        return leaveAlone("cannot be read (" + problem.message() + ")");
    if (!fs::is_regular_file(status))
        return leaveAlone("is not a regular file");
    FILE* stream = openRegularFile(name.c_str());
    if (!stream)
        return leaveAlone(std::string("cannot be read (") + std::strerror(errno) + ")");
    // One byte more than the limit is asked for: a file of 65536 bytes passes, while a larger one
    // fills all 65537 and is caught below without reading the rest.
    std::string text(largestFile + 1, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed)
        return leaveAlone("cannot be read");
    if (text.size() > largestFile)
        return leaveAlone("is larger than " + std::to_string(largestFile / 1024) + " KiB");
    file.text = text;

    std::string mark;
    const std::vector<Line> lines = splitLines(text, mark);
    std::string firstProblem;
    size_t firstNumber = 0, others = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        LineMeaning said = meaning(lines[i].text);
        if (said.known && !said.known->read(said.value, file.settings))
            said.problem = "bad value for " + said.key;
        if (said.problem.empty())
            continue;
        // Only the first bad line is described, counted from 1; with three bad lines `others` ends
        // at 2. leftAlone stays false, so the file can still be updated.
        if (firstProblem.empty()) {
            firstProblem = said.problem;
            firstNumber = i + 1;
        } else {
            ++others;
        }
    }
    if (!firstProblem.empty()) {
        file.problem = name + ", line " + std::to_string(firstNumber) + ": " + firstProblem + "; " +
                       (others == 0 ? "that line is" : "it and " + std::to_string(others) + " other lines are") +
                       " not used";
        std::fprintf(stderr, "veskviewer: %s\n", file.problem.c_str());
    }
    return file;
}

std::string settingsText(const SettingsFile& file, const ViewerSettings& settings)
{
    std::string mark;
    std::vector<Line> lines = splitLines(file.text, mark);
    if (file.text.empty())
        lines.push_back({"# What veskviewer remembers when the show ends. See " + std::string(platform::folderNames.settingsKeys) +
                             ".",
                         "\n"});
    // Added lines take the first line's ending, so a file that starts with "\r\n" gets "\r\n".
    const std::string newline = lines.front().end.empty() ? "\n" : lines.front().end;
    for (const SettingKey& row : keys()) {
        // An unset setting leaves the text alone; its line is never removed.
        const std::optional<std::string> value = row.write(settings);
        if (!value)
            continue;
        const std::string line = std::string(row.key) + " = " + *value;
        // lines.size() stands for "not found". The search runs to the end without stopping because
        // a later line wins when the file is read.
        size_t last = lines.size();
        for (size_t i = 0; i < lines.size(); ++i) {
            if (meaning(lines[i].text).known == &row)
                last = i;
        }
        if (last == lines.size()) {
            // Without this a last line with no newline would run into the added one, as in "muted
            // = novolume = 50".
            if (!lines.empty() && lines.back().end.empty())
                lines.back().end = newline;
            lines.push_back({line, newline});
            continue;
        }
        // A line that already says the value, however it is spaced, stays as it is.
        ViewerSettings said;
        // `said` starts empty, so it holds this line's value alone. A refused value also counts as
        // different: after "volume = 50" and then "volume = abc" the setting reads as 50 and the
        // last line becomes "volume = 50".
        if (!row.read(meaning(lines[last].text).value, said) || row.write(said) != value)
            lines[last].text = line;
    }
    std::string text = mark;
    for (const Line& line : lines)
        text += line.text + line.end;
    return text;
}

// True covers the cases where nothing is written on purpose: the file left alone, its text
// unchanged, or read-only. Only a failure to make the folder or write the file gives false.
bool writeViewerSettings(const SettingsFile& file, const ViewerSettings& settings)
{
    if (file.leftAlone)
        return true;
    const std::string text = settingsText(file, settings);
    if (text == file.text)
        return true;
    const std::string name = platform::nameOf(file.path);
    if (platform::isReadOnly(file.path)) {
        std::fprintf(stderr, "veskviewer: %s is read-only; what changed in this run is not remembered\n",
                     name.c_str());
        return true;
    }
    std::error_code problem;
    // On a first run the folder may not exist yet. If it cannot be made, the write is skipped and
    // this error is the one reported.
    fs::create_directories(file.path.parent_path(), problem);
    if (!problem && !writeFile(name, std::vector<uint8_t>(text.begin(), text.end())))
        problem = std::error_code(errno, std::generic_category());
    if (problem) {
        std::fprintf(stderr,
                     "veskviewer: the window's size and mode cannot be remembered in %s (%s): %s\n",
                     name.c_str(), problem.message().c_str(), platform::folderNames.settingsAdvice);
        return false;
    }
    return true;
}
