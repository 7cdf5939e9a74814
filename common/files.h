// Whole-file output and the show's data folder, shared by the programs and the tests.
#pragma once

#include "platform/stop_requests.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// Names are UTF-8 (platform/file_names.h).

// A file written under a temporary name beside it and given its name only when complete, so
// that a run that ends halfway, even at once on a second stop request (which removes the
// temporary file), leaves the whole file or none. The temporary file is new and this
// process's alone, with the permissions of the file it replaces. A link is followed: its
// target is replaced. A device or a pipe (/dev/null, a FIFO), which takes a stream without
// being replaced, is written under its own name.
class PendingFile {
public:
    explicit PendingFile(const std::string& path) : target(path), writing(path) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // An unfinished file is removed.
    ~PendingFile();

    // Opens the file for writing in binary, the stream kept until complete or remove; null
    // (errno telling why) when it cannot.
    FILE* open();
    // Makes the file for a program that writes it by its name (a device or a pipe is left
    // for it to open); false (errno telling why) when it cannot.
    bool make();
    // Where the bytes go until the file is complete.
    const std::string& name() const { return writing; }
    // Closes the stream and gives the file its name; false (errno telling why, the file
    // removed) when it cannot.
    bool complete();
    // Closes the stream and removes what was written, a new file only; keeps errno.
    void remove();

private:
    // The new file beside the one it replaces, held from the moment it exists.
    FILE* createBeside();
    bool close();

    std::string target, writing;
    FILE* file = nullptr;
    std::optional<platform::HeldFile> held;
};

// Creates or replaces `path` with `bytes`; false when it cannot be opened, written or closed,
// with errno telling why and no unfinished file left.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// True when `folder` has a regular file "datas.pac", the one file the show cannot play without.
bool holdsDataPack(const std::string& folder);
