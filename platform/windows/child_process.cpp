#include "platform/child_process.h"
#include "platform/windows/wide.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// What one pipe end holds while an overlapped write is under way: the bytes are copied here,
// so the caller's buffer may change before the write completes.
struct Feed {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr;
    OVERLAPPED overlapped {};
    std::vector<uint8_t> buffer;
    bool pending = false;
    DWORD broken = 0;  // the error of a write that failed
};

constexpr DWORD PipeBytes = 1 << 20;
constexpr size_t WriteBytes = 1 << 16;

// One argument as the C runtime splits a command line: quoted, with the backslashes before a
// quote doubled.
void appendQuoted(std::wstring& line, const std::wstring& arg)
{
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

// A pipe this process writes through overlapped writes and the child reads as a plain file:
// our end is not inherited, the child's is.
bool makePipe(Feed& feed, HANDLE& childEnd)
{
    static std::atomic<unsigned> made {0};
    const std::wstring name = L"\\\\.\\pipe\\veskviewer-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(made++);
    feed.pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, PipeBytes, 0, 0, nullptr);
    if (feed.pipe == INVALID_HANDLE_VALUE)
        return false;
    SECURITY_ATTRIBUTES inherited {sizeof inherited, nullptr, TRUE};
    childEnd = CreateFileW(name.c_str(), GENERIC_READ, 0, &inherited, OPEN_EXISTING, 0, nullptr);
    feed.event = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    return childEnd != INVALID_HANDLE_VALUE && feed.event;
}

// Whether the write under way has ended; a failed one marks the pipe broken with its error.
bool settled(Feed& feed, bool wait)
{
    if (!feed.pending)
        return true;
    DWORD written = 0;
    if (!GetOverlappedResult(feed.pipe, &feed.overlapped, &written, wait)) {
        const DWORD error = GetLastError();
        if (error == ERROR_IO_INCOMPLETE)
            return false;
        feed.broken = error;
    } else if (written != feed.buffer.size()) {
        feed.broken = ERROR_NO_DATA;
    }
    feed.pending = false;
    return true;
}

void closeFeed(Feed& feed)
{
    if (feed.pipe != INVALID_HANDLE_VALUE) {
        settled(feed, true);
        CloseHandle(feed.pipe);
        feed.pipe = INVALID_HANDLE_VALUE;
    }
    if (feed.event) {
        CloseHandle(feed.event);
        feed.event = nullptr;
    }
}

#pragma pack(push, 1)
// The C runtime's hand-over of descriptors to a child (STARTUPINFO's lpReserved2): their
// count, a flags byte each, then a handle each. Descriptor 3 reaches the child this way only.
struct InheritedDescriptors {
    int count = 4;
    unsigned char flags[4];
    HANDLE handles[4];
};
#pragma pack(pop)
constexpr unsigned char DescriptorOpen = 0x01, DescriptorPipe = 0x08, DescriptorDevice = 0x40;

// Why a write to a pipe failed, in the words the POSIX build gives.
std::string writeFailure(DWORD error)
{
    if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA)
        return "Broken pipe";
    return "Windows error " + std::to_string(error);
}

}  // namespace

struct platform::FedProcess::Handles {
    HANDLE process = nullptr;
    DWORD processId = 0;
    Feed feeds[2];
};

platform::FedProcess::FedProcess() : handles(std::make_unique<Handles>()) {}

platform::FedProcess::~FedProcess()
{
    close(Standard);
    close(Second);
    if (handles->process) {
        WaitForSingleObject(handles->process, INFINITE);
        CloseHandle(handles->process);
    }
}

