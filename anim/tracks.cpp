// Kochanek-Bartels tangents: Hermite tangents for positions, the control quaternions of
// the spherical quadrangle for orientations.
#include "scene3ds/scene.h"

#include <cmath>
#include <cstdint>

namespace {

// A difference of stored angles beyond a whole turn (less a margin) is taken as a spin
// about the later key's axis rather than from the orientations.
constexpr double WHOLE_TURN = 6.282185482025146;

// Frames are unsigned, so a frame never read (-1) is the latest possible.
uint32_t frameOf(const Key& key)
{
    return static_cast<uint32_t>(key.frame);
}

Quat scaled(Quat q, float s)
{
    return {q.w * s, q.x * s, q.y * s, q.z * s};
}

Quat sum(Quat a, Quat b)
{
    return {a.w + b.w, a.x + b.x, a.y + b.y, a.z + b.z};
}

// v * numerator / denominator, per component.
Vector3 spaced(Vector3 v, float numerator, float denominator)
{
    return {v.x * numerator / denominator, v.y * numerator / denominator,
            v.z * numerator / denominator};
}

// The tangent at an end key of a track of three or more keys, from the differences
// towards its neighbour and the key after it, with their frame spans. Only the end key's
// tension enters.
Vector3 endTangent(Vector3 toNear, Vector3 toFar, float spanNear, float spanFar, float tension)
{
    const float f = 0.25f - spanNear / (spanFar + spanFar) + 0.5f;
    return scaled(sum(scaled(toFar, f), scaled(difference(toNear, scaled(toFar, 0.5f)), 1.5f)),
                  1.0f - tension);
}

// Logarithm of the rotation from `earlier` to `later`. The neighbour of the key being
// prepared is conjugated and divided by its length, not negated, when the two lie in
// opposite hemispheres.
bool turnsMoreThanOnce(const RotationKey& earlier, const RotationKey& later)
{
    return std::fabs(static_cast<double>(later.angle) - static_cast<double>(earlier.angle)) > WHOLE_TURN;
}

// Whether logBetween depends on which of the two keys is being prepared.
bool dependsOnSide(const RotationKey& earlier, const RotationKey& later)
{
    return !turnsMoreThanOnce(earlier, later) && quatDot(earlier.orientation, later.orientation) < 0.0f;
}

Quat logBetween(const RotationKey& earlier, const RotationKey& later, bool neighbourIsEarlier)
{
    if (turnsMoreThanOnce(earlier, later))
        return quatLog({0.0f, later.axis.x, later.axis.y, later.axis.z});
    Quat from = earlier.orientation;
    Quat to = later.orientation;
    if (quatDot(from, to) < 0.0f)
        quatNormalizedConjugate(neighbourIsEarlier ? from : to);
    return quatLogDifference(from, to);
}

}  // namespace

void Scene::preparePositionTrack(uint32_t nodeIndex)
{
    if (!nodes || nodeIndex >= nodeCount)
        return;
    Track<PositionKey>& track = nodes[nodeIndex].positionTrack;
    const uint32_t n = track.count;
    PositionKey* k = track.keys;
    if (n <= 1)
        return;
    if (n == 2) {
        const Vector3 d = difference(k[1].value, k[0].value);
        k[0].outTangent = scaled(d, 1.0f - k[0].tension);
        k[1].inTangent = scaled(d, 1.0f - k[1].tension);
        return;
    }
    const float lastFrame = frameValue(k[n - 1]);
    for (uint32_t i = 1; i + 1 < n; ++i) {
        PositionKey& key = k[i];
        const float tp = frameValue(k[i - 1]);
        float ti = frameValue(key);
        float tn = frameValue(k[i + 1]);
        if (tp > ti) {
            ti += lastFrame;
            tn += lastFrame;
        } else if (ti > tn) {
            tn += lastFrame;
        }
        const Vector3 dP = difference(key.value, k[i - 1].value);
        const Vector3 dN = difference(k[i + 1].value, key.value);
        const float t = 1.0f - key.tension, c = key.continuity, b = key.bias;
        const Vector3 in = sum(scaled(dP, (1.0f + b) * (1.0f - c) * t),
                               scaled(dN, (1.0f + c) * (1.0f - b) * t));
        const Vector3 out = sum(scaled(dP, (1.0f + c) * (1.0f + b) * t),
                                scaled(dN, (1.0f - b) * (1.0f - c) * t));
        key.inTangent = spaced(in, ti - tp, tn - tp);
        key.outTangent = spaced(out, tn - ti, tn - tp);
    }
    const PositionKey& first = k[0];
    const PositionKey& last = k[n - 1];
    k[0].outTangent = endTangent(difference(k[1].value, first.value),
                                 difference(k[2].value, first.value),
                                 frameValue(k[1]) - frameValue(first),
                                 frameValue(k[2]) - frameValue(first), first.tension);
    k[n - 1].inTangent = endTangent(difference(last.value, k[n - 2].value),
                                    difference(last.value, k[n - 3].value),
                                    frameValue(last) - frameValue(k[n - 2]),
                                    frameValue(last) - frameValue(k[n - 3]), last.tension);
}

