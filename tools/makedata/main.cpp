// vesk-makedata [--sheet FILE.png] [--title TEXT] DIR: writes the stand-in show data into DIR.
#include "common/command_line.h"
#include "platform/file_names.h"
#include "standin/dataset.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    platform::useUtf8Arguments(argc, argv);
    // The options below write into these: `sheet` stays empty without --sheet, and `title` keeps
    // its default without --title.
    std::string sheet, folder, title = DefaultCardTitle;
    const CommandLine line {
        "vesk-makedata",
        "DIR",
        "Writes the stand-in show data (datas.pac, its alpha map and Musiques.mo3) into DIR.",
        {
            {"--sheet", "FILE.png", "also write a contact sheet of every picture",
             storeText(sheet)},
            {"--title", "TEXT", "put TEXT on the test card in place of its title",
             storeText(title)},
        },
        storeOneOperand(folder),
    };
    // A status means the run ends here with that exit code; without one the strings above are
    // filled in.
    if (const std::optional<int> status = parseCommandLine(line, argc, argv))
        return *status;
    // `folder` starts empty, so it is still empty when no operand was stored.
    if (folder.empty())
        return usageError(line, "no folder given");
    try {
        writeDataSet(folder, sheet, title);
    } catch (const std::exception& e) {
        // A failure while making or writing the data arrives as an exception and becomes a message
        // and exit code 1.
        std::fprintf(stderr, "vesk-makedata: %s\n", e.what());
        return 1;
    }
    return 0;
}
