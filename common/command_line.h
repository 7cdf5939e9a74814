// A program's command line, described once: the same table parses the arguments and writes
// the usage text, so the two never disagree. Every program answers --help (-h) and --version,
// takes "--name=value" as well as "--name value", and reads everything after "--" as operands.
#pragma once

#include "platform/backend.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

struct CommandOption {
    std::string name;   // "--data"
    std::string value;  // what follows the name in the usage ("DIR"); empty for a flag
    std::string help;   // one line
    // Takes the value (empty for a flag); false when the value is not acceptable.
    std::function<bool(const std::string& value)> take;
    std::string shortName = {};  // "-y"; empty for none
};

struct CommandLine {
    std::string program;
    std::string operands;  // the usage's words after the options ("DIR"); empty for none
    std::string summary;   // one sentence: what the program does
    std::vector<CommandOption> options;
    // Takes one operand; null when the program takes none. False when it is not acceptable.
    std::function<bool(const std::string& operand)> operand;
};

// Handlers for the common cases: a value kept as it is, a folder, a flag set, the one operand
// allowed.
inline std::function<bool(const std::string&)> storeText(std::string& field)
{
    return [&field](const std::string& value) {
        field = value;
        return true;
    };
}
// A folder: an empty name is refused, never taken as the working folder or the root.
inline std::function<bool(const std::string&)> storeFolder(std::string& field)
{
    return [&field](const std::string& value) {
        field = value;
        return !value.empty();
    };
}
inline std::function<bool(const std::string&)> storeFlag(bool& field)
{
    return [&field](const std::string&) { return field = true; };
}
inline std::function<bool(const std::string&)> storeOneOperand(std::string& field)
{
    return [&field](const std::string& operand) {
        if (!field.empty())
            return false;
        field = operand;
        return true;
    };
}

// "Usage: ..." on its own, a blank line, the summary, and one line per option, --help and
// --version included: the layout help2man reads as synopsis, description and options.
std::string usageText(const CommandLine& line);

// Reads argv through the table. Returns the status the program must end with now: 0 after
// --help (usage on standard output) or --version; 2 after an unknown option, a missing or
// bad value, a value given to a flag or an unexpected operand (the problem and the usage on
// standard error).
// Nothing when the program goes on.
std::optional<int> parseCommandLine(const CommandLine& line, int argc, char** argv);

// Reports a command-line problem found after parsing as parseCommandLine does; returns 2.
int usageError(const CommandLine& line, const std::string& problem);

// The whole text as one number, nothing before or after it; a finite one for floating point.
template <class Number>
bool parseNumber(const std::string& text, Number& value)
{
    const char* end = text.data() + text.size();
    auto [rest, problem] = std::from_chars(text.data(), end, value);
    if constexpr (std::is_floating_point_v<Number>) {
        if (!std::isfinite(value))
            return false;
    }
    return problem == std::errc() && rest == end;
}

// Numbers after parseNumber's rules, separated by commas ("0,9.5,12"), at least one;
// appended to `values`.
bool parseNumberList(const std::string& text, std::vector<float>& values);

// Flushes standard output: 0, or 1 with a message naming the reason when it could not be
// written (a full disk, a closed pipe).
int finishStandardOutput(const CommandLine& line);

// "565" or "555".
bool parseScreenFormat(const std::string& text, platform::ScreenFormat& format);

// The render scale a program draws the show at: a whole number from 1 to 8.
bool parseRenderScale(const std::string& text, int& scale);
// --render-scale N, into `scale`; `more` ends its help line.
CommandOption renderScaleOption(int& scale, const std::string& more);
