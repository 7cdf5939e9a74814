/*
 * Finds a named entry in one archive file and opens a stream at its data. Names and positions come
 * from the table built in here; the file supplies a leading row count and a 4-byte size ahead of
 * each entry. openPackEntry joins the two, and packCutShort works out separately, with its own
 * stream, whether an entry runs past the end of the file.
 */
#include "assets/datapack.h"

#include "platform/regular_file.h"

#include <algorithm>
#include <cstring>

// Row order matters: openPackEntry searches only as many leading rows as the file's count says,
// and packCutShort takes the next row's offset as an entry's end when its size field is missing,
// so offsets have to keep rising. The first is 4 because the count fills bytes 0 to 3.
const PackEntry PackDirectory[PACK_ENTRY_COUNT] = {
    {"TUBLO0000.JPG", 4u},
    {"TUBLO0001.JPG", 18473u},
    {"TUBLO0002.JPG", 37260u},
    {"TUBLO0003.JPG", 55863u},
    {"TUBLO0004.JPG", 75445u},
    {"TUBLO0005.JPG", 94659u},
    {"TUBLO0006.JPG", 113997u},
    {"TUBLO0007.JPG", 132941u},
    {"TUBLO0008.JPG", 150885u},
    {"TUBLO0009.JPG", 169729u},
    {"TUBLO0010.JPG", 188652u},
    {"TUBLO0011.JPG", 206783u},
    {"TUBLO0012.JPG", 219414u},
    {"TUBLO0013.JPG", 232632u},
    {"TUBLO0014.JPG", 246324u},
    {"TUBLO0015.JPG", 266503u},
    {"TUBLO0016.JPG", 287817u},
    {"TUBLO0017.JPG", 308612u},
    {"TUBLO0018.JPG", 322741u},
    {"TUBLO0019.JPG", 337188u},
    {"TUBLO0020.JPG", 350841u},
    {"TUBLO0021.JPG", 365092u},
    {"TUBLO0022.JPG", 378727u},
    {"TUBLO0023.JPG", 392320u},
    {"TUBLO0024.JPG", 406620u},
    {"TUBLO0025.JPG", 420509u},
    {"TUBLO0026.JPG", 434084u},
    {"TUBLO0027.JPG", 447840u},
    {"TUBLO0028.JPG", 461414u},
    {"TUBLO0029.JPG", 475274u},
    {"TUBLO0030.JPG", 489603u},
    {"TUBLO0031.JPG", 509060u},
    {"TUBLO0032.JPG", 528835u},
    {"TUBLO0033.JPG", 548884u},
    {"TUBLO0034.JPG", 568987u},
    {"TUBLO0035.JPG", 589238u},
    {"TUBLO0036.JPG", 609269u},
    {"TUBLO0037.JPG", 628912u},
    {"TUBLO0038.JPG", 649729u},
    {"TUBLO0039.JPG", 669593u},
    {"TUBLO0040.JPG", 689784u},
    {"TUBLO0041.JPG", 709463u},
    {"TUBLO0042.JPG", 723306u},
    {"TUBLO0043.JPG", 736548u},
    {"TUBLO0044.JPG", 749132u},
    {"TUBLO0045.JPG", 761961u},
    {"TUBLO0046.JPG", 775871u},
    {"TUBLO0047.JPG", 790873u},
    {"TUBLO0048.JPG", 805201u},
    {"TUBLO0049.JPG", 818068u},
    {"TUBLO0050.JPG", 831614u},
    {"TUBLO0051.JPG", 844999u},
    {"TUBLO0052.JPG", 859315u},
    {"TUBLO0053.JPG", 873240u},
    {"TUBLO0054.JPG", 887240u},
    {"TUBLO0055.JPG", 900905u},
    {"TUBLO0056.JPG", 914798u},
    {"TUBLO0057.JPG", 928407u},
    {"TUBLO0058.JPG", 941932u},
    {"TUBLO0059.JPG", 955758u},
    {"TUBLO0060.JPG", 969669u},
    {"TUBLO0061.JPG", 984702u},
    {"TUBLO0062.JPG", 1000021u},
    {"TUBLO0063.JPG", 1021451u},
    {"TUBLO0064.JPG", 1043130u},
    {"TUBLO0065.JPG", 1065080u},
    {"TUBLO0066.JPG", 1087735u},
    {"TUBLO0067.JPG", 1103477u},
    {"TUBLO0068.JPG", 1118072u},
    {"TUBLO0069.JPG", 1137516u},
    {"TUBLO0070.JPG", 1156681u},
    {"TUBLO0071.JPG", 1176396u},
    {"TUBLO0072.JPG", 1194244u},
    {"TUBLO0073.JPG", 1212114u},
    {"TUBLO0074.JPG", 1230108u},
    {"TUBLO0075.JPG", 1247374u},
    {"TUBLO0076.JPG", 1265463u},
    {"MUR.JPG", 1283680u},
    {"LOGO.JPG", 1293443u},
    {"PANNEAU.JPG", 1294468u},
    {"MIRE.JPG", 1310832u},
    {"TUBLOPIC.JPG", 1337119u},
    {"CREDIT1.JPG", 1372870u},
    {"CREDIT2.JPG", 1385146u},
    {"LOGOLUMUNWRAP.3DS", 1397178u},
    {"MAT12.JPG", 1421087u},
    {"KORVELINS.JPG", 1423089u},
    {"KORVELINS2.JPG", 1436551u},};

