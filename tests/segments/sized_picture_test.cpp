/*
 * Decodes a batch of JPEGs from a test pack through loadSizedPictures, once pinned to a single
 * core and once on every core the thread may use. Each run's results are compared byte for byte
 * with the same entries loaded one at a time by loadImage16. The batch also mixes in two absent
 * entries and one of the wrong width, which must come back null.
 */
#include "segments/sized_picture.h"
#include "tests/support/show_harness.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs `body` with this thread, and the threads it starts, allowed only the given cores.
template <typename Body>
void onCores(const cpu_set_t& cores, Body body)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    ASSERT_EQ(sched_setaffinity(0, sizeof cores, &cores), 0);
    body();
    // Restoring the mask keeps the single-core pass from limiting whatever this thread runs next.
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

}  // namespace

// Pictures decoded together equal each one loaded alone, missing entries are reported in
// request order and wrong-sized ones let go, whether one core or all of them decode.
TEST(SizedPictures, TheSameOnOneCoreAndOnAllInRequestOrder)
{
    ScratchDirectory folder(currentTestName());
    DisplayHarness harness;
    PackContents entries {{"MUR.JPG", exactFlatJpeg(320, 240, 90, 60, 30)}};
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "TUBLO%04d.JPG", i);
        names.push_back(name);
        entries[name] = rgbJpeg(200, 180 + i, gradientPicture(200, 180 + i), 60 + i);
    }
    writeTestPack("datas.pac", entries, 79);  // PANNEAU.JPG (row 79) and MIRE.JPG beyond the rows covered

    std::vector<SizedPicture> requests;
    for (size_t i = 0; i < names.size(); ++i) {
        // Each request borrows its name's characters, so names must not change from here on. The
        // pictures are 180 to 191 rows tall, more than the 175 asked for, and are still expected
        // to load.
        requests.push_back({names[i].c_str(), 200, 175});
        if (i == 4)
            requests.push_back({"PANNEAU.JPG", 200, 198});
        if (i == 7)
            requests.push_back({"MUR.JPG", 200, 185});  // 320 wide: let go
    }
    requests.push_back({"MIRE.JPG", 320, 240});

    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    // Takes the first core in the current mask, as core 0 may not be allowed to this process.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    for (const cpu_set_t& cores : {one, all}) {
        // Filled with a non-null dummy pointer, so a null found later must have been written by
        // the loader.
        std::vector<Image16*> pictures(requests.size(), reinterpret_cast<Image16*>(&harness));
        testing::internal::CaptureStderr();
        onCores(cores, [&] { loadSizedPictures(*harness.display, requests.data(), requests.size(), pictures.data()); });
        // PANNEAU.JPG is request 5 and MIRE.JPG request 14, counting from 0, hence this order;
        // MUR.JPG is dropped without a message.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "PANNEAU.JPG: JPG\nMIRE.JPG: JPG\n") << CPU_COUNT(&cores);
        for (size_t i = 0; i < requests.size(); ++i) {
            const std::string name = requests[i].name;
            if (name.rfind("TUBLO", 0) != 0) {
                EXPECT_EQ(pictures[i], nullptr) << name;
                continue;
            }
            uint32_t width = 0;
            uint32_t height = 0;
            Image16* alone = loadImage16("datas.pac", PackDirectory, requests[i].name, harness.display->is565, &width,
                                         &height);
            ASSERT_NE(alone, nullptr);
            ASSERT_NE(pictures[i], nullptr) << name;
            // Two bytes per pixel over the full decoded height: TUBLO0011.JPG compares 200 * 191 *
            // 2 = 76400 bytes.
            EXPECT_EQ(std::memcmp(pictures[i], alone, size_t {width} * height * 2), 0) << name << " on "
                                                                                       << CPU_COUNT(&cores);
            std::free(alone);
            std::free(pictures[i]);
        }
    }
}
