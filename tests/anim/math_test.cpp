// The helpers' guards and the places where they depart from the textbook forms.
#include "anim/math.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

// The order w, x, y, z matches the brace initialisers, so expected lists read like the quaternions
// they check.
std::vector<float> values(Quat q)
{
    return {q.w, q.x, q.y, q.z};
}

std::vector<float> values(const Matrix4& m)
{
    // Copies all 16 floats from the first element on, row after row, so that whole matrices
    // compare with one EXPECT_EQ.
    return std::vector<float>(&m.m[0][0], &m.m[0][0] + 16);
}

}  // namespace

TEST(QuatHelpers, ZeroQuaternionGuards)
{
    const Quat zero = {0, 0, 0, 0};
    // A zero quaternion reports length 1, so dividing by its length cannot produce NaN.
    EXPECT_EQ(quatLength(zero), 1.0f);
    EXPECT_EQ(quatCosAngle(zero, zero), 0.0f);
    EXPECT_EQ(quatLength({0, 3, 4, 0}), 5.0f);
    EXPECT_THAT(values(quatExp({7, 0, 0, 0})), ElementsAre(1, 0, 0, 0));  // w is not read
    EXPECT_THAT(values(quatLog({0, 1, 0, 0})), ElementsAre(0, 1.5707964f, 0, 0));
    // The vector part is zero here, and the result is plain zeros rather than 0/0.
    EXPECT_THAT(values(quatLog({1, 0, 0, 0})), ElementsAre(0, 0, 0, 0));
    // Scaled by the angle, not divided by the vector's length.
    EXPECT_THAT(values(quatLog({1, 2, 0, 0})), ElementsAre(0, 2 * std::atan(2.0f), 0, 0));
}

TEST(QuatHelpers, MatrixOfZeroUnitAndScaledIdentity)
{
    // Length 0 falls back to the identity, and length 2 gives the same matrix as length 1: the
    // scale cancels out.
    for (Quat q : {Quat{0, 0, 0, 0}, Quat{1, 0, 0, 0}, Quat{2, 0, 0, 0}})
        EXPECT_EQ(values(quatToMatrix(q)), values(identityMatrix())) << q.w;
    // A quarter turn about z maps x to y with row vectors.
    const float h = std::sqrt(0.5f);
    // A quaternion holds half the angle: for 90 degrees, w and z are cos 45 and sin 45, both h.
    // Row 0 is then the image of x.
    const Matrix4 m = quatToMatrix({h, 0, 0, h});
    EXPECT_THAT(std::vector<float>(m.m[0], m.m[0] + 4),
                ElementsAre(FloatNear(0, 1e-6), FloatNear(1, 1e-6), 0, 0));
}

TEST(QuatHelpers, InverseConjugateAndProducts)
{
    const Quat unit = {0.6f, 0.8f, 0, 0};
    EXPECT_THAT(values(quatInverse(unit)),
                ElementsAre(0.6f, -0.8f, -0.0f, -0.0f));  // squared norm rounds to exactly 1
    // The conjugate is divided by the squared norm, 2 / 4 = 0.5. The signs on the zeros are not
    // checked, as -0.0f compares equal to 0.
    EXPECT_THAT(values(quatInverse({2, 0, 0, 0})), ElementsAre(0.5f, -0.0f, -0.0f, -0.0f));
    Quat q = {2, 0, 0, 0};
    quatNormalizedConjugate(q);  // divides by the length, not its square
    EXPECT_THAT(values(q), ElementsAre(1, -0.0f, -0.0f, -0.0f));
    // x times y gives z, and the swapped product gives -z, so operand order matters.
    EXPECT_THAT(values(quatMultiply({0, 1, 0, 0}, {0, 0, 1, 0})), ElementsAre(0, 0, 0, 1));
    EXPECT_THAT(values(quatMultiply({0, 0, 1, 0}, {0, 1, 0, 0})), ElementsAre(0, 0, 0, -1));
    EXPECT_THAT(values(quatFromAxisAngle(0, 0, 2, 3.1415927f)),
                ElementsAre(FloatNear(0, 1e-7), 0, 0, 2));  // the axis is not normalised
    const Quat p = quatFromAxisAngle(0.6f, 0, 0.8f, 0.7f);
    EXPECT_THAT(values(quatLogDifference(p, p)), ElementsAre(0, 0, 0, 0));
}

