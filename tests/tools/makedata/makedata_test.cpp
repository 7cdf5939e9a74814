// vesk-makedata as a user runs it: the files it writes, read back the way the show and
// other tools read them.
#include "assets/datapack.h"
#include "tests/support/processes.h"
#include "tests/support/test_pack.h"
#include "common/files.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Reads four bytes, lowest first, so 58 00 00 00 in hex gives 88. Nothing checks the range: at + 4
// must not pass the end of the bytes. The top byte is made unsigned before its shift, because 0x80
// or more shifted by 24 does not fit an int.
uint32_t u32At(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

uint16_t u16At(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The command goes through the shell, so one string can hold several arguments, and a path with a
// space in it would be split. The result is the raw status of std::system, not the exit code
// itself, so callers compare it with 0 alone.
int runMakedata(const std::string& arguments)
{
    return std::system((std::string(VESK_BIN_DIR) + "/vesk-makedata " + arguments).c_str());
}

// The tool runs once for the suite, and its cases share the folder and the pack held in memory. A
// case that needs a different run makes it in a folder of its own.
class MadeData : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // ctest runs each case in a process of its own, side by side: one folder each.
        folder = new std::string(freshDirectory("made-" + std::to_string(getpid())));
        ASSERT_EQ(runMakedata(*folder), 0);
        pack = new std::vector<uint8_t>(readBytes(*folder + "/datas.pac"));
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*folder);
        delete pack;
        delete folder;
    }

    // The data of a directory row, after checking that it lies where the directory says.
    static std::vector<uint8_t> entry(const std::string& name, const std::vector<uint8_t>& bytes = *pack)
    {
        // Offsets come from PackDirectory, not from the pack itself. At each offset lie a
        // four-byte length and then that many bytes. The default argument is evaluated at each
        // call, so it means the pack loaded by the setup; another pack can be passed as long as it
        // has the same layout.
        for (int row = 0; row < PACK_ENTRY_COUNT; ++row)
            if (name == PackDirectory[row].name) {
                const uint32_t at = PackDirectory[row].offset;
                const uint32_t size = u32At(bytes, at);
                return {bytes.begin() + at + 4, bytes.begin() + at + 4 + size};
            }
        // This failure does not stop the test, so the caller goes on with empty data.
        ADD_FAILURE() << name << " is not in the directory";
        return {};
    }

    static std::vector<uint8_t> picture(const std::string& name, int* width, int* height, int* components)
    {
        return decodeJpeg(entry(name), width, height, components);
    }

    static std::string* folder;
    static std::vector<uint8_t>* pack;
};

std::string* MadeData::folder = nullptr;
std::vector<uint8_t>* MadeData::pack = nullptr;

struct PictureSize {
    std::string name;
    int width, height;
};

std::vector<PictureSize> expectedPictures()
{
    // Ten named pictures, then TUBLO0000.JPG to TUBLO0076.JPG, which are 77 more: 87 in all.
    std::vector<PictureSize> sizes {{"MIRE.JPG", 320, 240},     {"TUBLOPIC.JPG", 320, 240},  {"MUR.JPG", 320, 240},
                                    {"PANNEAU.JPG", 200, 200},  {"LOGO.JPG", 44, 22},        {"CREDIT1.JPG", 256, 64},
                                    {"CREDIT2.JPG", 256, 128},  {"MAT12.JPG", 64, 64},       {"KORVELINS.JPG", 256, 256},
                                    {"KORVELINS2.JPG", 320, 240}};
    for (int i = 0; i <= 76; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TUBLO%04d.JPG", i);
        sizes.push_back({name, 200, 192});
    }
    return sizes;
}

TEST_F(MadeData, EveryEntrySitsAtItsOffsetAndFitsBeforeTheNext)
{
    ASSERT_GE(pack->size(), 4u);
    EXPECT_EQ(u32At(*pack, 0), 88u);
    for (int row = 0; row < PACK_ENTRY_COUNT; ++row) {
        const uint32_t at = PackDirectory[row].offset;
        // The length field must lie inside the pack before u32At may read it.
        ASSERT_LE(at + 4, pack->size()) << PackDirectory[row].name;
        const uint32_t size = u32At(*pack, at);
        EXPECT_GT(size, 0u) << PackDirectory[row].name;
        // The sum is made in 64 bits. A broken length near 4 GiB would wrap round in 32 bits and
        // seem to fit.
        const uint64_t end = static_cast<uint64_t>(at) + 4 + size;
        // An entry may end before the next one starts, so padding between them is allowed. The
        // last row has no successor and is held to the end of the pack.
        const uint64_t limit = row + 1 < PACK_ENTRY_COUNT ? PackDirectory[row + 1].offset : pack->size();
        EXPECT_LE(end, limit) << PackDirectory[row].name;
    }
}

