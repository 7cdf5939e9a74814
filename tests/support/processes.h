// Running the project's programs from tests.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs a shell command; returns its exit status (-1 when it did not exit normally), with
// standard output and error gathered in `output` when given.
int runCommand(const std::string& command, std::string* output = nullptr);

// Starts a shell command in the background; its process id.
pid_t startCommand(const std::string& command);

// Waits up to `seconds` for the process to end; its exit status, or -1 when it did not
// end in time (it is then killed).
int waitForExit(pid_t process, double seconds);

// The whole file, or empty.
std::string readFile(const std::string& path);
std::vector<uint8_t> readBytes(const std::string& path);