void Scene::prepareRotationTrack(uint32_t nodeIndex)
{
    if (!nodes || nodeIndex >= nodeCount)
        return;
    Track<RotationKey>& track = nodes[nodeIndex].rotationTrack;
    const uint32_t n = track.count;
    RotationKey* k = track.keys;
    // Each key depends only on itself and its neighbours (preparation writes only the
    // tangents), so a key's logarithm towards the next one is the next one's towards it,
    // unless the pair lies in opposite hemispheres: a hostile file's 65,535 keys a track
    // then cost one logarithm each, not two.
    Quat previousLog = {0, 0, 0, 0};
    bool previousLogShared = false;
    for (uint32_t i = 0; i < n; ++i) {
        RotationKey& key = k[i];
        // A one-key track has neither neighbour: zero logarithms make both control
        // quaternions the key's own orientation (evaluation holds such a key anyway).
        Quat gP = {0, 0, 0, 0};
        Quat gN = {0, 0, 0, 0};
        if (i > 0)
            gP = previousLogShared ? previousLog : logBetween(k[i - 1], key, true);
        if (i + 1 < n) {
            gN = logBetween(key, k[i + 1], false);
            previousLog = gN;
            previousLogShared = !dependsOnSide(key, k[i + 1]);
        }
        if (i == 0)
            gP = gN;
        if (i + 1 >= n)
            gN = gP;

        float sP = 1.0f;
        float sN = 1.0f;
        if (i > 0 && i + 1 < n) {
            // Unsigned differences, converted afterwards.
            const float dp = static_cast<float>(frameOf(key) - frameOf(k[i - 1]));
            const float dn = static_cast<float>(frameOf(k[i + 1]) - frameOf(key));
            const float dt = static_cast<float>(frameOf(k[i + 1]) - frameOf(k[i - 1]));
            const float h = dt * 0.5f;
            const float a = dp / h;
            const float b = dn / h;
            const float c = std::fabs(key.continuity);
            sP = a + c - c * a;
            sN = b + c - c * b;
        }
        const float c = key.continuity, b = key.bias;
        const float k2 = (1.0f - key.tension) * 0.5f;
        const Quat eIn = scaled(sum(scaled(gN, sN * (1.0f - c) * k2 * (1.0f - b) - 1.0f),
                                    scaled(gP, sN * (1.0f + c) * k2 * (1.0f + b))),
                                0.5f);
        const Quat eOut = scaled(sum(scaled(gP, 1.0f - sP * (1.0f - c) * k2 * (1.0f + b)),
                                     scaled(gN, -(sP * (1.0f + c) * k2 * (1.0f - b)))),
                                 0.5f);
        key.inTangent = quatMultiply(key.orientation, quatExp(eIn));
        key.outTangent = quatMultiply(key.orientation, quatExp(eOut));
    }
}