TEST_F(MadeData, EveryPictureIsAColourJpegOfItsSize)
{
    const auto sizes = expectedPictures();
    EXPECT_EQ(sizes.size(), 87u);  // every row but the scene
    for (const PictureSize& expected : sizes) {
        int width = 0, height = 0, components = 0;
        picture(expected.name, &width, &height, &components);
        EXPECT_EQ(width, expected.width) << expected.name;
        EXPECT_EQ(height, expected.height) << expected.name;
        EXPECT_EQ(components, 3) << expected.name;
    }
}

// The show draws sprites keyed on exact white: a band of each one's white background,
// inside the rows the show draws, must decode to exactly (255, 255, 255) throughout.
TEST_F(MadeData, WhiteBackgroundsDecodeToExactWhite)
{
    struct Keyed {
        std::string name;
        int firstRow, lastRow;  // a white band
    };
    // First and last row are both part of the band. Each band stays within one row of 8-pixel JPEG
    // blocks: 74 to 79 lies in 72 to 79, and 18 to 23 in 16 to 23.
    std::vector<Keyed> keyed {{"PANNEAU.JPG", 74, 79}, {"LOGO.JPG", 16, 21},
                              {"CREDIT1.JPG", 0, 7}, {"CREDIT2.JPG", 0, 7}};
    for (int i = 0; i <= 76; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "TUBLO%04d.JPG", i);
        keyed.push_back({name, 18, 23});
    }
    for (const Keyed& k : keyed) {
        int width = 0, height = 0, components = 0;
        const auto rgb = picture(k.name, &width, &height, &components);
        // The offsets in isWhite count three bytes a pixel, so a grey picture must stop the test
        // before any pixel is read.
        ASSERT_EQ(components, 3);
        // Rows follow each other without padding. In a picture 44 wide, the pixel at x 2, y 1
        // starts at byte (44 + 2) * 3 = 138.
        auto isWhite = [&](int x, int y) {
            const size_t at = (static_cast<size_t>(y) * width + x) * 3;
            return rgb[at] == 255 && rgb[at + 1] == 255 && rgb[at + 2] == 255;
        };
        EXPECT_TRUE(isWhite(width / 2, (k.firstRow + k.lastRow) / 2)) << k.name << ": the band's centre";
        // Counting instead of stopping at the first miss lets the failure message tell how many
        // pixels are off.
        int offWhite = 0;
        for (int y = k.firstRow; y <= k.lastRow; ++y)
            for (int x = 0; x < width; ++x)
                offWhite += !isWhite(x, y);
        EXPECT_EQ(offWhite, 0) << k.name;
    }
}

// Walks a 3DS chunk tree, checking that every chunk fits inside its parent and that a
// container's sub-chunks fill it exactly; `visit` sees each chunk's id and data range.
void walkChunks(const std::vector<uint8_t>& file, size_t begin, size_t end,
                const std::function<void(uint16_t, size_t, size_t)>& visit, int depth = 0)
{
    // Containers and the size of their own data before the sub-chunks.
    auto ownData = [&](uint16_t id, size_t data, size_t chunkEnd) -> long {
        // Length of a zero-terminated name with its zero: "LOGO" gives 5. Without a zero before
        // the chunk's end the result is one byte more than the chunk holds, and the check made
        // before descending fails.
        auto stringEnd = [&] {
            size_t p = data;
            while (p < chunkEnd && file[p] != 0)
                ++p;
            return static_cast<long>(p + 1 - data);
        };
        switch (id) {
        case 0x4D4D: case 0x3D3D: case 0x4100: case 0xAFFF: case 0xB000: case 0x2100:
        case 0xA010: case 0xA020: case 0xA030: case 0xA040: case 0xA041: case 0xA050:
        case 0xA200: case 0xA210: case 0xB002: case 0xB003: case 0xB004: case 0xB005:
            return 0;
        case 0x4000:
            return stringEnd();
        case 0x4120:
            // A face list starts with a two-byte count and has eight bytes a face, so 12 faces
            // take 2 + 96 = 98 bytes before the first sub-chunk.
            return 2 + 8L * u16At(file, data);
        case 0x4600:
            return 12;
        case 0x4700:
            return 32;
        default:
            // Any other id is a leaf: it is visited, but its data is not read as chunks.
            return -1;
        }
    };
    size_t at = begin;
    while (at < end) {
        // A header is a two-byte id and a four-byte length, and that length counts the header too.
        ASSERT_LE(at + 6, end) << "a chunk header crosses its parent's end at " << at;
        const uint16_t id = u16At(file, at);
        const uint32_t length = u32At(file, at + 2);
        // A length below 6 could not cover its own header, and a length of 0 would keep the loop
        // at the same place for ever.
        ASSERT_GE(length, 6u) << std::hex << id;
        ASSERT_LE(at + length, end) << "chunk " << std::hex << id << " overruns its parent";
        // A chunk is visited before its sub-chunks, so callers see a container first and then what
        // it holds, in file order.
        visit(id, at + 6, at + length);
        const long own = ownData(id, at + 6, at + length);
        if (own >= 0) {
            ASSERT_LE(at + 6 + own, at + length) << std::hex << id;
            walkChunks(file, at + 6 + own, at + length, visit, depth + 1);
        }
        at += length;
    }
    ASSERT_EQ(at, end);
}

