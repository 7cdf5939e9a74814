// vesk-makedata [--sheet FILE.png] [--title TEXT] DIR: writes the stand-in show data into DIR.
#include "tools/common/files.h"
#include "tools/makedata/contact_sheet.h"
#include "tools/makedata/dataset.h"
#include "tools/makedata/pictures.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void writeOrThrow(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!writeFile(path, bytes))
        throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv)
{
    std::string sheet, folder, title = DefaultCardTitle;
    bool understood = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--sheet" && i + 1 < argc)
            sheet = argv[++i];
        else if (arg == "--title" && i + 1 < argc)
            title = argv[++i];
        else if (folder.empty() && !arg.starts_with("-"))
            folder = arg;
        else
            understood = false;
    }
    if (!understood || folder.empty()) {
        std::fprintf(stderr, "usage: vesk-makedata [--sheet FILE.png] [--title TEXT] DIR\n");
        return 2;
    }
    try {
        // Loaded once: the pictures and the contact sheet's labels share them.
        Fonts fonts;
        const DataSet data = makeDataSet(fonts, title);
        // The stand-in data fills every row; buildPack refuses names outside the directory.
        if (data.pack.size() != PACK_ENTRY_COUNT)
            throw std::runtime_error("the pack needs exactly one entry per directory row");
        std::filesystem::create_directories(folder);
        writeOrThrow(folder + "/datas.pac", buildPack(data.pack));
        writeOrThrow(folder + "/" + OpacityMapName, data.opacityMap);
        writeOrThrow(folder + "/Musiques.mo3", data.module);
        if (!sheet.empty())
            writeContactSheet(sheet, data, fonts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vesk-makedata: %s\n", e.what());
        return 1;
    }
    return 0;
}