TEST(QuatHelpers, LogDifferenceTakesItsAngleFromTheCosineOfTheInputs)
{
    // Opposite hemispheres: atan of a negative cosine gives a negative angle.
    const Quat p = {1, 0, 0, 0};
    // The cosine is -0.8 and the sine 0.6, so the angle is atan(-0.75), about -0.64, where acos
    // would give about 2.50.
    const Quat q = {-0.8f, 0.6f, 0, 0};
    const Quat d = quatMultiply(quatInverse(p), q);
    const float s = std::atan(0.6f / -0.8f) / 0.6f;
    EXPECT_THAT(values(quatLogDifference(p, q)), ElementsAre(0, d.x * s, 0, 0));
    EXPECT_LT(quatLogDifference(p, q).x, 0);
}

TEST(QuatHelpers, SlerpSpinBlendsLinearlyNearEqualAndAddsTurns)
{
    const Quat p = {0.6f, 0.8f, 0, 0};
    // The dot product is 1, so the three spins are ignored. The sums stay unsimplified because the
    // match is exact.
    EXPECT_THAT(values(quatSlerpSpin(p, p, 0.25f, 3)),
                ElementsAre(0.75f * p.w + 0.25f * p.w, 0.75f * p.x + 0.25f * p.x, 0, 0));

    struct Case {
        float dot;
        bool linear;
    };
    // The switch to the linear blend lies between these two dot products. The blended result is
    // not normalised again.
    for (Case c : {Case{0.9995f, true}, Case{0.998f, false}}) {
        const Quat a = {1, 0, 0, 0};
        const Quat b = {c.dot, std::sqrt(1 - c.dot * c.dot), 0, 0};
        const Quat r = quatSlerpSpin(a, b, 0.5f, 5);
        if (c.linear) {
            EXPECT_THAT(values(r), ElementsAre(0.5f + 0.5f * b.w, 0.5f * b.x, 0, 0)) << c.dot;
        } else {
            const float theta = std::acos(c.dot);
            // Each spin adds pi to the half angle, which is one whole turn of the rotation.
            const float phi = theta + 5 * 3.1415927f;
            const float k0 = std::sin(theta - 0.5f * phi) / std::sin(theta);
            const float k1 = std::sin(0.5f * phi) / std::sin(theta);
            EXPECT_THAT(values(r), ElementsAre(FloatNear(k0 + k1 * b.w, 1e-4),
                                               FloatNear(k1 * b.x, 1e-4), 0, 0))
                << c.dot;
        }
    }

    const Quat q = {0.6f, 0, 0.8f, 0};
    EXPECT_THAT(values(quatSlerpSpin(p, q, 0, 1)), ElementsAre(p.w, p.x, 0, 0));
    // At t = 1 phi is theta + pi, so the weights are 0 and -1: the result is -q, the same rotation
    // as q.
    EXPECT_THAT(values(quatSlerpSpin(p, q, 1, 1)),
                ElementsAre(FloatNear(-q.w, 1e-5), FloatNear(0, 1e-5), FloatNear(-q.y, 1e-5), 0));
}

TEST(MatrixHelpers, ProductMayBeWrittenOverAnOperand)
{
    Matrix4 a;
    Matrix4 b;
    for (int i = 0; i < 16; ++i) {
        (&a.m[0][0])[i] = static_cast<float>(i + 1);
        (&b.m[0][0])[i] = static_cast<float>(16 - i) * 0.5f;
    }
    const Matrix4 fresh = matrixMultiply(a, b);
    // Row 0 of a is 1, 2, 3, 4 and column 0 of b is 8, 6, 4, 2, which gives 40.
    EXPECT_EQ(fresh.m[0][0], 1 * 8.0f + 2 * 6.0f + 3 * 4.0f + 4 * 2.0f);
    a = matrixMultiply(a, b);
    EXPECT_EQ(values(a), values(fresh));
}