TEST_F(MadeData, SceneIsAWellFormedChunkTreeWithWhatTheShowNeeds)
{
    const auto scene = entry("LOGOLUMUNWRAP.3DS");
    ASSERT_GE(scene.size(), 6u);
    EXPECT_EQ(u16At(scene, 0), 0x4D4D);
    // The root chunk must span the whole entry, with no bytes left after it.
    EXPECT_EQ(u32At(scene, 2), scene.size());
    // A multiset keeps repeated ids, so the checks below can count meshes, lights and cameras.
    std::multiset<uint16_t> ids;
    std::vector<std::string> objects, maps;
    uint32_t endFrame = 0;
    walkChunks(scene, 0, scene.size(), [&](uint16_t id, size_t data, size_t) {
        ids.insert(id);
        const char* text = reinterpret_cast<const char*>(scene.data() + data);
        if (id == 0x4000)
            objects.push_back(text);
        if (id == 0xA300)
            maps.push_back(text);
        if (id == 0xB008)
            endFrame = u32At(scene, data + 4);
    });
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.front(), "LOGO");  // the wireframe echo is drawn from the first mesh
    EXPECT_EQ(ids.count(0x4100), 2u);
    EXPECT_EQ(ids.count(0x4600), 1u);
    EXPECT_EQ(ids.count(0x4700), 1u);
    EXPECT_GT(endFrame, 60u);
    for (uint16_t handled : {0x4140, 0x4160, 0x4130, 0xA210, 0xB013, 0xB021, 0xB024, 0xB003, 0xB004, 0xB005})
        EXPECT_GE(ids.count(handled), 1u) << std::hex << handled;
    for (uint16_t skipped : {0x0002, 0x4150, 0x4165})
        EXPECT_GE(ids.count(skipped), 1u) << std::hex << skipped;
    EXPECT_NE(std::find(maps.begin(), maps.end(), "MAT12.JPG"), maps.end());
}

TEST_F(MadeData, AssimpReadsTheSceneWithTwoMeshesACameraAndALight)
{
    const std::string path = *folder + "/logo.3ds";
    const auto scene = entry("LOGOLUMUNWRAP.3DS");
    writeFile(path, scene);
    std::string report;
    runCommand("assimp info " + path, &report);
    // Reads the number after the first "label:" in the report; atoi skips the spaces between. A
    // label that is not there gives -1, which matches none of the expected counts.
    auto count = [&](const std::string& label) {
        const size_t at = report.find(label + ":");
        return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + label.size() + 1);
    };
    EXPECT_EQ(count("Meshes"), 2) << report;
    EXPECT_EQ(count("Cameras"), 1) << report;
    EXPECT_EQ(count("Lights"), 1) << report;
}

TEST_F(MadeData, OpacityMapIsGreyAndAsLargeAsTheTexture)
{
    // The file the logo's material names as its opacity map lies beside the pack.
    const auto scene = entry("LOGOLUMUNWRAP.3DS");
    std::string opacityMap;
    // A file name chunk (0xA300) does not say which kind of map it belongs to. The walk reaches
    // the enclosing map chunk first, so the flag remembers whether that was the opacity map
    // (0xA210) or the texture (0xA200).
    bool inOpacity = false;
    walkChunks(scene, 0, scene.size(), [&](uint16_t id, size_t data, size_t) {
        if (id == 0xA200 || id == 0xA210)
            inOpacity = id == 0xA210;
        if (id == 0xA300 && inOpacity)
            opacityMap = reinterpret_cast<const char*>(scene.data() + data);
    });
    ASSERT_FALSE(opacityMap.empty());
    // The name must be a bare one, because it is looked up directly in the output folder.
    EXPECT_EQ(opacityMap.find('/'), std::string::npos);
    int width = 0, height = 0, components = 0;
    decodeJpeg(readBytes(*folder + "/" + opacityMap), &width, &height, &components);
    int textureWidth = 0, textureHeight = 0, textureComponents = 0;
    picture("MAT12.JPG", &textureWidth, &textureHeight, &textureComponents);
    // One component means a greyscale JPEG, unlike the three of each picture in the pack.
    EXPECT_EQ(components, 1);
    EXPECT_EQ(width, textureWidth);
    EXPECT_EQ(height, textureHeight);
}

