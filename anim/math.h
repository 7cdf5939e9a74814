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

// a - b, v * s and a + b, per component.
Vector3 difference(Vector3 a, Vector3 b);
Vector3 scaled(Vector3 v, float s);
Vector3 sum(Vector3 a, Vector3 b);

float lengthSquared(Vector3 v);
// A zero quaternion has length 1, so callers never divide by zero.
float quatLength(Quat q);
float quatDot(Quat p, Quat q);
float quatCosAngle(Quat p, Quat q);
// Hamilton product p ⊗ q.
Quat quatMultiply(Quat p, Quat q);
Quat quatInverse(Quat q);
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
