/*
 * Checks how an entry is found in the pack file and handed over as an open stream. findPackEntry
 * searches the first rows of PackDirectory by name; openPackEntry takes the number of rows from
 * the pack itself, then reads the entry's size and leaves the stream at its data. packCutShort
 * turns a file that ends too early into a message. Tests on files write a pack into a scratch
 * folder first, and some then shrink it at offsets taken from the directory.
 */
#include "assets/datapack.h"
#include "tests/support/show_harness.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

TEST(PackDirectory, HasItsRowsInRisingOrderFromFour)
{
    // The first entry follows the four-byte count that opens the pack.
    EXPECT_EQ(PackDirectory[0].offset, 4u);
    EXPECT_STREQ(PackDirectory[76].name, "TUBLO0076.JPG");
    EXPECT_STREQ(PackDirectory[87].name, "KORVELINS2.JPG");
    EXPECT_EQ(PackDirectory[87].offset, 1436551u);
    // Strictly rising, so two rows sharing an offset fail too; packCutShort relies on the next
    // row's offset when an entry's size is lost.
    for (int row = 1; row < PACK_ENTRY_COUNT; ++row)
        EXPECT_GT(PackDirectory[row].offset, PackDirectory[row - 1].offset) << row;
}

TEST(FindPackEntry, MatchesExactNamesWithinTheRowsCovered)
{
    struct Case {
        const char* name;
        int32_t count;
        int32_t offset;
    };
    // The count limits the search to rows 0 to count - 1, so zero and negative counts match
    // nothing. A name must match to its end: MIRE.JP does not find MIRE.JPG.
    const Case cases[] = {
        {"MIRE.JPG", 88, 1310832},
        {"mire.jpg", 88, -1},         // the comparison is case-sensitive
        {"MIRE.JPG", 80, -1},         // row 80 lies beyond the first 80 rows
        {"MUR.JPG", 80, 1283680},     // row 77 does not
        {"TUBLO0000.JPG", 1, 4},
        {"TUBLO0000.JPG", 0, -1},
        {"TUBLO0000.JPG", -5, -1},
        {"MIRE.JP", 88, -1},
        {"", 88, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findPackEntry(c.name, PackDirectory, c.count), c.offset) << c.name << " in " << c.count;
}

class OpenPackEntry : public testing::Test {
protected:
    // Built anew for each test; the test for a missing pack depends on finding no pack.pac here.
    ScratchDirectory folder {currentTestName()};
};

TEST_F(OpenPackEntry, PositionsTheStreamAtTheEntrysData)
{
    writeTestPack("pack.pac", {{"LOGO.JPG", {1, 2, 3, 4, 5}}});
    uint32_t size = 0;
    FILE* stream = openPackEntry("pack.pac", PackDirectory, "LOGO.JPG", &size);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(size, 5u);
    // The entry's offset points at its four-byte size field, so the data starts at 1293447.
    EXPECT_EQ(std::ftell(stream), 1293443 + 4);
    EXPECT_EQ(std::fgetc(stream), 1);
    std::fclose(stream);

    // An entry the pack holds but no show part asks for opens all the same.
    stream = openPackEntry("pack.pac", PackDirectory, "TUBLO0076.JPG", &size);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(size, 0u);
    std::fclose(stream);
}

TEST_F(OpenPackEntry, ReadsTheCountFromThePack)
{
    struct Case {
        uint32_t count;
        const char* name;
        bool found;
    };
    // KORVELINS2.JPG is row 87, the last, so only a count of 88 or more reaches it.
    const Case cases[] = {
        {88, "KORVELINS2.JPG", true},
        {87, "KORVELINS2.JPG", false},
        {5000, "KORVELINS2.JPG", true},  // counts above the table read as the table
        {0, "TUBLO0000.JPG", false},
    };
    for (const Case& c : cases) {
        writeTestPack("pack.pac", {{"KORVELINS2.JPG", {9}}}, c.count);
        uint32_t size = 0;
        FILE* stream = openPackEntry("pack.pac", PackDirectory, c.name, &size);
        EXPECT_EQ(stream != nullptr, c.found) << c.count;
        if (stream)
            std::fclose(stream);
    }
}

TEST_F(OpenPackEntry, GivesNoStreamForAMissingOrEmptyPack)
{
    uint32_t size = 7;
    EXPECT_EQ(openPackEntry("pack.pac", PackDirectory, "MIRE.JPG", &size), nullptr);
    std::fclose(std::fopen("pack.pac", "wb"));
    EXPECT_EQ(openPackEntry("pack.pac", PackDirectory, "MIRE.JPG", &size), nullptr);
}

TEST_F(OpenPackEntry, ATruncatedPackYieldsWhatIsThere)
{
    writeTestPack("pack.pac", {{"MIRE.JPG", {1, 2, 3}}});
    std::filesystem::resize_file("pack.pac", 1310832 + 4 + 2);
    uint32_t size = 0;
    FILE* stream = openPackEntry("pack.pac", PackDirectory, "MIRE.JPG", &size);
    ASSERT_NE(stream, nullptr);
    // The size is the one the pack records, not what is left in the file, so a reader must check
    // what fread returns.
    EXPECT_EQ(size, 3u);
    unsigned char bytes[3] = {};
    EXPECT_EQ(std::fread(bytes, 1, 3, stream), 2u);
    std::fclose(stream);

    // Cut inside the size field: the size reads as 0 rather than as stale bytes.
    std::filesystem::resize_file("pack.pac", 1310832 + 2);
    stream = openPackEntry("pack.pac", PackDirectory, "MIRE.JPG", &size);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(size, 0u);
    std::fclose(stream);
}

TEST_F(OpenPackEntry, APackCutShortIsToldWithItsSizeAndWhereTheEntryWouldEnd)
{
    struct Case {
        const char* name;
        uint64_t size;          // of the pack, cut from the whole one
        const char* entry;
        std::string message;    // empty: the entry lies whole in the pack
    };
    const std::string cut = "the file is cut short: it holds ", again = "; copy it again whole";
    // The last row has no next one to mark its end, so without its size field KORVELINS2.JPG is
    // taken to end right after that field, at 1436551 + 4 = 1436555.
    const Case cases[] = {
        {"whole", 0, "MIRE.JPG", ""},
        {"cut after the entry", 1310832 + 4 + 3, "MIRE.JPG", ""},
        {"cut inside its bytes", 1310832 + 4 + 2, "MIRE.JPG", cut + "1310838 bytes, but MIRE.JPG would end at byte 1310839" + again},
        // Without its size field, the entry ends where the next one starts.
        {"cut inside its size field", 1310832 + 2, "MIRE.JPG", cut + "1310834 bytes, but MIRE.JPG would end at byte 1337119" + again},
        {"cut before the last entry", 1436551, "KORVELINS2.JPG",
         cut + "1436551 bytes, but KORVELINS2.JPG would end at byte 1436555" + again},
        {"an entry the directory does not have", 100, "NOTHERE.JPG", ""},
    };
    for (const Case& c : cases) {
        // Written again for each case, since the case before may have shortened it.
        writeTestPack("pack.pac", {{"MIRE.JPG", {1, 2, 3}}});
        if (c.size > 0)
            std::filesystem::resize_file("pack.pac", c.size);
        EXPECT_EQ(packCutShort("pack.pac", PackDirectory, c.entry), c.message) << c.name;
    }
    EXPECT_EQ(packCutShort("missing.pac", PackDirectory, "MIRE.JPG"), "");
}
