// Requests from outside to stop (Ctrl+C in a terminal, kill, the terminal closed), caught so
// that a program ends its work at a whole step instead of dying halfway through a write.
#pragma once

#include <string>

namespace platform {

// From now on the interrupt, terminate and hang-up requests are recorded, not obeyed; a
// second one of them ends the process at once with status 1, for a user who does not want
// to wait, after removing the files still held (below) and saying so under `program`'s name.
void catchStopRequests(const char* program);

// The first request received ("SIGINT", "SIGTERM", "SIGHUP"), or null.
const char* stopRequest();

// A file being written under a temporary name: while it is held, a second request removes
// it before the process ends, so that no cut file is left. Where the system cannot remove a
// file another thread has open (Windows), the temporary file stays, never a cut file under
// the name it was to have.
class HeldFile {
public:
    explicit HeldFile(const std::string& path);
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile();

private:
    int slot;  // -1: more files than can be held, or a name too long
};

}  // namespace platform
