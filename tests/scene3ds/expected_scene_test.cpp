// Every corpus file and the stand-in show scene load to exactly the document checked in
// beside this test: vesk-scene prints every loaded field, floats to the last bit, so any
// change in what the loader reads shows as a difference.
#include "tests/support/processes.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The stand-in show scene, written by vesk-makedata into its pack.
constexpr const char* STAND_IN = "LOGOLUMUNWRAP";

// The stems of the corpus files, each with its expectation STEM.json, and the stand-in.
std::vector<std::string> sceneNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(VESK_CORPUS_DIR "/3ds")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".3ds" || ext == ".3DS")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    names.push_back(STAND_IN);
    return names;
}

class SceneDocument : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(SceneDocument, MatchesTheCheckedInExpectation)
{
    const std::string& name = GetParam();
    std::string arguments;
    if (name == STAND_IN) {
        const std::string folder = freshDirectory("expected_stand_in");
        writeShowData(folder, {}, false);
        arguments = "--pack '" + folder + "/datas.pac' --entry LOGOLUMUNWRAP.3DS";
    } else {
        arguments = "'" VESK_CORPUS_DIR "/3ds/" + name + "'";
    }
    std::string output;
    ASSERT_EQ(runCommand(VESK_BIN_DIR "/vesk-scene " + arguments, &output), 0) << output;
    const std::string expectation = std::filesystem::path(name).stem().string() + ".json";
    const std::string expected = readFile(VESK_EXPECTED_DIR "/" + expectation);
    ASSERT_FALSE(expected.empty()) << "no expectation " << expectation;
    // The first differing offset, rather than two documents of many kilobytes.
    const size_t at = static_cast<size_t>(
        std::mismatch(output.begin(), output.end(), expected.begin(), expected.end()).first -
        output.begin());
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_EQ(at, expected.size()) << "differs from " << expectation << " at offset " << at
                                   << ": " << output.substr(at > 200 ? at - 200 : 0, 400);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneDocument, ::testing::ValuesIn(sceneNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
