#include "platform/stop_requests.h"
#include "platform/posix/stopped_children.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

volatile std::sig_atomic_t received = 0;
const char* programName = "";

const int stopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The held files' names, read by the signal handler: a slot is taken, filled and only then
// marked held, so that the handler never reads a name being written.
enum SlotState { Free, Filling, Held };
struct Slot {
    std::atomic<int> state {Free};
    char path[PATH_MAX];
};
Slot slots[32];

std::atomic<pid_t> children[4];

const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return nullptr;
    }
}

void say(const char* text) { [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text)); }

// Only async-signal-safe calls: a program that writes a held file is ended and waited for,
// so that it writes nothing more, then the files go.
[[noreturn]] void endAtOnce(int signal)
{
    for (std::atomic<pid_t>& child : children)
        if (const pid_t process = child.load(); process > 0) {
            kill(process, SIGKILL);
            while (waitpid(process, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    bool removed = false;
    for (Slot& slot : slots)
        if (slot.state.load() == Held)
            removed = unlink(slot.path) == 0 || removed;
    say(programName);
    say(": a second ");
    say(signalName(signal));
    say(" ended the run at once");
    say(removed ? "; its unfinished files are removed\n" : "\n");
    _exit(1);
}

void record(int signal)
{
    if (received != 0)
        endAtOnce(signal);
    received = signal;
}

}  // namespace

void catchStopRequests(const char* program)
{
    programName = program;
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

const char* stopRequest() { return signalName(received); }

HeldFile::HeldFile(const std::string& path) : slot(-1)
{
    if (path.size() >= PATH_MAX)
        return;
    for (int i = 0; i < static_cast<int>(std::size(slots)); ++i) {
        int free = Free;
        if (slots[i].state.compare_exchange_strong(free, Filling)) {
            std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
            slots[i].state.store(Held);
            slot = i;
            return;
        }
    }
}

HeldFile::~HeldFile()
{
    if (slot >= 0)
        slots[slot].state.store(Free);
}

void holdChild(pid_t process)
{
    for (std::atomic<pid_t>& child : children) {
        pid_t none = 0;
        if (child.compare_exchange_strong(none, process))
            return;
    }
}

void releaseChild(pid_t process)
{
    for (std::atomic<pid_t>& child : children) {
        pid_t held = process;
        child.compare_exchange_strong(held, 0);
    }
}

}  // namespace platform