// Case counts in the match. Offsets have to stay below 2^31, as they are returned signed to leave
// -1 free.
int32_t findPackEntry(const char* name, const PackEntry* directory, int32_t count)
{
    for (int32_t row = 0; row < count; ++row) {
        if (std::strcmp(directory[row].name, name) == 0)
            return static_cast<int32_t>(directory[row].offset);
    }
    return -1;
}

static uint32_t readU32(FILE* stream)
{
    unsigned char bytes[4] = {};
    if (std::fread(bytes, 1, 4, stream) != 4)
        return 0;  // a short read is not reported, as with the original reader
    // The lowest byte comes first whatever the machine: 29 48 00 00 in hex gives 0x4829, or 18473.
    // The top byte is made unsigned first because 0x80 or more shifted by 24 does not fit an int.
    return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

std::string packCutShort(const char* packPath, const PackEntry* directory, const char* name)
{
    int32_t row = 0;
    while (row < PACK_ENTRY_COUNT && std::strcmp(directory[row].name, name) != 0)
        ++row;
    FILE* stream = row < PACK_ENTRY_COUNT ? openRegularFile(packPath) : nullptr;
    if (!stream)
        return {};
    const uint64_t offset = directory[row].offset;
    std::fseek(stream, 0, SEEK_END);
    const long size = std::ftell(stream);
    // The entry ends after its size field and its bytes; where the field itself is missing,
    // where the next entry starts.
    uint64_t end = row + 1 < PACK_ENTRY_COUNT ? directory[row + 1].offset : offset + 4;
    // The size field must lie whole in the file: for offset 18473 a file of 18476 bytes is one
    // short, so the end stays at the next row's 37260.
    const bool sized = size >= 0 && offset + 4 <= static_cast<uint64_t>(size);
    if (sized && std::fseek(stream, static_cast<long>(offset), SEEK_SET) == 0)
        end = offset + 4 + readU32(stream);
    std::fclose(stream);
    // `end` is one past the last byte, so equality means whole: a field at 4 saying 100 gives 108,
    // and a file of 107 bytes is cut short.
    if (size < 0 || end <= static_cast<uint64_t>(size))
        return {};
    return "the file is cut short: it holds " + std::to_string(size) + " bytes, but " + name + " would end at byte " +
           std::to_string(end) + "; copy it again whole";
}

FILE* openPackEntry(const char* packPath, const PackEntry* directory, const char* name,
                    uint32_t* size)
{
    FILE* stream = openRegularFile(packPath);
    if (!stream)
        return nullptr;
    // N beyond the built-in table is treated as the table's length.
    const uint32_t covered = std::min<uint32_t>(readU32(stream), PACK_ENTRY_COUNT);
    // A name past the covered rows is not found even though the table has it: with a count of 10,
    // TUBLO0009.JPG is found and TUBLO0010.JPG is not.
    const int32_t offset = findPackEntry(name, directory, static_cast<int32_t>(covered));
    if (offset < 0) {
        std::fclose(stream);
        return nullptr;
    }
    // Reading the size moves the stream on by 4 bytes, from the field to the first data byte; the
    // caller then owns the stream and closes it.
    std::fseek(stream, offset, SEEK_SET);
    *size = readU32(stream);
    return stream;
}
