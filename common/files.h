// Whole-file output and the show's data folder, shared by the programs and the tests.
#pragma once

#include "platform/stop_requests.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Names are UTF-8 (platform/file_names.h).

// A file written under a temporary name beside it and given its name only when complete, so
// that a run that ends halfway, even at once on a second stop request (which removes the
// temporary file), leaves the whole file or none. A link is followed: its target is
// replaced. A device or a pipe (/dev/null, a FIFO), which takes a stream without being
// replaced, is written under its own name.
class PendingFile {
public:
    explicit PendingFile(const std::string& path);
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    // An unfinished file is removed.
    ~PendingFile();

    // Where to write until the file is complete.
    const std::string& name() const { return writing; }
    // Gives the written and closed file its name; false (errno telling why, the file
    // removed) when it cannot.
    bool complete();
    // Removes what was written, a regular file only; keeps errno.
    void remove();

private:
    std::string target, writing;
    std::optional<platform::HeldFile> held;
    bool open = true;
};

// Creates or replaces `path` with `bytes`; false when it cannot be opened, written or closed,
// with errno telling why and no unfinished file left.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Removes what a failed write left at `path`: a regular file only, never a folder, a
// device or a link. Keeps errno.
void removeUnfinished(const std::string& path);

// True when `folder` has a regular file "datas.pac", the one file the show cannot play without.
bool holdsDataPack(const std::string& folder);
