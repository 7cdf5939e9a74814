// Track preparation: Hermite tangents of position keys and the control quaternions of
// rotation keys, on tracks built directly.
#include "scene3ds/scene.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;

std::vector<float> values(Vector3 v)
{
    return {v.x, v.y, v.z};
}

std::vector<float> values(Quat q)
{
    return {q.w, q.x, q.y, q.z};
}

// A scene with a single node, index 0, which the tests pass to the prepare calls. The pointers
// returned by positions() and rotations() are the track's own arrays, so a test fills in its keys
// and reads the computed tangents through the same pointer.
struct OneNode {
    OneNode()
    {
        scene.nodes = new SceneNode[1];
        scene.nodeCount = 1;
    }
    PositionKey* positions(uint32_t n)
    {
        Track<PositionKey>& t = scene.nodes[0].positionTrack;
        t.keys = new PositionKey[n];
        t.count = n;
        return t.keys;
    }
    RotationKey* rotations(uint32_t n)
    {
        Track<RotationKey>& t = scene.nodes[0].rotationTrack;
        t.keys = new RotationKey[n];
        t.count = n;
        return t.keys;
    }
    Scene scene;
};

// The orientation is given separately from angle and axis, so a test can make them disagree and
// show which of them the preparation reads. Tension is not touched.
void setRotation(RotationKey& key, int frame, float angle, Vector3 axis, Quat orientation)
{
    key.frame = frame;
    key.angle = angle;
    key.axis = axis;
    key.orientation = orientation;
}

}  // namespace

TEST(PositionTrack, OneKeyIsLeftAlone)
{
    OneNode n;
    PositionKey* k = n.positions(1);
    // A nonzero value, so that a tangent derived from it would show up in the zeros expected
    // below.
    k[0].value = {1, 2, 3};
    n.scene.preparePositionTrack(0);
    EXPECT_THAT(values(k[0].inTangent), ElementsAre(0, 0, 0));
    EXPECT_THAT(values(k[0].outTangent), ElementsAre(0, 0, 0));
    n.scene.prepareRotationTrack(0);  // no rotation keys: nothing to do
}

TEST(PositionTrack, TwoKeysGetTheirDifferenceScaledByTension)
{
    // With tension 0 the tangent is the whole difference (4, 0, -4); with 0.5 it is half of it,
    // (2, 0, -2).
    for (float tension : {0.0f, 0.5f}) {
        OneNode n;
        PositionKey* k = n.positions(2);
        k[0].frame = 0;
        k[1].frame = 10;
        k[0].value = {1, 2, 3};
        k[1].value = {5, 2, -1};
        k[0].tension = tension;
        k[1].tension = tension;
        k[0].easeTo = k[1].easeFrom = 0.7f;  // no effect
        n.scene.preparePositionTrack(0);
        const float s = 1 - tension;
        EXPECT_THAT(values(k[0].outTangent), ElementsAre(4 * s, 0, -4 * s));
        EXPECT_THAT(values(k[1].inTangent), ElementsAre(4 * s, 0, -4 * s));
    }
}

TEST(PositionTrack, ThreeEvenlySpacedKeys)
{
    OneNode n;
    PositionKey* k = n.positions(3);
    const Vector3 p[3] = {{0, 0, 0}, {4, 8, 0}, {12, 8, 4}};
    for (int i = 0; i < 3; ++i) {
        k[i].frame = 10 * i;
        k[i].value = p[i];
    }
    n.scene.preparePositionTrack(0);
    // With even spacing and no tension the middle key gets half the chord between its neighbours:
    // (12, 8, 4) / 2.
    EXPECT_THAT(values(k[1].inTangent), ElementsAre(6, 4, 2));
    EXPECT_THAT(values(k[1].outTangent), ElementsAre(6, 4, 2));
    // 1.5 (P1 - P0) - 0.25 (P2 - P0) and 1.5 (P2 - P1) - 0.25 (P2 - P0).
    EXPECT_THAT(values(k[0].outTangent), ElementsAre(3, 10, -1));
    // (12, 0, 6) - (3, 2, 1): one and a half times the last step, less half the middle key's
    // tangent.
    EXPECT_THAT(values(k[2].inTangent), ElementsAre(9, -2, 5));

    // The factor 1 - tension is now 0. Preparing the same keys again works out the tangents afresh
    // from the values.
    k[1].tension = 1;
    n.scene.preparePositionTrack(0);
    EXPECT_THAT(values(k[1].inTangent), ElementsAre(0, 0, 0));
    EXPECT_THAT(values(k[1].outTangent), ElementsAre(0, 0, 0));
}

