/*
 * Runs a child program that reads two pipes, as its descriptors 0 and 3, and tells how it ended.
 * After start, the caller asks writable which inputs take bytes, hands them to write, closes an
 * input to give the child its end of file, and polls ended. Handles keeps the pid, the parent's
 * write ends (-1 once closed) and the exit status. The pid is also registered through holdChild
 * until waitpid has reaped the child.
 */
#include "platform/child_process.h"
#include "platform/posix/stopped_children.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// The descriptor moved to 10 or above, so that placing the pipes at 0 and 3 in the child
// never overwrites one with the other.
int highDescriptor(int fd)
{
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    return moved;
}

}  // namespace

struct platform::FedProcess::Handles {
    pid_t process = -1;
    bool exited = false;
    int status = 0;  // waitpid's, once exited
    int pipes[2] = {-1, -1};
};

platform::FedProcess::FedProcess() : handles(std::make_unique<Handles>()) {}

platform::FedProcess::~FedProcess()
{
    // Closed before the wait: a child that reads to end of file would otherwise never finish, nor
    // would waitpid.
    close(Standard);
    close(Second);
    if (handles->process > 0 && !handles->exited) {
        while (waitpid(handles->process, &handles->status, 0) < 0 && errno == EINTR) {
        }
        releaseChild(handles->process);
    }
}

bool platform::FedProcess::start(const std::vector<std::string>& args, bool& missing, std::string& error)
{
    missing = false;
    int video[2], audio[2];
    if (pipe2(video, O_CLOEXEC) != 0) {
        error = "cannot make a pipe for " + args[0];
        return false;
    }
    if (pipe2(audio, O_CLOEXEC) != 0) {
        ::close(video[0]);
        ::close(video[1]);
        error = "cannot make a pipe for " + args[0];
        return false;
    }
    const int videoIn = highDescriptor(video[0]), audioIn = highDescriptor(audio[0]);
    handles->pipes[Standard] = video[1];
    handles->pipes[Second] = audio[1];

    // argv points into these copies, so they must stay unchanged until the spawn returns.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& arg : copies)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 lose close-on-exec, so 0 and 3 stay open in the child while the
    // original pipe ends close. A write end left open there would hide the end of file.
    posix_spawn_file_actions_adddup2(&actions, videoIn, 0);
    posix_spawn_file_actions_adddup2(&actions, audioIn, 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own keeps the terminal's Ctrl+C from reaching the child directly.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawnp(&handles->process, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(videoIn);
    ::close(audioIn);
    if (spawned != 0) {
        handles->process = -1;
        close(Standard);
        close(Second);
        missing = spawned == ENOENT;
        error = "cannot start " + args[0] + ": " + std::strerror(spawned);
        return false;
    }
    holdChild(handles->process);
    // Both pipes are fed side by side: a full one never blocks the other.
    fcntl(handles->pipes[Standard], F_SETFL, O_NONBLOCK);
    fcntl(handles->pipes[Second], F_SETFL, O_NONBLOCK);
    return true;
}

bool platform::FedProcess::isOpen(Input input) const { return handles->pipes[input] >= 0; }

// Returns bit 1 << input for each ready input, 0 on timeout or with nothing open to wait for,
// negative when poll fails.
int platform::FedProcess::writable(unsigned wanted, int timeoutMs)
{
    pollfd polled[2];
    int owner[2];
    nfds_t count = 0;
    for (int input : {Standard, Second})
        if ((wanted & (1u << input)) && handles->pipes[input] >= 0) {
            polled[count] = {handles->pipes[input], POLLOUT, 0};
            // Entries are packed, so with one input closed the other sits at index 0; owner leads
            // back to its input.
            owner[count++] = input;
        }
    if (count == 0)
        return 0;
    int ready;
    while ((ready = poll(polled, count, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready <= 0)
        return ready;
    // Any event counts, errors too, so that the next write meets the failure and reports it.
    int bits = 0;
    for (nfds_t i = 0; i < count; ++i)
        if (polled[i].revents != 0)
            bits |= 1 << owner[i];
    return bits;
}

long platform::FedProcess::write(Input input, const uint8_t* bytes, size_t size)
{
    const ssize_t written = ::write(handles->pipes[input], bytes, size);
    if (written >= 0)
        return static_cast<long>(written);
    // A full pipe or an interruption counts as 0 bytes taken, to be tried again.
    if (errno == EAGAIN || errno == EINTR)
        return 0;
    failure = std::strerror(errno);
    return -1;
}

void platform::FedProcess::close(Input input)
{
    if (handles->pipes[input] >= 0) {
        ::close(handles->pipes[input]);
        // Keeps a repeated close from hitting a reused descriptor number.
        handles->pipes[input] = -1;
    }
}

// Never waits; well and how are set only when it returns true, and later calls answer from the
// kept status.
bool platform::FedProcess::ended(bool& well, std::string& how)
{
    if (handles->process <= 0)
        return false;
    if (!handles->exited && waitpid(handles->process, &handles->status, WNOHANG) == handles->process) {
        handles->exited = true;
        // Once reaped, the pid may pass to another process, so it must no longer be held or
        // signalled.
        releaseChild(handles->process);
    }
    if (!handles->exited)
        return false;
    const int status = handles->status;
    well = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (WIFSIGNALED(status))
        how = "it was ended by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    else
        how = "it ended with status " + std::to_string(WEXITSTATUS(status));
    return true;
}

void platform::FedProcess::stop(bool force)
{
    if (handles->process > 0 && !handles->exited)
        kill(handles->process, force ? SIGKILL : SIGTERM);
}

// By default SIGPIPE would end this program when the child stops reading; ignored, write fails
// with EPIPE.
void platform::ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

std::string platform::missingProgramRemedy(const std::string& program) { return "Debian: apt-get install " + program; }
