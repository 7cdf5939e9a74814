/*
 * Turns the first SIGINT, SIGTERM or SIGHUP into a flag that stopRequest() reports by name, for
 * the program to poll. A second one, of whichever kind, gets its default action.
 */
#include "platform/stop_requests.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t received = 0;

const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void record(int signal)
{
    if (received != 0) {
        std::signal(signal, SIG_DFL);
        // The signal stays blocked while its handler runs, so the raised one takes effect on
        // return.
        std::raise(signal);
        return;
    }
    received = signal;
}

}  // namespace

void catchStopRequests()
{
    struct sigaction action {};
    action.sa_handler = record;
    // Reads and writes in progress go on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (int signal : stopSignals)
        sigaddset(&action.sa_mask, signal);
    for (int signal : stopSignals)
        sigaction(signal, &action, nullptr);
}

const char* stopRequest()
{
    switch (received) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return nullptr;
    }
}

}  // namespace platform
