/*
 * Does the quaternion and matrix arithmetic for the keyframe tracks, with no state of its own.
 * Track preparation takes logarithms of the turns between keys, blends them and brings the result
 * back through the exponential; evaluation interpolates between orientations and turns the outcome
 * into a matrix. Matrices multiply in row-vector order, so the left operand of matrixMultiply is
 * applied first.
 */
#include "anim/math.h"

#include "maths/maths.h"

#include <cmath>

namespace {

constexpr float HALF_PI = 1.5707964f;
constexpr float PI = 3.1415927f;

}  // namespace

Matrix4 identityMatrix()
{
    return {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

Matrix4 translation(float x, float y, float z)
{
    Matrix4 m = identityMatrix();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

Matrix4 scaling(float x, float y, float z)
{
    Matrix4 m = identityMatrix();
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    return m;
}

float quatLength(Quat q)
{
    const float length = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    return length == 0.0f ? 1.0f : length;
}

float quatCosAngle(Quat p, Quat q)
{
    return quatDot(p, q) / (quatLength(q) * quatLength(p));
}

void quatNormalizedConjugate(Quat& q)
{
    const float k = 1.0f / quatLength(q);
    q = {q.w * k, -q.x * k, -q.y * k, -q.z * k};
}

Quat quatExp(Quat v)
{
    // At zero length the ratio sin(a) / a is replaced by its limit, 1, so a zero vector gives the
    // identity (1, 0, 0, 0).
    const float a = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const float m = a > 0.0f ? maths::sin(a) / a : 1.0f;
    return {maths::cos(a), v.x * m, v.y * m, v.z * m};
}

Quat quatLog(Quat q)
{
    // With w at zero the quotient has no value and the angle is a quarter turn: (0, 1, 0, 0) gives
    // (0, 1.5707964, 0, 0).
    const float s =
        q.w != 0.0f ? maths::atan(std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z) / q.w) : HALF_PI;
    return {0.0f, q.x * s, q.y * s, q.z * s};
}

Quat quatLogDifference(Quat p, Quat q)
{
    const Quat d = quatMultiply(quatInverse(p), q);
    const float a = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float c = quatCosAngle(p, q);
    // For unit keys 90 degrees apart, a and c are both about 0.7071, so the result has length
    // 0.7854, half the turn.
    float s = c != 0.0f ? maths::atan(a / c) : HALF_PI;
    if (a != 0.0f)
        s /= a;
    return {0.0f, d.x * s, d.y * s, d.z * s};
}

Matrix4 quatToMatrix(Quat q)
{
    const float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // Dividing by the squared length makes the scale of q irrelevant; a zero quaternion, as an
    // empty rotation track samples, gives the identity.
    const float s = n != 0.0f ? 2.0f / n : 1.0f;
    const float xs = q.x * s, ys = q.y * s, zs = q.z * s;
    const float wx = q.w * xs, wy = q.w * ys, wz = q.w * zs;
    const float xx = q.x * xs, xy = q.x * ys, xz = q.x * zs;
    const float yy = q.y * ys, yz = q.y * zs, zz = q.z * zs;
    return {{{1.0f - (yy + zz), xy + wz, xz - wy, 0.0f},
             {xy - wz, 1.0f - (xx + zz), yz + wx, 0.0f},
             {xz + wy, yz - wx, 1.0f - (xx + yy), 0.0f},
             {0.0f, 0.0f, 0.0f, 1.0f}}};
}

Quat quatFromAxisAngle(float x, float y, float z, float angle)
{
    const float s = maths::sin(angle / 2.0f);
    return {maths::cos(angle / 2.0f), x * s, y * s, z * s};
}

Quat quatSlerpSpin(Quat p, Quat q, float t, float spin)
{
    const float d = quatDot(p, q);
    float k0;
    float k1;
    // Near 1 or -1 the sine below approaches zero, so the weights become linear and `spin` is not
    // used.
    if (1.0 - std::fabs(static_cast<double>(d)) < 0.001) {
        k0 = 1.0f - t;
        k1 = t;
    } else {
        const float theta = maths::acos(d);
        // Quaternions carry half the angle, so a whole turn adds PI. With spin 1 and t 1, k0 is 0
        // and k1 is -1: the end is -q, the same orientation as q.
        const float phi = theta + spin * PI;
        const float sinTheta = maths::sin(theta);
        k0 = maths::sin(theta - t * phi) / sinTheta;
        k1 = maths::sin(t * phi) / sinTheta;
    }
    return {k0 * p.w + k1 * q.w, k0 * p.x + k1 * q.x, k0 * p.y + k1 * q.y, k0 * p.z + k1 * q.z};
}

Matrix4 matrixMultiply(const Matrix4& a, const Matrix4& b)
{
    Matrix4 result;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            result.m[i][j] = sum;
        }
    }
    return result;
}
