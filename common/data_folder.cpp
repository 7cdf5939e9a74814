/*
 * Picks the folder to play from by testing candidates in a fixed order with holdsDataPack; the
 * first one with a pack ends the search. A folder asked for by name is the sole candidate, so a
 * wrong one fails instead of falling back. Without one, the search can end by writing a new data
 * set into the user's data folder. Failures leave through one lambda that returns an empty string,
 * while notices about a folder played instead go straight to standard error.
 */
#include "common/data_folder.h"

#include "assets/datapack.h"
#include "platform/file_names.h"
#include "platform/user_folders.h"
#include "common/files.h"
#include "standin/dataset.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// What stands at `path` when it is not a regular file: "a FIFO", "a folder"...
const char* kindOf(fs::file_type type)
{
    switch (type) {
    case fs::file_type::directory:
        return "a folder";
    case fs::file_type::fifo:
        return "a FIFO";
    case fs::file_type::character:
        return "a character device";
    case fs::file_type::block:
        return "a block device";
    case fs::file_type::socket:
        return "a socket";
    default:
        return "not a regular file";
    }
}

constexpr const char* makeDataAdvice = "`vesk-makedata DIR` writes the stand-in data, then start with --data DIR";

}  // namespace

std::string findDataFolder(const std::string& program, const std::string& asked,
                           const std::function<void(const std::string& line)>& report)
{
    const char* name = program.c_str();
    const auto fail = [&](const std::string& line) {
        const std::string text = program + ": " + line + "\n";
        if (report)
            report(text);
        else
            std::fputs(text.c_str(), stderr);
        return std::string();
    };
    if (!asked.empty()) {
        std::error_code problem;
        // The error_code form does not throw: a path that cannot be examined counts as no folder.
        if (!fs::is_directory(platform::pathOf(asked), problem))
            return fail("no such folder: " + asked);
        if (holdsDataPack(asked))
            return asked;
        return fail(asked + " holds no " + DataPack + "; " + makeDataAdvice);
    }
    if (holdsDataPack("."))
        return ".";
    // A pack here that cannot be played is named before another folder is played instead,
    // whichever that is.
    std::error_code problem;
    const fs::file_status here = fs::status(DataPack, problem);
    // status follows links, so a dangling link looks absent to it; symlink_status sees the link
    // itself, which lets the notice call it a broken link.
    const bool standsHere = fs::exists(here) || fs::is_symlink(fs::symlink_status(DataPack, problem));
    const auto playingInstead = [&](const std::string& folder) {
        if (standsHere)
            std::fprintf(stderr, "%s: ./%s is %s, not the show's pack; playing %s instead\n", name, DataPack,
                         fs::exists(here) ? kindOf(here.type()) : "a broken link", folder.c_str());
        return folder;
    };
    const std::optional<fs::path> beside = platform::programFolder();
    if (beside && holdsDataPack(platform::nameOf(*beside)))
        return playingInstead(platform::nameOf(*beside));
    const std::optional<fs::path> dataFolder = platform::userDataFolder();
    if (!dataFolder)
        return fail(std::string("no ") + DataPack + " in the working folder, and " + platform::folderNames.noDataFolder +
                    "; " + makeDataAdvice);
    // The notice comes before the pack is looked for, so it also appears when the data still has
    // to be written.
    const std::string folder = playingInstead(platform::nameOf(*dataFolder));
    if (holdsDataPack(folder))
        return folder;
    std::fprintf(stderr, "%s: no %s here; writing the stand-in show data into %s\n", name, DataPack, folder.c_str());
    std::string reason;
    // The order of the handlers matters: system_error derives from std::exception, so it would
    // never be reached after the general one.
    try {
        writeDataSet(folder);
        return folder;
    } catch (const std::system_error& e) {
        reason = e.code().message();  // without the library's "filesystem error: ..." wording
    } catch (const std::exception& e) {
        reason = e.what();
    }
    return fail("the stand-in data cannot be written into " + folder + " (" + reason + "): make it writable, or " +
                makeDataAdvice);
}
