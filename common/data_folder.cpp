#include "common/data_folder.h"

#include "assets/datapack.h"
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

std::string findDataFolder(const std::string& program, const std::string& asked)
{
    const char* name = program.c_str();
    if (!asked.empty()) {
        std::error_code problem;
        if (!fs::is_directory(asked, problem)) {
            std::fprintf(stderr, "%s: no such folder: %s\n", name, asked.c_str());
            return {};
        }
        if (holdsDataPack(asked))
            return asked;
        std::fprintf(stderr, "%s: %s holds no %s; %s\n", name, asked.c_str(), DataPack, makeDataAdvice);
        return {};
    }
    if (holdsDataPack("."))
        return ".";
    if (const std::optional<fs::path> beside = platform::programFolder(); beside && holdsDataPack(beside->string()))
        return beside->string();
    // A pack here that cannot be played is named before another folder is played instead.
    std::error_code problem;
    const fs::file_status here = fs::status(DataPack, problem);
    const bool standsHere = fs::exists(here) || fs::is_symlink(fs::symlink_status(DataPack, problem));
    const std::optional<fs::path> dataFolder = platform::userDataFolder();
    if (!dataFolder) {
        std::fprintf(stderr, "%s: no %s in the working folder, and neither XDG_DATA_HOME nor HOME names a data folder; %s\n",
                     name, DataPack, makeDataAdvice);
        return {};
    }
    const std::string folder = dataFolder->string();
    if (standsHere) {
        std::fprintf(stderr, "%s: ./%s is %s, not the show's pack; playing %s instead\n", name, DataPack,
                     fs::exists(here) ? kindOf(here.type()) : "a broken link", folder.c_str());
    }
    if (holdsDataPack(folder))
        return folder;
    std::fprintf(stderr, "%s: no %s here; writing the stand-in show data into %s\n", name, DataPack, folder.c_str());
    std::string reason;
    try {
        writeDataSet(folder);
        return folder;
    } catch (const std::system_error& e) {
        reason = e.code().message();  // without the library's "filesystem error: ..." wording
    } catch (const std::exception& e) {
        reason = e.what();
    }
    std::fprintf(stderr, "%s: the stand-in data cannot be written into %s (%s): make it writable, or %s\n", name,
                 folder.c_str(), reason.c_str(), makeDataAdvice);
    return {};
}
