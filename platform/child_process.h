// A program from PATH fed through two pipes: its standard input and a second input it reads
// as descriptor 3 (ffmpeg's "pipe:3"). Its output is thrown away and its errors go to ours.
// Writes never block; the caller waits for room with writable() and for the end with ended().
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

    // Starts args[0], looked for on PATH, in a process group of its own (so that Ctrl+C in
    // a terminal reaches only this program, which then ends its input). False when it
    // cannot, with `missing` telling whether there was no such program and `error` what else
    // went wrong.
    bool start(const std::vector<std::string>& args, bool& missing, std::string& error);
    // The open inputs among `wanted` (a bit per Input) that can take more, as bits; it waits
    // at most `timeoutMs` for one. 0 when none could; -1 on failure.
    int writable(unsigned wanted, int timeoutMs);
    // How many of the bytes the input took: 0 when it is full, -1 once the program stopped
    // reading it or on any other failure, with inputFailure() saying why.
    long write(Input input, const uint8_t* bytes, size_t size);
    // Ends the input: the program reads to its end. A write still under way is waited for.
    void close(Input input);
    bool isOpen(Input input) const;
    // Why a write failed ("Broken pipe"); empty while none has.
    const std::string& inputFailure() const { return failure; }
    // Whether the program has ended, without waiting for it; once it has, `how` says how as a
    // message's end ("it ended with status 1") and `well` whether with status 0.
    bool ended(bool& well, std::string& how);
    // Asks the program to end, or with `force` makes it end at once.
    void stop(bool force);

private:
    std::string failure;
    struct Handles;
    std::unique_ptr<Handles> handles;
};

// How a user gets `program` when start() found none: its Debian package, or its .exe on PATH.
std::string missingProgramRemedy(const std::string& program);

// A reader that goes away makes a write fail instead of ending this process with a signal.
void ignoreBrokenPipes();

}  // namespace platform
