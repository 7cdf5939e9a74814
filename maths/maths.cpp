#include "maths/maths.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Each function works in double on its float argument, whose products and sums of a few
// terms double holds with room to spare, and rounds once to float: the double result lies
// within a few units of 2^-50 (relative) of the true value, so the float is within 1 ulp of
// the correctly rounded one. Only operations IEEE 754 defines exactly are used, and the build
// keeps the compiler from fusing them (-ffp-contract=off).

namespace maths {
namespace {

constexpr double Pi = 3.141592653589793238;
constexpr double HalfPi = 1.570796326794896619;
constexpr double Ln2 = 0.6931471805599453094;
// ln 2 split so that k * Ln2High is exact for |k| < 2^20.
constexpr double Ln2High = 6.93147180369123816490e-01;
constexpr double Ln2Low = 1.90821492927058770002e-10;
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// std::bit_cast, which the browser build's C++ library lacks.
template <typename To, typename From>
To bitsAs(From value)
{
    static_assert(sizeof(To) == sizeof(From));
    To result;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

constexpr double factorial(int n)
{
    double f = 1.0;
    for (int i = 2; i <= n; ++i)
        f *= i;
    return f;
}

// sin r and cos r for |r| <= pi/4: Taylor series, whose first omitted term is below 2^-55
// of the result.
double sinNear(double r)
{
    constexpr double c3 = -1.0 / factorial(3), c5 = 1.0 / factorial(5), c7 = -1.0 / factorial(7),
                     c9 = 1.0 / factorial(9), c11 = -1.0 / factorial(11), c13 = 1.0 / factorial(13),
                     c15 = -1.0 / factorial(15);
    const double r2 = r * r;
    return r + r * r2 * (c3 + r2 * (c5 + r2 * (c7 + r2 * (c9 + r2 * (c11 + r2 * (c13 + r2 * c15))))));
}

double cosNear(double r)
{
    constexpr double c2 = -1.0 / factorial(2), c4 = 1.0 / factorial(4), c6 = -1.0 / factorial(6),
                     c8 = 1.0 / factorial(8), c10 = -1.0 / factorial(10), c12 = 1.0 / factorial(12),
                     c14 = -1.0 / factorial(14), c16 = 1.0 / factorial(16);
    const double r2 = r * r;
    return 1.0 + r2 * (c2 + r2 * (c4 + r2 * (c6 + r2 * (c8 + r2 * (c10 + r2 * (c12 + r2 * (c14 + r2 * c16)))))));
}

// pi/2 in three parts, the first two of 29 and 30 bits, so that k times either is exact for
// k < 2^19.
constexpr double HalfPi1 = 0x1.921fb54p+0, HalfPi2 = 0x1.10b46118p-30, HalfPi3 = 0x1.313198a2e0370p-61;
constexpr float MediumEnd = 0x1p19f;

// The first 256 bits of 2/pi, most significant first.
constexpr uint32_t TwoOverPi[8] = {0xA2F9836E, 0x4E441529, 0xFC2757D1, 0xF534DDC0,
                                   0xDB629599, 0x3C439041, 0xFE5163AB, 0xDEBBC561};

struct Reduced {
    unsigned quadrant; // x = (quadrant + 4n) * pi/2 + r
    double r;          // |r| <= pi/4
};

// x = k * pi/2 + r for pi/4 <= x < 2^19 (Cody and Waite): x - k * HalfPi1 is exact, as is
// each product, so only the last two subtractions round, each within 2^-53 of a result that
// the floats in this range keep above 2^-30. (For every such float, sin and cos give the
// bits they give with `reduce`, checked once over all of them.)
Reduced reduceMedium(float x)
{
    const double k = static_cast<double>(static_cast<int64_t>(x * (2.0 / Pi) + 0.5));
    const double r = ((x - k * HalfPi1) - k * HalfPi2) - k * HalfPi3;
    return {static_cast<unsigned>(static_cast<int64_t>(k)) & 3u, r};
}

// x = k * pi/2 + r for a finite x >= pi/4, exactly for every float (Payne and Hanek): x is
// m * 2^s with a 24-bit m, and x * 2/pi modulo 4 needs only the 128 bits of 2/pi from the one
// worth 2^(1-s) on; the higher ones add multiples of 4. The 126 fraction bits left keep r to
// 2^-100 at least, where the closest float to a multiple of pi/2 needs some 2^-60.
Reduced reduce(float x)
{
    const uint32_t bits = bitsAs<uint32_t>(x);
    const uint64_t m = (bits & 0x7FFFFFu) | 0x800000u;
    const int s = static_cast<int>(bits >> 23) - 150;
    // Bit `first` of 2/pi (1 the first after the point) is the window's top one.
    const int first = s >= 2 ? s - 1 : 1;
    const int word = (first - 1) / 32, shift = (first - 1) % 32;
    uint32_t window[4]; // least significant first
    for (int j = 0; j < 4; ++j) {
        const uint32_t high = TwoOverPi[word + 3 - j], low = TwoOverPi[word + 4 - j];
        window[j] = shift == 0 ? high : (high << shift) | (low >> (32 - shift));
    }
    // m * window: 2 bits of quadrant and 126 of fraction, then above them multiples of 4.
    uint32_t product[5];
    uint64_t carry = 0;
    for (int j = 0; j < 4; ++j) {
        const uint64_t t = m * window[j] + carry;
        product[j] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    product[4] = static_cast<uint32_t>(carry);
    // Below 2^2, s < 2 places the point 2 - s bits further up.
    const int down = s >= 2 ? 0 : 2 - s;
    uint32_t q[4];
    for (int j = 0; j < 4; ++j)
        q[j] = down == 0 ? product[j] : (product[j] >> down) | (product[j + 1] << (32 - down));
    unsigned quadrant = q[3] >> 30;
    // The fraction as a signed 128-bit number in units of 2^-128, rounded to the nearest
    // quadrant: a fraction of a half or more belongs to the next one.
    const uint64_t high = (static_cast<uint64_t>(q[3]) << 34) | (static_cast<uint64_t>(q[2]) << 2) | (q[1] >> 30);
    const uint64_t low = (static_cast<uint64_t>(q[1]) << 34) | (static_cast<uint64_t>(q[0]) << 2);
    if (high >> 63)
        ++quadrant;
    const double f = static_cast<double>(static_cast<int64_t>(high)) * 0x1p-64 + static_cast<double>(low) * 0x1p-128;
    return {quadrant & 3u, f * HalfPi};
}

// atan t for 0 <= t <= 1: the angle halved twice (atan t = 2 atan(t / (1 + sqrt(1 + t^2))))
// to at most tan(pi/16), then its series.
double atanUpToOne(double t)
{
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    t = t / (1.0 + std::sqrt(1.0 + t * t));
    constexpr auto c = [] {
        std::array<double, 13> terms {}; // (-1)^n / (2n + 1)
        for (int n = 1; n <= 12; ++n)
            terms[n] = (n % 2 == 0 ? 1.0 : -1.0) / (2 * n + 1);
        return terms;
    }();
    const double t2 = t * t;
    double series = 0.0;
    for (int n = 12; n > 0; --n)
        series = t2 * (c[n] + series);
    return 4.0 * (t + t * series);
}

// atan t for t >= 0, infinity included.
double atanPositive(double t)
{
    return t > 1.0 ? HalfPi - atanUpToOne(1.0 / t) : atanUpToOne(t);
}

// e^y for y not NaN, clamped to +-300, beyond which a float is 0 or infinite anyway.
double expOf(double y)
{
    y = y > 300.0 ? 300.0 : y < -300.0 ? -300.0 : y;
    const double k = static_cast<double>(static_cast<int64_t>(y * (1.0 / Ln2) + (y < 0.0 ? -0.5 : 0.5)));
    const double r = (y - k * Ln2High) - k * Ln2Low; // |r| <= 0.35
    constexpr auto c = [] {
        std::array<double, 15> terms {}; // 1 / n!
        for (int n = 1; n <= 14; ++n)
            terms[n] = 1.0 / factorial(n);
        return terms;
    }();
    // e^r - 1 = r + r^2/2! + ... + r^14/14!.
    double series = 0.0;
    for (int n = 14; n > 0; --n)
        series = r * (c[n] + series);
    const double scale = bitsAs<double>(static_cast<uint64_t>(static_cast<int64_t>(k) + 1023) << 52);
    return (1.0 + series) * scale;
}

// ln x for a finite x > 0: x = m * 2^e with sqrt(1/2) <= m < sqrt(2), ln m = 2 atanh s with
// s = (m - 1) / (m + 1), |s| <= 0.172, as a series.
double logOf(double x)
{
    uint64_t bits = bitsAs<uint64_t>(x);
    int e = static_cast<int>(bits >> 52) - 1023;
    double m = bitsAs<double>((bits & 0xFFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    if (m > 1.4142135623730951) {
        m /= 2.0;
        ++e;
    }
    constexpr auto c = [] {
        std::array<double, 13> terms {}; // 1 / (2n + 1)
        for (int n = 1; n <= 12; ++n)
            terms[n] = 1.0 / (2 * n + 1);
        return terms;
    }();
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    double series = 0.0;
    for (int n = 12; n > 0; --n)
        series = s2 * (c[n] + series);
    return e * Ln2 + 2.0 * (s + s * series);
}

float withSign(double magnitude, bool negative)
{
    const auto f = static_cast<float>(magnitude);
    return negative ? -f : f;
}

} // namespace

float sin(float x)
{
    const float a = std::fabs(x);
    if (!(a <= std::numeric_limits<float>::max()))
        return NaN;
    if (a < 0.78539f)
        return x == 0.0f ? x : static_cast<float>(sinNear(x)); // -0 stays -0
    const Reduced k = a < MediumEnd ? reduceMedium(a) : reduce(a);
    const double v = k.quadrant % 2 == 0 ? sinNear(k.r) : cosNear(k.r);
    return withSign(v, (k.quadrant >= 2) != std::signbit(x));
}

float cos(float x)
{
    const float a = std::fabs(x);
    if (!(a <= std::numeric_limits<float>::max()))
        return NaN;
    if (a < 0.78539f)
        return static_cast<float>(cosNear(a));
    const Reduced k = a < MediumEnd ? reduceMedium(a) : reduce(a);
    const double v = k.quadrant % 2 == 0 ? cosNear(k.r) : sinNear(k.r);
    return withSign(v, k.quadrant == 1 || k.quadrant == 2);
}

float asin(float x)
{
    if (!(std::fabs(x) <= 1.0f))
        return NaN;
    const double a = std::fabs(x);
    return withSign(atanPositive(a / std::sqrt(1.0 - a * a)), std::signbit(x));
}

float acos(float x)
{
    if (!(std::fabs(x) <= 1.0f))
        return NaN;
    return static_cast<float>(2.0 * atanPositive(std::sqrt((1.0 - x) / (1.0 + x))));
}

float atan(float x)
{
    if (x != x)
        return NaN;
    return withSign(atanPositive(std::fabs(static_cast<double>(x))), std::signbit(x));
}

float atan2(float y, float x)
{
    if (x != x || y != y)
        return NaN;
    const double ay = std::fabs(y), ax = std::fabs(x);
    double a;
    if (ay == 0.0)
        a = 0.0;
    else if (std::isinf(ay) && std::isinf(ax))
        a = HalfPi / 2.0;
    else
        a = atanPositive(ay / ax);
    if (std::signbit(x))
        a = Pi - a;
    return withSign(a, std::signbit(y));
}

float exp(float x)
{
    if (x != x)
        return NaN;
    return static_cast<float>(expOf(x));
}

float pow(float x, float y)
{
    if (y == 0.0f || x == 1.0f)
        return 1.0f;
    if (x != x || y != y)
        return NaN;
    const double ay = std::fabs(y);
    // An odd whole y keeps x's sign; floats from 2^24 on are even.
    const bool oddWhole = ay < 0x1p24 && static_cast<double>(static_cast<int64_t>(ay)) == ay &&
                          static_cast<int64_t>(ay) % 2 == 1;
    const bool whole = ay >= 0x1p24 || static_cast<double>(static_cast<int64_t>(ay)) == ay;
    const double ax = std::fabs(x);
    if (std::isinf(ay)) {
        if (ax == 1.0)
            return 1.0f;
        return (ax > 1.0) == (y > 0.0f) ? std::numeric_limits<float>::infinity() : 0.0f;
    }
    if (x < 0.0f && !whole && !std::isinf(x))
        return NaN;
    double magnitude;
    if (ax == 0.0)
        magnitude = y > 0.0f ? 0.0 : std::numeric_limits<double>::infinity();
    else if (std::isinf(ax))
        magnitude = y > 0.0f ? std::numeric_limits<double>::infinity() : 0.0;
    else
        magnitude = expOf(static_cast<double>(y) * logOf(ax));
    return withSign(magnitude, std::signbit(x) && oddWhole);
}

float tanh(float x)
{
    if (x != x)
        return NaN;
    const double a = std::fabs(static_cast<double>(x));
    double t;
    if (a < 0x1p-12) {
        const double a2 = a * a;
        t = a * (1.0 + a2 * (-1.0 / 3.0 + a2 * (2.0 / 15.0)));
    } else {
        const double e = expOf(2.0 * a);
        t = (e - 1.0) / (e + 1.0);
    }
    return withSign(t, std::signbit(x));
}

float hypot(float x, float y)
{
    if (std::isinf(x) || std::isinf(y))
        return std::numeric_limits<float>::infinity();
    if (x != x || y != y)
        return NaN;
    const double dx = x, dy = y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

} // namespace maths
