// Each function's results over its arguments, hashed: the same digests on every target (this
// test runs on arm64 under qemu and on Windows under Wine too) mean the same bits, whose
// accuracy maths_accuracy_test proves once against MPFR.
#include "tests/maths/arguments.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

// FNV-1a over the results' bits, in order.
uint64_t digestOf(const Function& f)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (const Arguments& a : argumentsOf(f)) {
        const auto bits = std::bit_cast<uint32_t>(valueAt(f, a));
        for (int shift = 0; shift < 32; shift += 8) {
            hash ^= (bits >> shift) & 0xFFu;
            hash *= 0x100000001B3ull;
        }
    }
    return hash;
}

// Recorded from the x86-64 build whose results maths_accuracy_test checked; a change to the
// functions that passes that test is recorded here again.
const std::map<std::string, uint64_t> recorded {
    {"sin", 0x79FF012EE8FBF2D9ull},
    {"cos", 0xF152E7AA54754925ull},
    {"asin", 0xC3D45CA330DCFCE5ull},
    {"acos", 0x3454CEF704DDA307ull},
    {"atan", 0xAC695EF72E66950Dull},
    {"exp", 0x593DC25F70C40B00ull},
    {"tanh", 0x4077BD9D6609DDD9ull},
    {"atan2", 0x1033724594C9C3D3ull},
    {"pow", 0x8752D07C6FB502A3ull},
    {"hypot", 0x81F218A547D982FBull},
};

TEST(MathsSameBits, EveryFunctionGivesTheRecordedBits)
{
    for (const Function& f : functions()) {
        const uint64_t digest = digestOf(f);
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llXull", static_cast<unsigned long long>(digest));
        EXPECT_EQ(digest, recorded.at(f.name)) << f.name << ": digest " << text;
    }
}

} // namespace
