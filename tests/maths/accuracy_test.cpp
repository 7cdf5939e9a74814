// Each function against MPFR's correctly rounded float result, over about a million
// arguments spread over its domain and the special values: within 1 ulp everywhere, and the
// special values (zeros with their signs, infinities, NaN, exact results) exactly.
#include "tests/maths/arguments.h"

#include <gtest/gtest.h>

#include <mpfr.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace {

using Unary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);
using Binary = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_srcptr, mpfr_rnd_t);

// MPFR's functions, at float's precision and exponent range (subnormals included).
class CorrectlyRounded {
public:
    CorrectlyRounded()
    {
        // MPFR keeps significands in [0.5, 1), so the smallest subnormal, 2^-149, is 0.5 * 2^-148
        // and has exponent -148. Finite floats lie below 2^128, hence 128. Both bounds are MPFR's
        // own global settings, not part of this object.
        mpfr_set_emin(-148);
        mpfr_set_emax(128);
        for (mpfr_t* v : {&x_, &y_, &result_})
            mpfr_init2(*v, 24);
    }
    ~CorrectlyRounded()
    {
        for (mpfr_t* v : {&x_, &y_, &result_})
            mpfr_clear(*v);
    }
    CorrectlyRounded(const CorrectlyRounded&) = delete;
    CorrectlyRounded& operator=(const CorrectlyRounded&) = delete;

    float operator()(const std::string& name, Arguments a)
    {
        static const std::map<std::string, Unary> unary {
            {"sin", mpfr_sin}, {"cos", mpfr_cos}, {"asin", mpfr_asin}, {"acos", mpfr_acos},
            {"atan", mpfr_atan}, {"exp", mpfr_exp}, {"tanh", mpfr_tanh}};
        static const std::map<std::string, Binary> binary {
            {"atan2", mpfr_atan2}, {"pow", mpfr_pow}, {"hypot", mpfr_hypot}};
        mpfr_set_flt(x_, a.x, MPFR_RNDN);
        mpfr_set_flt(y_, a.y, MPFR_RNDN);
        int inexact;
        // atan2 takes the ordinate first, so a.x is the ordinate here and a.y the abscissa. A name
        // found in neither map makes at() throw.
        if (name == "atan2")
            inexact = mpfr_atan2(result_, x_, y_, MPFR_RNDN);
        else if (const auto f = unary.find(name); f != unary.end())
            inexact = f->second(result_, x_, MPFR_RNDN);
        else
            inexact = binary.at(name)(result_, x_, y_, MPFR_RNDN);
        // Subnormals have fewer than 24 bits, so the result is rounded a second time. The ternary
        // value tells which way the first rounding went, which keeps the two together equal to one
        // correct rounding.
        mpfr_subnormalize(result_, inexact, MPFR_RNDN);
        return mpfr_get_flt(result_, MPFR_RNDN);
    }

private:
    mpfr_t x_, y_, result_;
};

// Floats apart, counting the floats between; 0 and -0 are one apart.
int64_t ulpsApart(float a, float b)
{
    // Maps the sign and magnitude bits to integers that rise with the value: 0 gives 0, -0 gives
    // 0x7FFFFFFF - 0x80000000 = -1, and the negative subnormal nearest zero gives -2. 64 bits keep
    // the difference from overflowing.
    const auto ordered = [](float v) {
        const auto bits = static_cast<int64_t>(std::bit_cast<uint32_t>(v));
        return bits >= 0x80000000 ? 0x7FFFFFFF - bits : bits;
    };
    return std::llabs(ordered(a) - ordered(b));
}

TEST(MathsAccuracy, EveryFunctionWithinOneUlpOfTheCorrectlyRoundedResult)
{
    CorrectlyRounded reference;
    const std::vector<float> specials = specialValues();
    for (const Function& f : functions()) {
        const std::vector<Arguments> arguments = argumentsOf(f);
        // Relies on argumentsOf putting the special values last: n of them for a function of one
        // argument, n * n pairs for one of two.
        const size_t firstSpecial = arguments.size() - (f.one ? specials.size() : specials.size() * specials.size());
        int64_t worst = 0;
        size_t wrong = 0;
        for (size_t i = 0; i < arguments.size(); ++i) {
            const Arguments a = arguments[i];
            const float got = valueAt(f, a);
            // The flag is sticky, so it is cleared before each reference call; otherwise an
            // earlier inexact result would hide an exact one.
            mpfr_clear_inexflag();
            const float wanted = reference(f.name, a);
            // NaN has no distance in ulps, so both must be NaN or neither. A mismatch fails here
            // and counts in neither wrong nor worst.
            if (std::isnan(wanted) || std::isnan(got)) {
                EXPECT_TRUE(std::isnan(wanted) && std::isnan(got))
                    << f.name << '(' << a.x << ", " << a.y << ") = " << got << ", not " << wanted;
                continue;
            }
            const int64_t apart = ulpsApart(got, wanted);
            worst = std::max(worst, apart);
            // Where the result is exact, or a zero or an infinity, it must be that one.
            const bool exactly = i >= firstSpecial && (wanted == 0.0f || std::isinf(wanted) ||
                                 mpfr_inexflag_p() == 0);
            // Comparing bits tells 0 from -0, which are one ulp apart and would otherwise pass.
            if (apart > 1 || (exactly && std::bit_cast<uint32_t>(got) != std::bit_cast<uint32_t>(wanted))) {
                // Only the first five failures of each function are printed, but all are counted
                // for the check after the loop.
                if (++wrong <= 5)
                    ADD_FAILURE() << std::hexfloat << f.name << '(' << a.x << ", " << a.y << ") = " << got
                                  << ", correctly rounded " << wanted;
            }
        }
        EXPECT_EQ(wrong, 0u) << f.name;
        std::printf("%-6s %zu arguments, at most %lld ulp from the correctly rounded result\n", f.name.c_str(),
                    arguments.size(), static_cast<long long>(worst));
    }
}

} // namespace