bool platform::FedProcess::start(const std::vector<std::string>& args, bool& missing, std::string& error)
{
    missing = false;
    HANDLE childEnds[2] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
    const bool piped = makePipe(handles->feeds[Standard], childEnds[0]) && makePipe(handles->feeds[Second], childEnds[1]);
    SECURITY_ATTRIBUTES inherited {sizeof inherited, nullptr, TRUE};
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, OPEN_EXISTING, 0,
                                 nullptr);
    HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
    bool started = false;
    DWORD failure = 0;
    if (piped && nothing != INVALID_HANDLE_VALUE) {
        std::wstring line;
        for (const std::string& arg : args) {
            if (!line.empty())
                line += L' ';
            appendQuoted(line, widen(arg));
        }
        InheritedDescriptors descriptors {4,
                                          {DescriptorOpen | DescriptorPipe, DescriptorOpen | DescriptorDevice,
                                           DescriptorOpen, DescriptorOpen | DescriptorPipe},
                                          {childEnds[0], nothing, errors, childEnds[1]}};
        STARTUPINFOW startup {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childEnds[0];
        startup.hStdOutput = nothing;
        startup.hStdError = errors;
        startup.cbReserved2 = sizeof descriptors;
        startup.lpReserved2 = reinterpret_cast<BYTE*>(&descriptors);
        PROCESS_INFORMATION info {};
        started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                                 &startup, &info);
        if (started) {
            CloseHandle(info.hThread);
            handles->process = info.hProcess;
            handles->processId = info.dwProcessId;
        } else {
            failure = GetLastError();
        }
    } else {
        failure = GetLastError();
    }
    for (HANDLE end : childEnds)
        if (end != INVALID_HANDLE_VALUE)
            CloseHandle(end);
    if (nothing != INVALID_HANDLE_VALUE)
        CloseHandle(nothing);
    if (started)
        return true;
    close(Standard);
    close(Second);
    missing = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND;
    error = "cannot start " + args[0] + " (Windows error " + std::to_string(failure) + ")";
    return false;
}

bool platform::FedProcess::isOpen(Input input) const { return handles->feeds[input].pipe != INVALID_HANDLE_VALUE; }

int platform::FedProcess::writable(unsigned wanted, int timeoutMs)
{
    HANDLE events[2];
    int owner[2];
    DWORD count = 0;
    int bits = 0;
    for (int input : {Standard, Second}) {
        Feed& feed = handles->feeds[input];
        if (!(wanted & (1u << input)) || feed.pipe == INVALID_HANDLE_VALUE)
            continue;
        if (settled(feed, false)) {
            bits |= 1 << input;
        } else {
            events[count] = feed.event;
            owner[count++] = input;
        }
    }
    if (bits != 0 || count == 0 || timeoutMs == 0)
        return bits;
    const DWORD woken = WaitForMultipleObjects(count, events, FALSE, timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
    if (woken == WAIT_TIMEOUT)
        return 0;
    if (woken >= WAIT_OBJECT_0 + count)
        return -1;
    return 1 << owner[woken - WAIT_OBJECT_0];
}

long platform::FedProcess::write(Input input, const uint8_t* bytes, size_t size)
{
    Feed& feed = handles->feeds[input];
    if (!settled(feed, false))
        return 0;
    if (feed.broken) {
        failure = writeFailure(feed.broken);
        return -1;
    }
    const size_t taken = std::min(size, WriteBytes);
    feed.buffer.assign(bytes, bytes + taken);
    feed.overlapped = {};
    feed.overlapped.hEvent = feed.event;
    ResetEvent(feed.event);
    if (!WriteFile(feed.pipe, feed.buffer.data(), static_cast<DWORD>(taken), nullptr, &feed.overlapped) &&
        GetLastError() != ERROR_IO_PENDING) {
        failure = writeFailure(GetLastError());
        return -1;
    }
    feed.pending = true;
    return static_cast<long>(taken);
}

void platform::FedProcess::close(Input input)
{
    Feed& feed = handles->feeds[input];
    // A write that failed at the very end is a failure too.
    if (feed.pipe != INVALID_HANDLE_VALUE && settled(feed, true) && feed.broken && failure.empty())
        failure = writeFailure(feed.broken);
    closeFeed(feed);
}

bool platform::FedProcess::ended(bool& well, std::string& how)
{
    if (!handles->process || WaitForSingleObject(handles->process, 0) != WAIT_OBJECT_0)
        return false;
    DWORD status = 1;
    GetExitCodeProcess(handles->process, &status);
    well = status == 0;
    // A crash ends a program with its exception's code, which reads best in hexadecimal.
    char code[16];
    std::snprintf(code, sizeof code, status >= 0xC0000000u ? "0x%08lX" : "%lu", static_cast<unsigned long>(status));
    how = std::string("it ended with status ") + code;
    return true;
}

void platform::FedProcess::stop(bool force)
{
    if (!handles->process || WaitForSingleObject(handles->process, 0) == WAIT_OBJECT_0)
        return;
    // Ctrl+Break is the request a console program answers by ending in order; one without
    // this console cannot be asked, only made to end.
    if (force || !GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, handles->processId))
        TerminateProcess(handles->process, 1);
}

std::string platform::missingProgramRemedy(const std::string& program)
{
    return "put " + program + ".exe into a folder on PATH";
}

// Windows has no such signal: a write to a pipe nobody reads fails.
void platform::ignoreBrokenPipes() {}
