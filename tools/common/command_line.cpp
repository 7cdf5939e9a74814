/*
 * Walks the command line against a table of options and hands each value to its option's own
 * `take` callback, so what an option means stays with the program that filled the table. Parsing
 * ends in one of two ways: no status, and the program goes on, or an exit status to return at
 * once. That status is 2 for a usage error; after --help or --version it is 0, or 1 when the text
 * could not be written.
 */
#include "tools/common/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const CommandOption* find(const CommandLine& line, const std::string& name)
{
    for (const CommandOption& option : line.options) {
        if (option.name == name)
            return &option;
    }
    return nullptr;
}

}  // namespace

std::string usageText(const CommandLine& line)
{
    std::string text = "usage: " + line.program + " [OPTION]...";
    if (!line.operands.empty())
        text += " " + line.operands;
    text += "\n" + line.summary + "\n\nOptions:\n";
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CommandOption& option : line.options)
        rows.emplace_back(option.value.empty() ? option.name : option.name + " " + option.value, option.help);
    rows.emplace_back("--help", "print this help and exit");
    rows.emplace_back("--version", "print the version and exit");
    size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    // The help column starts two spaces after the longest left side: if that is "--version" (9),
    // "--help" (6) is followed by 9 - 6 + 2 = 5 spaces.
    for (const auto& [left, help] : rows)
        text += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
    return text;
}

int usageError(const CommandLine& line, const std::string& problem)
{
    std::fprintf(stderr, "%s: %s\n%s", line.program.c_str(), problem.c_str(), usageText(line).c_str());
    return 2;
}

std::optional<int> parseCommandLine(const CommandLine& line, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help") {
            std::fputs(usageText(line).c_str(), stdout);
            return finishStandardOutput(line);
        }
        if (argument == "--version") {
            std::printf("%s %s\n", line.program.c_str(), VESK_VERSION);
            return finishStandardOutput(line);
        }
        // A lone "-" has size 1 and so counts as an operand.
        if (argument.size() > 1 && argument[0] == '-') {
            const CommandOption* option = find(line, argument);
            if (!option)
                return usageError(line, "unknown option " + argument);
            std::string value;
            if (!option->value.empty()) {
                if (i + 1 >= argc)
                    return usageError(line, "missing value for " + argument);
                // Taken whatever it looks like, so a value may begin with "-", and a --help here
                // is the value, not a request.
                value = argv[++i];
            }
            if (!option->take(value))
                return usageError(line, "bad value for " + argument + ": " + value);
        } else if (!line.operand || !line.operand(argument)) {
            return usageError(line, "unexpected argument " + argument);
        }
    }
    return std::nullopt;
}

bool parseScreenFormat(const std::string& text, platform::ScreenFormat& format)
{
    if (text != "565" && text != "555")
        return false;
    format = text == "565" ? platform::ScreenFormat::RGB565 : platform::ScreenFormat::RGB555;
    return true;
}

// Appends to `values`, and numbers read before a bad one stay there. For "1,2.5" the pieces start
// at 0 and 2; then `from` is 6, past the size of 5, and the loop ends. An empty text or a trailing
// comma still gives `parseNumber` an empty piece.
bool parseNumberList(const std::string& text, std::vector<float>& values)
{
    size_t from = 0;
    while (from <= text.size()) {
        const size_t comma = std::min(text.find(',', from), text.size());
        float value = 0.0f;
        if (!parseNumber(text.substr(from, comma - from), value))
            return false;
        values.push_back(value);
        from = comma + 1;
    }
    return true;
}

int finishStandardOutput(const CommandLine& line)
{
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    // Kept first, since `fprintf` may change errno.
    const int reason = errno;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", line.program.c_str(), std::strerror(reason));
    return 1;
}