TEST_F(MadeData, SoundtrackPlaysTwoMinutesWithoutASilentStretch)
{
    const auto module = readBytes(*folder + "/Musiques.mo3");
    // The constructor throws on data it cannot read, which also fails the test.
    openmpt::module player(module);
    const double duration = player.get_duration_seconds();
    EXPECT_GE(duration, 90.0);
    EXPECT_LE(duration, 180.0);

    // Loudness of every second, then of every ten-second window.
    const int rate = 22050;
    std::vector<double> energy;
    std::vector<float> buffer(static_cast<size_t>(rate));
    // Each read asks for one second of mono sound. A shorter read marks the end of the tune, and
    // that last partial second is left out.
    while (player.read(rate, buffer.size(), buffer.data()) == buffer.size()) {
        double sum = 0;
        for (float v : buffer)
            sum += static_cast<double>(v) * v;
        energy.push_back(sum);
    }
    ASSERT_GE(energy.size(), 90u);
    // The windows overlap, moving on by one second: 120 seconds give 111 of them, so a quiet
    // stretch cannot hide across a boundary.
    for (size_t start = 0; start + 10 <= energy.size(); ++start) {
        double sum = 0;
        for (size_t s = start; s < start + 10; ++s)
            sum += energy[s];
        // Root mean square over 220500 samples. A steady level of 0.02 adds 8.82 a second and 88.2
        // a window, which comes back as 0.02 and passes.
        const double rms = std::sqrt(sum / (10.0 * rate));
        EXPECT_GT(rms, 0.01) << "quiet from second " << start;
    }
}

TEST_F(MadeData, TwoRunsWriteTheSameBytes)
{
    const std::string again = freshDirectory("made-again");
    ASSERT_EQ(runMakedata(again), 0);
    // The runs differ in folder and time, so equal bytes show that neither gets into the output.
    for (const std::string name : {"datas.pac", "Musiques.mo3", "MAT12A.JPG"})
        EXPECT_EQ(readBytes(*folder + "/" + name), readBytes(again + "/" + name)) << name;
}

TEST_F(MadeData, ATitleChangesTheTestCardAlone)
{
    const std::string titled = freshDirectory("made-titled");
    ASSERT_EQ(runMakedata("--title OTHER " + titled), 0);
    const std::vector<uint8_t> other = readBytes(titled + "/datas.pac");
    // Equal sizes come first, since entry() reads the other pack at the same directory offsets.
    ASSERT_EQ(other.size(), pack->size());
    for (int row = 0; row < PACK_ENTRY_COUNT; ++row) {
        const std::string name = PackDirectory[row].name;
        if (name == "MIRE.JPG")
            EXPECT_NE(entry(name, other), entry(name)) << name;
        else
            EXPECT_EQ(entry(name, other), entry(name)) << name;
    }
    for (const std::string name : {"Musiques.mo3", "MAT12A.JPG"})
        EXPECT_EQ(readBytes(titled + "/" + name), readBytes(*folder + "/" + name)) << name;
}

TEST(Makedata, WritesAContactSheetOnRequest)
{
    const std::string folder = freshDirectory("made-sheet");
    const std::string sheet = folder + "/sheet.png";
    ASSERT_EQ(runMakedata("--sheet " + sheet + " " + folder), 0);
    const auto png = readBytes(sheet);
    // The PNG signature takes 8 bytes and the IHDR chunk 25, so a file with any further chunk is
    // longer than 33. The texts checked below are bytes 1 to 3 of the signature and the type of
    // the first chunk.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
}

TEST(Makedata, RefusesUnknownArguments)
{
    EXPECT_NE(runMakedata("--colour blue"), 0);
    // Without arguments there is no folder to write to, and that must be an error too.
    EXPECT_NE(runMakedata(""), 0);
}

}  // namespace
