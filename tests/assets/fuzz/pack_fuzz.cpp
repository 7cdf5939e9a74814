// libFuzzer target for the pack reader with the picture and texture decoders. An input
// describes a pack compactly, so that a few bytes reach any entry: the count the pack starts
// with (4 bytes, little-endian), then entries, each a row (one byte, taken modulo 89: the
// directory's 88 rows, and 88 for the loose alpha map), a 16-bit little-endian length and that
// many bytes. The target lays them out as the show's pack, at the directory's offsets, and
// decodes each entry given with the decoder the show uses for it.
//
// The show ends on a picture the library cannot decode. A probe with the same library calls
// on the same bytes, but with an error manager that comes back, finds those first and they
// are skipped, so that one input tries every entry it gives.
#include "assets/datapack.h"
#include "assets/image16.h"
#include "assets/jpeg_decode.h"
#include "assets/texture.h"
#include "platform/backends/headless/headless_backend.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int alphaMapRow = PACK_ENTRY_COUNT;
const char* const alphaMapName = "ALPHA.JPG";
const char* const textureNames[] = {"CREDIT1.JPG", "CREDIT2.JPG", "MAT12.JPG", "KORVELINS.JPG", "KORVELINS2.JPG"};

struct Entry {
    int row;
    const uint8_t* bytes;
    size_t size;
};

// Room for a row's data before the next row's size field; the last row has no limit.
size_t room(int row)
{
    if (row + 1 >= PACK_ENTRY_COUNT)
        return SIZE_MAX;
    return PackDirectory[row + 1].offset - PackDirectory[row].offset - 4;
}

struct Probe {
    jpeg_error_mgr errors;  // first, so the library's pointer to it is the probe's
    std::jmp_buf failed;
};

[[noreturn]] void backToProbe(j_common_ptr info) { std::longjmp(reinterpret_cast<Probe*>(info->err)->failed, 1); }
void quiet(j_common_ptr) {}

// Whether the show's decode of the JPEG at the stream's position goes through without a
// fatal error. Everything the probe allocates comes from the library's pools, which the
// decompressor's destruction frees however the decode ended.
bool decodesWithoutFatalError(FILE* stream)
{
    Probe probe;
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&probe.errors);
    probe.errors.error_exit = backToProbe;
    probe.errors.output_message = quiet;
    jpeg_create_decompress(&info);
    if (setjmp(probe.failed)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_stdio_src(&info, stream);
    jpeg_read_header(&info, TRUE);
    if (info.image_width <= MAX_PICTURE_SIDE && info.image_height <= MAX_PICTURE_SIDE) {
        jpeg_start_decompress(&info);
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                   info.output_width * info.output_components, 1);
        while (info.output_scanline < info.output_height)
            jpeg_read_scanlines(&info, row, 1);
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

bool probeEntry(int row)
{
    FILE* stream = nullptr;
    uint32_t size = 0;
    if (row == alphaMapRow)
        stream = std::fopen(alphaMapName, "rb");
    else
        stream = openPackEntry(DataPack, PackDirectory, PackDirectory[row].name, &size);
    // An entry beyond the rows the pack covers is missing to the show as well: its decoder
    // reports it and decodes nothing.
    if (!stream)
        return true;
    const bool decodes = decodesWithoutFatalError(stream);
    std::fclose(stream);
    return decodes;
}

bool isTexture(const char* name)
{
    return std::any_of(std::begin(textureNames), std::end(textureNames),
                       [name](const char* texture) { return std::strcmp(texture, name) == 0; });
}

void decodeAsTheShow(int row)
{
    if (row == alphaMapRow) {
        Texture texture;
        texture.withAlpha = 1;
        texture.loadAlphaMap(alphaMapName);
        return;
    }
    const char* name = PackDirectory[row].name;
    if (std::strcmp(std::strrchr(name, '.'), ".3DS") == 0)
        return;  // the scene has its own target
    if (isTexture(name)) {
        for (uint32_t withAlpha : {0u, 1u}) {
            Texture texture;
            texture.withAlpha = withAlpha;
            texture.decodeFile(name);
        }
        return;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    std::free(loadImage16(DataPack, PackDirectory, name, row % 2 == 0, &width, &height));
}

void writeAt(int fd, uint32_t offset, const void* bytes, size_t size)
{
    if (pwrite(fd, bytes, size, offset) != static_cast<ssize_t>(size))
        std::abort();
}

void writeU32(int fd, uint32_t offset, uint32_t value)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    writeAt(fd, offset, bytes, 4);
}

// The pack (and the loose alpha map) the entries describe, in the working directory.
void writeFiles(uint32_t count, const std::vector<Entry>& entries)
{
    const int pack = open(DataPack, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (pack < 0)
        std::abort();
    writeU32(pack, 0, count);
    for (const Entry& entry : entries) {
        if (entry.row == alphaMapRow) {
            const int map = open(alphaMapName, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (map < 0)
                std::abort();
            writeAt(map, 0, entry.bytes, entry.size);
            close(map);
        } else {
            writeU32(pack, PackDirectory[entry.row].offset, static_cast<uint32_t>(entry.size));
            writeAt(pack, PackDirectory[entry.row].offset + 4, entry.bytes, entry.size);
        }
    }
    close(pack);
}

platform::HeadlessBackend* backend = nullptr;
std::string workPath;
int workFolder = -1;
int startFolder = -1;

void removeWorkFolder() { std::filesystem::remove_all(workPath); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Message boxes go to standard error through the headless backend.
    backend = new platform::HeadlessBackend;
    platform::setBackend(backend);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/pack_fuzz.XXXXXX";
    if (!mkdtemp(folder.data()))
        std::abort();
    workPath = folder;
    std::atexit(removeWorkFolder);
    workFolder = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    startFolder = open(".", O_RDONLY | O_DIRECTORY);
    if (workFolder < 0 || startFolder < 0)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint32_t count = data[0] | data[1] << 8 | data[2] << 16 | static_cast<uint32_t>(data[3]) << 24;
    std::vector<Entry> entries;
    for (size_t at = 4; at + 3 <= size;) {
        const int row = data[at] % (PACK_ENTRY_COUNT + 1);
        const size_t length = std::min({static_cast<size_t>(data[at + 1] | data[at + 2] << 8), size - at - 3,
                                        row == alphaMapRow ? SIZE_MAX : room(row)});
        entries.push_back({row, data + at + 3, length});
        at += 3 + length;
    }
    // The show reads its files from the working directory, the fuzzer its corpus from its own.
    if (fchdir(workFolder) != 0)
        std::abort();
    writeFiles(count, entries);
    bool tried[PACK_ENTRY_COUNT + 1] = {};
    for (const Entry& entry : entries) {
        if (tried[entry.row])
            continue;
        tried[entry.row] = true;
        if (probeEntry(entry.row))
            decodeAsTheShow(entry.row);
    }
    if (fchdir(startFolder) != 0)
        std::abort();
    return 0;
}
