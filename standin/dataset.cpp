/*
 * Draws the pictures, makes the logo scene and the soundtrack in memory, then writes them to a
 * folder. makeDataSet encodes each pack picture to fit the room its directory row allows, while
 * writeDataSet creates the folder, writes the loose files, then the pack and, if asked, the
 * contact sheet. Nothing reaches the folder until the whole set has been made, so a picture that
 * cannot fit leaves it untouched. Failures travel as exceptions.
 */
#include "standin/dataset.h"

#include "assets/datapack.h"
#include "common/files.h"
#include "common/jpeg_codec.h"
#include "platform/file_names.h"
#include "standin/contact_sheet.h"
#include "standin/figure.h"
#include "standin/logo_scene.h"
#include "standin/pictures.h"
#include "standin/soundtrack.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

namespace {

// Throws for a name without a row, so a misspelt entry stops the run before its room is looked up.
int rowOf(const std::string& name)
{
    for (int row = 0; row < PACK_ENTRY_COUNT; ++row)
        if (name == PackDirectory[row].name)
            return row;
    throw std::runtime_error("not in the directory: " + name);
}

// The best quality, from `quality` down, whose file fits in `room` bytes.
std::vector<uint8_t> encodeWithin(const Canvas& picture, int components, size_t room, int quality,
                                  bool fullChroma)
{
    const std::vector<uint8_t> samples = picture.toSamples(components);
    // Quality falls in steps of 3 while it is at least 10: a picture starting at 92 is tried at
    // 89, 86 and so on down to 11 before the throw.
    for (; quality >= 10; quality -= 3) {
        std::vector<uint8_t> jpeg =
            encodeJpeg(picture.width, picture.height, components, samples, quality,
                       fullChroma ? JpegColour::FullChroma : JpegColour::HalvedChroma);
        if (jpeg.size() <= room)
            return jpeg;
    }
    throw std::runtime_error("a picture does not fit its room");
}

struct Still {
    const char* name;
    std::function<Canvas(Fonts&)> draw;
    int quality;
    bool fullChroma;  // pictures keyed on white keep their colour edges sharp
};

}  // namespace

DataSet makeDataSet(Fonts& fonts, const std::string& cardTitle)
{
    DataSet data;
    // The first lambda holds cardTitle by reference, which is enough because the table is used up
    // within this call.
    const Still stills[] {
        {"MIRE.JPG", [&](Fonts& f) { return drawTestCard(f, cardTitle); }, 92, true},
        {"TUBLOPIC.JPG", [](Fonts&) { return drawLandscape(); }, 90, false},
        {"MUR.JPG", drawWall, 75, false},
        {"PANNEAU.JPG", drawPanel, 92, true},
        {"LOGO.JPG", drawSmallLogo, 92, true},
        {"CREDIT1.JPG", drawCredits1, 92, true},
        {"CREDIT2.JPG", drawCredits2, 92, true},
        {"MAT12.JPG", [](Fonts&) { return drawLogoTexture(); }, 85, true},
        {"KORVELINS.JPG", [](Fonts&) { return drawFilmDirt(); }, 90, true},
        {"KORVELINS2.JPG", [](Fonts&) { return drawFlash(); }, 90, false},
    };
    for (const Still& still : stills)
        data.pack[still.name] = encodeWithin(still.draw(fonts), 3, packRoom(rowOf(still.name)),
                                             still.quality, still.fullChroma);
    // The four-digit names run from TUBLO0000.JPG to TUBLO0076.JPG, and each must match a
    // directory row for rowOf to find.
    for (int i = 0; i < FigureFrameCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TUBLO%04d.JPG", i);
        data.pack[name] = encodeWithin(drawFigureFrame(i), 3, packRoom(rowOf(name)), 92, true);
    }
    data.pack[SceneEntryName] = writeLogoScene(OpacityMapName);
    const Canvas opacity = drawLogoOpacity();
    // One grey component at a fixed quality: this file lies outside the pack and has no room to
    // fit.
    data.opacityMap = encodeJpeg(opacity.width, opacity.height, 1, opacity.toSamples(1), 95);
    data.module = writeSoundtrack();
    return data;
}

void writeDataSet(const std::string& folder, const std::string& sheet, const std::string& cardTitle)
{
    const auto write = [](const std::string& path, const std::vector<uint8_t>& bytes) {
        if (!writeFile(path, bytes))
            throw std::system_error(errno, std::generic_category(), "cannot write " + path);
    };
    // Loaded once: the pictures and the contact sheet's labels share them.
    Fonts fonts;
    const DataSet data = makeDataSet(fonts, cardTitle);
    // The stand-in data fills every row; buildPack refuses names outside the directory.
    if (data.pack.size() != PACK_ENTRY_COUNT)
        throw std::runtime_error("the pack needs exactly one entry per directory row");
    std::filesystem::create_directories(platform::pathOf(folder));
    write(folder + "/" + OpacityMapName, data.opacityMap);
    write(folder + "/Musiques.mo3", data.module);
    // The pack comes last and whole, under its name only once complete: a folder that holds
    // it holds everything, even after a run cut short.
    const std::string pack = folder + "/" + DataPack;
    write(pack + ".part", buildPack(data.pack));
    // Reached only after the .part file was written, since a failed write throws; an earlier pack
    // of that name is replaced.
    std::filesystem::rename(platform::pathOf(pack + ".part"), platform::pathOf(pack));
    // A failure here throws with the data set already in place.
    if (!sheet.empty())
        writeContactSheet(sheet, data, fonts);
}
