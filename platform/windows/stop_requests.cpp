#include "platform/stop_requests.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {

// The console's events under the POSIX names the rest of the program gives them: Ctrl+C is
// the interrupt, Ctrl+Break the terminate request, the console closed the hang-up.
std::atomic<const char*> received {nullptr};

BOOL WINAPI record(DWORD event)
{
    const char* request = event == CTRL_C_EVENT ? "SIGINT" : event == CTRL_BREAK_EVENT ? "SIGTERM"
                          : event == CTRL_CLOSE_EVENT ? "SIGHUP" : nullptr;
    if (!request)
        return FALSE;
    const char* none = nullptr;
    // The second request ends the process at once, as the default handler would.
    if (!received.compare_exchange_strong(none, request))
        return FALSE;
    // A closed console ends the process once this returns: the show is given its last frames.
    if (event == CTRL_CLOSE_EVENT)
        Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void catchStopRequests() { SetConsoleCtrlHandler(record, TRUE); }

const char* stopRequest() { return received.load(); }

}  // namespace platform
