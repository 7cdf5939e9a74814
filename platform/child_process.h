// A program from PATH fed through two pipes: its standard input and a second input it reads
// as descriptor 3 (ffmpeg's "pipe:3"). Its output is thrown away and its errors go to ours.
// Writes never block; the caller waits for room with writable().
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class FedProcess {
public:
    enum Input { Standard = 0, Second = 1 };

    FedProcess();
    FedProcess(const FedProcess&) = delete;
    FedProcess& operator=(const FedProcess&) = delete;
    ~FedProcess();

    // Starts args[0], looked for on PATH. False when it cannot, with `missing` telling
    // whether there was no such program and `error` what else went wrong.
    bool start(const std::vector<std::string>& args, bool& missing, std::string& error);
    bool running() const;
    // The open inputs among `wanted` (a bit per Input) that can take more, as bits; it waits
    // at most `timeoutMs` for one (-1: as long as it takes). 0 when none could; -1 on failure.
    int writable(unsigned wanted, int timeoutMs);
    // How many of the bytes the input took: 0 when it is full, -1 once the program stopped
    // reading it or on any other failure.
    long write(Input input, const uint8_t* bytes, size_t size);
    // Ends the input: the program reads to its end.
    void close(Input input);
    bool isOpen(Input input) const;
    // Ends both inputs and waits for the program: true when it ended with status 0.
    bool finish();

private:
    struct Handles;
    std::unique_ptr<Handles> handles;
};

// How a user gets `program` when start() found none: its Debian package, or its .exe on PATH.
std::string missingProgramRemedy(const std::string& program);

// A reader that goes away makes a write fail instead of ending this process with a signal.
void ignoreBrokenPipes();

}  // namespace platform
