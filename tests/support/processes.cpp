/*
 * Runs programs through the shell and reads files whole. runCommand blocks until the command ends,
 * while startCommand returns at once and its process id is meant for waitForExit, which reaps the
 * process.
 */
#include "tests/support/processes.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

int runCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[4096];
    size_t read = 0;
    // Read to the end even without output, or a talkative command would block on a full pipe.
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        if (output)
            output->append(buffer, read);
    }
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t startCommand(const std::string& command)
{
    const pid_t process = fork();
    if (process == 0) {
        // The shell replaces itself with the command, so the returned id is the command's own and
        // a later kill reaches it.
        execl("/bin/sh", "sh", "-c", ("exec " + command).c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return process;
}

int waitForExit(pid_t process, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(process, &status, WNOHANG) == process)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(process, SIGKILL);
    // Collects the killed process, which would otherwise stay a zombie.
    waitpid(process, nullptr, 0);
    return -1;
}

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    const std::string bytes = readFile(path);
    return {bytes.begin(), bytes.end()};
}
