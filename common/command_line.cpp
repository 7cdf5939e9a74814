/*
 * Parses a program's arguments against the option table in a CommandLine. parseCommandLine walks
 * argv in order, passing values to each option's `take` and plain arguments to `operand`. It
 * returns nothing when the program should carry on, otherwise an exit code: 0 after help or
 * version, 1 when standard output fails, 2 for a usage error. The callbacks run as arguments are
 * reached, so those before an error have already taken effect.
 */
#include "common/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const CommandOption* find(const CommandLine& line, const std::string& name)
{
    for (const CommandOption& option : line.options) {
        if (option.name == name || (!option.shortName.empty() && option.shortName == name))
            return &option;
    }
    return nullptr;
}

}  // namespace

std::string usageText(const CommandLine& line)
{
    std::string text = "Usage: " + line.program + " [OPTION]...";
    if (!line.operands.empty())
        text += " " + line.operands;
    text += "\n\n" + line.summary + "\n\nOptions:\n";
    // Rows are gathered first because the help column starts two spaces past the longest left
    // side, known only once all are built.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const CommandOption& option : line.options) {
        const std::string names = option.shortName.empty() ? option.name : option.shortName + ", " + option.name;
        rows.emplace_back(option.value.empty() ? names : names + " " + option.value, option.help);
    }
    // These two are added by hand because parseCommandLine handles them itself, outside the table.
    rows.emplace_back("-h, --help", "print this help and exit");
    rows.emplace_back("--version", "print the version and exit");
    size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    for (const auto& [left, help] : rows)
        text += "  " + left + std::string(width - left.size() + 2, ' ') + help + "\n";
    return text;
}

int usageError(const CommandLine& line, const std::string& problem)
{
    const std::string text =
        line.program + ": " + problem + "\nTry '" + line.program + " --help' for more information.\n";
    if (line.report)
        line.report(text);
    else
        std::fputs(text.c_str(), stderr);
    return 2;
}

std::optional<int> parseCommandLine(const CommandLine& line, int argc, char** argv)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An empty argument or a lone "-" counts as an operand, as does everything after "--".
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            if (!line.operand || !line.operand(argument))
                return usageError(line, "unexpected argument " + argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // Answered as soon as it is reached, so an unknown option earlier on the line is still
        // reported instead.
        if (argument == "--help" || argument == "-h") {
            std::fputs(usageText(line).c_str(), stdout);
            return finishStandardOutput(line);
        }
        if (argument == "--version") {
            std::printf("%s %s\n", line.program.c_str(), VESK_VERSION);
            return finishStandardOutput(line);
        }
        // "--name=value": the value joined to a long option's name.
        const size_t equals = argument.rfind("--", 0) == 0 ? argument.find('=') : std::string::npos;
        // Without a joined value `equals` is npos and the whole argument is the name. So "-s=3" is
        // looked up as it stands, while "--name=a=b" splits at its first "=" and gives "a=b".
        const std::string name = argument.substr(0, equals);
        const CommandOption* option = find(line, name);
        if (!option)
            return usageError(line, "unknown option " + name);
        std::string value;
        // An empty `value` placeholder marks a flag; its `take` is called with an empty string.
        if (option->value.empty()) {
            if (equals != std::string::npos)
                return usageError(line, name + " takes no value");
        } else if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else {
            if (i + 1 >= argc)
                return usageError(line, "missing value for " + name);
            // The next argument is taken whatever it looks like, so "-5" or even "--" can be a
            // value.
            value = argv[++i];
        }
        if (!option->take(value))
            return usageError(line, option->accepts.empty() ? "bad value for " + name + ": " + value
                                                            : name + " takes " + option->accepts);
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

bool parseRenderScale(const std::string& text, int& scale)
{
    // Parsed into a local, so `scale` keeps its old value when the text is refused.
    int value = 0;
    if (!parseNumber(text, value) || value < 1 || value > platform::maxRenderScale)
        return false;
    scale = value;
    return true;
}

CommandOption renderScaleOption(int& scale, const std::string& more)
{
    // The callback holds `scale` by reference, so that int must outlive the option.
    return {"--render-scale", "N",
            "draw the 3D and every frame at N times 320x240, 1 to 8, the pictures' pixels as N x N blocks (default 1" +
                more + ")",
            [&scale](const std::string& value) { return parseRenderScale(value, scale); }, "a whole number from 1 to 8"};
}

bool parseNumberList(const std::string& text, std::vector<float>& values)
{
    size_t from = 0;
    // <= rather than < gives an empty last field its turn: for "1," the second pass starts at 2,
    // the text's length, and hands parseNumber an empty string. For "1,2" `from` ends at 4, past
    // the length of 3. Numbers read before a bad field stay in `values`.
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
    // Output is buffered, so a full disk may show only at the flush; ferror also catches a write
    // that failed earlier.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    // Saved first, because later library calls may change errno.
    const int reason = errno;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", line.program.c_str(), std::strerror(reason));
    return 1;
}
