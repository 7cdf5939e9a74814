// Value types of the scene and the vector, quaternion and matrix helpers the keyframe
// animation is built from. The guards are deliberate: they shape the animation's look.
#pragma once

struct Vector3 {
    float x, y, z;
};

// w first.
struct Quat {
    float w, x, y, z;
};

// Row-major, used with row vectors (p' = p * M, translation in the fourth row): the
// layout of D3DMATRIX (_11 = m[0][0], _12 = m[0][1], ... _44 = m[3][3]).
struct Matrix4 {
    float m[4][4];
};

Matrix4 identityMatrix();
// The identity with (x, y, z, 1) as its fourth row.
Matrix4 translation(float x, float y, float z);
// The identity with x, y, z on the diagonal.
Matrix4 scaling(float x, float y, float z);

// a - b, v * s and a + b, per component; inline, as the loader's normals run them per face
// and per vertex.
inline Vector3 difference(Vector3 a, Vector3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

inline Vector3 scaled(Vector3 v, float s)
{
    return {v.x * s, v.y * s, v.z * s};
}

inline Vector3 sum(Vector3 a, Vector3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

inline float lengthSquared(Vector3 v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}
// A zero quaternion has length 1, so callers never divide by zero.
float quatLength(Quat q);
inline float quatDot(Quat p, Quat q)
{
    return p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
}
float quatCosAngle(Quat p, Quat q);
// Hamilton product p ⊗ q. Inline, with the inverse: track preparation runs them several
// times a key, and a call passes a quaternion through the stack.
inline Quat quatMultiply(Quat p, Quat q)
{
    return {p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z,
            p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y,
            p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
            p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x};
}

inline Quat quatInverse(Quat q)
{
    const float n = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
    const float k = n == 1.0f ? 1.0f : 1.0f / n;
    return {q.w * k, -q.x * k, -q.y * k, -q.z * k};
}
// Conjugate divided by the length (not its square).
void quatNormalizedConjugate(Quat& q);
// Reads only x, y, z.
Quat quatExp(Quat v);
Quat quatLog(Quat q);
Quat quatLogDifference(Quat p, Quat q);
Matrix4 quatToMatrix(Quat q);
// The axis is not normalised.
Quat quatFromAxisAngle(float x, float y, float z, float angle);
// Spherical interpolation adding `spin` whole turns of rotation, with no hemisphere
// correction.
Quat quatSlerpSpin(Quat p, Quat q, float t, float spin);
Matrix4 matrixMultiply(const Matrix4& a, const Matrix4& b);
