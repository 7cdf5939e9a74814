#include "platform/stop_requests.h"

#include <windows.h>

#include <atomic>
#include <string>

namespace platform {

namespace {

// The console's events under the POSIX names the rest of the program gives them: Ctrl+C is
// the interrupt, Ctrl+Break the terminate request, the console closed the hang-up.
std::atomic<const char*> received {nullptr};
const char* programName = "";

void say(const std::string& text)
{
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

BOOL WINAPI record(DWORD event)
{
    const char* request = event == CTRL_C_EVENT ? "SIGINT" : event == CTRL_BREAK_EVENT ? "SIGTERM"
                          : event == CTRL_CLOSE_EVENT ? "SIGHUP" : nullptr;
    if (!request)
        return FALSE;
    const char* none = nullptr;
    // The second request ends the process at once, with nothing more written to its files:
    // they are open here, so they cannot be removed, but only their temporary names are left.
    if (!received.compare_exchange_strong(none, request)) {
        say(std::string(programName) + ": a second " + request + " ended the run at once\n");
        TerminateProcess(GetCurrentProcess(), 1);
    }
    // A closed console ends the process once this returns: the show is given its last frames.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void catchStopRequests(const char* program)
{
    programName = program;
    SetConsoleCtrlHandler(record, TRUE);
}

const char* stopRequest() { return received.load(); }

HeldFile::HeldFile(const std::string&) : slot(-1) {}

HeldFile::~HeldFile() = default;

}  // namespace platform
