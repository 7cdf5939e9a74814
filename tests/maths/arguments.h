// The arguments the maths tests check each function on: some 2^20 spread evenly over the
// bit patterns of the function's domain, both signs, and the special values.
#pragma once

#include "maths/maths.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

struct Arguments {
    float x, y; // y only for the functions of two
};

// Magnitudes from 0 to the float with bits `largest`, `count` of them, each with both signs.
inline std::vector<float> spread(uint32_t largest, uint32_t count)
{
    std::vector<float> values;
    for (uint32_t i = 0; i < count; ++i) {
        const auto magnitude = static_cast<uint32_t>(static_cast<uint64_t>(largest) * i / (count - 1));
        values.push_back(std::bit_cast<float>(magnitude));
        values.push_back(-std::bit_cast<float>(magnitude));
    }
    return values;
}

// Zeros, infinities, NaN, the ends of the domains, the edges of the ranges the functions
// treat apart, whole numbers (pow's odd and even), and the largest floats, which 3DS tracks
// may hold as angles.
inline std::vector<float> specialValues()
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values {0.0f, inf, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.5f, 2.0f, 3.0f,
                               60.0f, 0.78539f, 0.785398185f, 1.57079637f, 3.14159274f, 6.28318548f,
                               1.0e-8f, 0x1p-12f, 9.0f, 10.0f, 88.72f, 89.0f, 103.9f, 104.0f, 0x1p24f,
                               16777215.0f, 1.0e30f,
                               std::numeric_limits<float>::denorm_min(),
                               std::numeric_limits<float>::min(),
                               std::numeric_limits<float>::max(),
                               std::nextafter(1.0f, 0.0f), std::nextafter(1.0f, 2.0f)};
    const size_t positive = values.size();
    for (size_t i = 0; i < positive; ++i)
        values.push_back(-values[i]);
    return values;
}

struct Function {
    std::string name;
    float (*one)(float);        // or
    float (*two)(float, float);
    uint32_t largestX, largestY; // the magnitudes spread over
};

constexpr uint32_t AllFinite = 0x7F7FFFFF, UpToOne = 0x3F800000;
constexpr uint32_t Count = 1u << 19; // of each sign

inline const std::vector<Function>& functions()
{
    static const std::vector<Function> all {
        {"sin", maths::sin, nullptr, AllFinite, 0},
        {"cos", maths::cos, nullptr, AllFinite, 0},
        {"asin", maths::asin, nullptr, UpToOne, 0},
        {"acos", maths::acos, nullptr, UpToOne, 0},
        {"atan", maths::atan, nullptr, AllFinite, 0},
        {"exp", maths::exp, nullptr, 0x42D00000 /* 104 */, 0},
        {"tanh", maths::tanh, nullptr, AllFinite, 0},
        {"atan2", nullptr, maths::atan2, AllFinite, AllFinite},
        {"pow", nullptr, maths::pow, AllFinite, 0x42800000 /* 64 */},
        {"hypot", nullptr, maths::hypot, AllFinite, AllFinite},
    };
    return all;
}

// Every argument (pair) a function is checked on: the spread (for two, paired with the second
// spread walked in another order) and the special values (for two, every pair of them).
inline std::vector<Arguments> argumentsOf(const Function& f)
{
    std::vector<Arguments> result;
    const std::vector<float> xs = spread(f.largestX, Count);
    const std::vector<float> specials = specialValues();
    if (f.one) {
        for (float x : xs)
            result.push_back({x, 0.0f});
        for (float x : specials)
            result.push_back({x, 0.0f});
        return result;
    }
    const std::vector<float> ys = spread(f.largestY, Count);
    for (size_t i = 0; i < xs.size(); ++i)
        result.push_back({xs[i], ys[(i * 7919) % ys.size()]});
    for (float x : specials)
        for (float y : specials)
            result.push_back({x, y});
    return result;
}

inline float valueAt(const Function& f, Arguments a)
{
    return f.one ? f.one(a.x) : f.two(a.x, a.y);
}