TEST(RotationTrack, EvenlySpacedInteriorKeyAndTensionOne)
{
    OneNode n;
    RotationKey* k = n.rotations(3);
    const Quat q[3] = {quatFromAxisAngle(0, 1, 0, 0.4f), quatFromAxisAngle(0, 1, 0, 0.9f),
                       quatFromAxisAngle(0.6f, 0.8f, 0, 1.1f)};
    // Equal angles mean no spin between keys, so the logarithms come from the orientations alone.
    // Neighbouring orientations also have positive dot products, so none is conjugated.
    for (int i = 0; i < 3; ++i)
        setRotation(k[i], 10 * i, 0.5f, {0, 1, 0}, q[i]);
    n.scene.prepareRotationTrack(0);
    const Quat gP = quatLogDifference(q[0], q[1]);
    const Quat gN = quatLogDifference(q[1], q[2]);
    // gP leads from the previous key to this one and gN on to the next. At tension 0 and even
    // spacing both tangents share this one exponent.
    const Quat mid = {0, (gP.x - gN.x) / 4, (gP.y - gN.y) / 4, (gP.z - gN.z) / 4};
    const Quat expected = quatMultiply(q[1], quatExp(mid));
    for (Quat tangent : {k[1].inTangent, k[1].outTangent}) {
        EXPECT_THAT(values(tangent), ElementsAre(FloatNear(expected.w, 1e-6), FloatNear(expected.x, 1e-6),
                                                 FloatNear(expected.y, 1e-6), FloatNear(expected.z, 1e-6)));
    }

    // Full tension does not collapse the tangents onto the key, as it does for positions. The
    // incoming one depends only on gN and the outgoing one only on gP.
    k[1].tension = 1;
    n.scene.prepareRotationTrack(0);
    const Quat in = quatMultiply(q[1], quatExp({0, -gN.x / 2, -gN.y / 2, -gN.z / 2}));
    const Quat out = quatMultiply(q[1], quatExp({0, gP.x / 2, gP.y / 2, gP.z / 2}));
    EXPECT_EQ(values(k[1].inTangent), values(in));
    EXPECT_EQ(values(k[1].outTangent), values(out));
}

TEST(RotationTrack, LogarithmsForSpinsAndOppositeHemispheres)
{
    struct Case {
        const char* what;
        float angle1;
        Quat q1;
        Quat expectedLog;  // from key 0 towards key 1
    };
    const Quat q0 = {0.6f, 0.8f, 0, 0};
    // The dot product is 0.6 * -0.8 = -0.48.
    const Quat far = {-0.8f, 0, 0.6f, 0};  // dot with q0 < 0
    // The helper changes its argument in place, so it works on a copy. Conjugating gives (-0.8, 0,
    // -0.6, 0), whose dot with q0 is still -0.48; negating would have made it positive.
    Quat conjugated = far;
    quatNormalizedConjugate(conjugated);
    const Case cases[] = {
        // Angles more than a whole turn apart: the later key's axis, times pi/2.
        {"spin", 0.5f + 6.3f, far, {0, 0, 0, 3 * 1.5707964f}},
        {"opposite hemispheres: conjugated, not negated", 0.5f, far,
         quatLogDifference(q0, conjugated)},
    };
    // The angles in the spin case differ by 6.3, just over 2 pi (about 6.283). Its orientations
    // also have a negative dot product, yet the expected logarithm ignores them: the spin takes
    // precedence.
    for (const Case& c : cases) {
        OneNode n;
        RotationKey* k = n.rotations(2);
        setRotation(k[0], 0, 0.5f, {1, 0, 0}, q0);
        // An axis of length 3, unlike key 0's, shows that the later key's axis is used and is not
        // normalised: 3 * pi/2.
        setRotation(k[1], 10, c.angle1, {0, 0, 3}, c.q1);
        k[0].tension = 1;  // out = q0 * exp(gP / 2), and gP of the first key is gN
        n.scene.prepareRotationTrack(0);
        const Quat g = c.expectedLog;
        EXPECT_EQ(values(k[0].outTangent),
                  values(quatMultiply(q0, quatExp({0, g.x / 2, g.y / 2, g.z / 2}))))
            << c.what;
    }
}

TEST(RotationTrack, OneKeyHoldsItsOrientation)
{
    OneNode n;
    RotationKey* k = n.rotations(1);
    setRotation(k[0], 0, 1, {0, 1, 0}, quatFromAxisAngle(0, 1, 0, 1));
    n.scene.prepareRotationTrack(0);
    // Unlike a lone position key, a lone rotation key has its tangents filled in: both become its
    // orientation.
    EXPECT_EQ(values(k[0].inTangent), values(k[0].orientation));
    EXPECT_EQ(values(k[0].outTangent), values(k[0].orientation));
}
