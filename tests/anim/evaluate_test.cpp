// Scene evaluation: segment search, the samplers, spins, the hierarchy, the view matrix,
// and that posing allocates nothing.
#include "scene3ds/load.h"
#include "tests/support/allocation_counter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using ::testing::ElementsAre;
using ::testing::FloatNear;
using ::testing::Pointwise;

std::vector<float> values(Vector3 v)
{
    return {v.x, v.y, v.z};
}

// The scalar part comes first, so expected lists read w, x, y, z.
std::vector<float> values(Quat q)
{
    return {q.w, q.x, q.y, q.z};
}

// Flattens row by row, which puts the translation in elements 12 to 14 of an expected list.
std::vector<float> values(const Matrix4& m)
{
    return std::vector<float>(&m.m[0][0], &m.m[0][0] + 16);
}

// A scene of `meshes` meshes and as many object nodes, node i animating mesh i.
struct Rig {
    explicit Rig(uint32_t count)
    {
        scene.meshes = new Mesh[count];
        scene.meshCount = count;
        scene.nodes = new SceneNode[count];
        scene.nodeCount = count;
        for (uint32_t i = 0; i < count; ++i) {
            scene.nodes[i].kind = NodeKind::ObjectNode;
            scene.nodes[i].mesh = &scene.meshes[i];
        }
    }
    // Gives the track n new keys and returns the first for the caller to fill. The old key pointer
    // is overwritten, so call it once per track; fields the caller leaves alone hold what K's
    // default construction gives them.
    template <class K>
    K* keys(Track<K>& track, uint32_t n)
    {
        track.keys = new K[n];
        track.count = n;
        return track.keys;
    }
    // Stores the keys in the order listed, without sorting. It does not prepare the track: the
    // tests with several position keys call preparePositionTrack themselves before they sample.
    void position(uint32_t node, std::initializer_list<std::pair<int, Vector3>> frames)
    {
        PositionKey* k = keys(scene.nodes[node].positionTrack, static_cast<uint32_t>(frames.size()));
        for (const auto& [frame, value] : frames) {
            k->frame = frame;
            k->value = value;
            ++k;
        }
    }
    // Puts the child at the front of the parent's list, so children are visited in the reverse of
    // the order they were added. The child's sibling link is overwritten, so a node can be added
    // to one parent only.
    void child(uint32_t parent, uint32_t child)
    {
        SceneNode& p = scene.nodes[parent];
        SceneNode& c = scene.nodes[child];
        c.parent = &p;
        c.nextSibling = p.firstChild;
        p.firstChild = &c;
    }
    Scene scene;
};

}  // namespace

TEST(Evaluation, SegmentSearchHoldsTheEndsAndTakesTheLastOfEqualFrames)
{
    Rig rig(1);
    // Two keys share frame 10 with x of 2 and 3, and the later one must win. Frame 0 lies before
    // the first key and frame 500 after the last, so they show the end values 1 and 4 being held.
    rig.position(0, {{5, {1, 0, 0}}, {10, {2, 0, 0}}, {10, {3, 0, 0}}, {20, {4, 0, 0}}});
    rig.scene.preparePositionTrack(0);
    struct Case {
        float frame;
        float x;
    };
    // Evaluation restarts every search at the first key, so frames may come in any order.
    for (Case c : {Case{0, 1}, Case{5, 1}, Case{10, 3}, Case{20, 4}, Case{500, 4}}) {
        rig.scene.evaluate(c.frame);
        EXPECT_EQ(rig.scene.meshes[0].position.x, c.x) << c.frame;
    }
    // Frame 15 lies between the second key at 10 (x = 3) and the key at 20 (x = 4). Only the open
    // range is checked, not an exact value.
    rig.scene.evaluate(15);
    const float between = rig.scene.meshes[0].position.x;
    EXPECT_GT(between, 3);
    EXPECT_LT(between, 4);
}

TEST(Evaluation, TwoKeysWithoutTensionMoveAtConstantSpeed)
{
    Rig rig(1);
    // Eight frames cover (8, -4, 16), which is (1, -0.5, 2) a frame: frame 5 must give (5, -2.5,
    // 10).
    rig.position(0, {{0, {0, 0, 0}}, {8, {8, -4, 16}}});
    rig.scene.preparePositionTrack(0);
    for (float f : {1.0f, 2.0f, 5.0f, 7.5f}) {
        EXPECT_THAT(values(rig.scene.samplePosition(0, f)),
                    ElementsAre(FloatNear(f, 1e-5), FloatNear(-f / 2, 1e-5), FloatNear(2 * f, 1e-5)))
            << f;
    }
}

TEST(Evaluation, NegativeFrameGivesTheDefaults)
{
    Rig rig(1);
    // The keys all differ from the defaults, so a sampler that held its first key below frame 0
    // would be caught.
    rig.position(0, {{0, {1, 2, 3}}});
    rig.keys(rig.scene.nodes[0].scaleTrack, 1)->value = {2, 2, 2};
    rig.keys(rig.scene.nodes[0].rotationTrack, 1)->orientation = {0, 1, 0, 0};
    rig.keys(rig.scene.nodes[0].rollTrack, 1)->value = 1;
    rig.scene.evaluate(-1);
    const Mesh& m = rig.scene.meshes[0];
    EXPECT_THAT(values(m.position), ElementsAre(0, 0, 0));
    // The default rotation is the all-zero quaternion, not the identity (1, 0, 0, 0); the world
    // matrix must come out as the identity all the same.
    EXPECT_THAT(values(m.rotation), ElementsAre(0, 0, 0, 0));
    EXPECT_THAT(values(m.scale), ElementsAre(1, 1, 1));
    EXPECT_EQ(values(m.worldMatrix), values(identityMatrix()));
    EXPECT_EQ(rig.scene.sampleRoll(0, -1), 0);
}

TEST(Evaluation, ScaleHoldsItsFirstKeyAndRollFollowsItsKeys)
{
    Rig rig(1);
    ScaleKey* s = rig.keys(rig.scene.nodes[0].scaleTrack, 2);
    s[0] = {};
    s[0].frame = 0;
    s[0].value = {2, 3, 4};
    s[1].frame = 10;
    s[1].value = {9, 9, 9};
    RollKey* r = rig.keys(rig.scene.nodes[0].rollTrack, 2);
    r[0].frame = 0;
    r[0].value = 0;
    r[1].frame = 10;
    r[1].value = 1;
    // Frame 20 is past the second key, yet the result is still the first key's value and not (9,
    // 9, 9).
    EXPECT_THAT(values(rig.scene.sampleScale(0, 20)), ElementsAre(2, 3, 4));
    EXPECT_EQ(rig.scene.sampleRoll(0, 5), 0.5f);
    // Roll eases between keys as 3u² - 2u³, u being the fraction of the way. At frame 2.5, u is
    // 0.25 and the roll 0.1875 - 0.03125 = 0.15625, where a straight line would give 0.25. Frame 5
    // alone could not tell the two apart, as both give 0.5 there.
    EXPECT_FLOAT_EQ(rig.scene.sampleRoll(0, 2.5f), 3 * 0.0625f - 2 * 0.015625f);
}

TEST(Evaluation, StoredAnglesAddWholeTurnsBetweenKeys)
{
    struct Case {
        float angle1;
        Quat halfway;
    };
    // Sine and cosine of 45 degrees, the size of both nonzero components halfway.
    const float h = std::sqrt(0.5f);
    // Keys about z at 0 and at 1.5 turns either way; with the control quaternions equal to
    // the keys, halfway is a single spin-aware slerp.
    const Case cases[] = {{3 * 3.1415927f, {-h, 0, 0, -h}}, {-3 * 3.1415927f, {h, 0, 0, -h}}};
    // Either end key is half a turn from the start, so the orientations alone cannot tell the two
    // directions apart. The stored angle decides, and it shows in the sign of w halfway.
    for (const Case& c : cases) {
        Rig rig(1);
        RotationKey* k = rig.keys(rig.scene.nodes[0].rotationTrack, 2);
        k[0].frame = 0;
        k[1].frame = 10;
        k[1].angle = c.angle1;
        k[0].orientation = k[0].inTangent = k[0].outTangent = {1, 0, 0, 0};
        k[1].orientation = k[1].inTangent = k[1].outTangent =
            quatFromAxisAngle(0, 0, 1, c.angle1);
        EXPECT_THAT(values(rig.scene.sampleRotation(0, 5)),
                    Pointwise(FloatNear(1e-5), values(c.halfway)))
            << c.angle1;
    }
}

TEST(Evaluation, ThreeLevelsComposeScaleRotationTranslationDownTheHierarchy)
{
    Rig rig(3);
    rig.position(0, {{0, {1, 0, 0}}});
    rig.position(1, {{0, {0, 1, 0}}});
    rig.position(2, {{0, {0, 0, 1}}});
    rig.keys(rig.scene.nodes[0].scaleTrack, 1)->value = {2, 2, 2};
    // A quarter turn about z on the middle level: its child's x-offset turns into y.
    RotationKey* r = rig.keys(rig.scene.nodes[1].rotationTrack, 1);
    r->orientation = quatFromAxisAngle(0, 0, 1, 1.5707964f);
    rig.scene.nodes[0].scaleTrack.keys[0].frame = 0;
    r->frame = 0;
    // The links make one chain, node 0 over node 1 over node 2, so mesh 2 gathers all three
    // transforms.
    rig.child(0, 1);
    rig.child(1, 2);
    rig.scene.evaluate(3);
    // Rows 0 to 2 hold the images of the axes and row 3 the translation. For the x axis: (1, 0, 0)
    // is turned to (0, 1, 0), then scaled to (0, 2, 0).
    const Matrix4& w = rig.scene.meshes[2].worldMatrix;
    // (0, 0, 1) -> rotated (0, 0, 1) + (0, 1, 0) -> scaled by 2 + (1, 0, 0).
    EXPECT_THAT(std::vector<float>(w.m[3], w.m[3] + 4),
                Pointwise(FloatNear(1e-6), std::vector<float>{1, 2, 2, 1}));
    // The grandchild's x axis went through the quarter turn and the scale.
    EXPECT_THAT(std::vector<float>(w.m[0], w.m[0] + 3),
                Pointwise(FloatNear(1e-6), std::vector<float>{0, 2, 0}));
    // Evaluating the same frame again must give exactly the same matrix; a matrix multiplied onto
    // its previous value would drift here.
    const std::vector<float> once = values(w);
    rig.scene.evaluate(3);
    EXPECT_EQ(values(rig.scene.meshes[2].worldMatrix), once);
}

TEST(Evaluation, ViewMatrixLooksAlongPlusZ)
{
    struct Case {
        Vector3 position;
        Vector3 target;
        std::vector<float> expected;
    };
    // Row 3 is the negated camera position in camera axes: from (1, 2, -5) without a turn it is
    // (-1, -2, 5). Looking along world x, row 0 becomes (0, 0, 1), so that direction turns into
    // view depth.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, values(identityMatrix())},
        {{0, 0, 0}, {10, 0, 0}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        {{1, 2, -5}, {1, 2, 10}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, 5, 1}},
        // On its own target the camera looks level instead of producing NaN.
        {{3, 0, 0}, {3, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -3, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Camera camera;
        camera.position = c.position;
        camera.target = c.target;
        camera.updateViewMatrix();
        EXPECT_THAT(values(camera.viewMatrix), Pointwise(FloatNear(1e-6), c.expected));
    }
    // With the view along z, a quarter turn of roll carries the world's x axis onto the view's y
    // axis.
    Camera rolled;
    rolled.target = {0, 0, 1};
    rolled.roll = 1.5707964f;
    rolled.updateViewMatrix();
    EXPECT_THAT(std::vector<float>(rolled.viewMatrix.m[0], rolled.viewMatrix.m[0] + 3),
                Pointwise(FloatNear(1e-6), std::vector<float>{0, 1, 0}));
}

TEST(Evaluation, NodesDriveTheFirstCameraAndLightsAndMeshChildrenMoveCameras)
{
    Scene scene;
    scene.cameras = new Camera[2];
    scene.cameraCount = 2;
    scene.lights = new Light[1];
    scene.lightCount = 1;
    scene.meshes = new Mesh[1];
    scene.meshCount = 1;
    scene.nodes = new SceneNode[5];
    scene.nodeCount = 5;
    const int32_t kinds[5] = {NodeKind::ObjectNode, NodeKind::CameraNode, NodeKind::CameraTargetNode,
                              NodeKind::LightNode, NodeKind::LightTargetNode};
    for (int i = 0; i < 5; ++i) {
        SceneNode& n = scene.nodes[i];
        n.kind = kinds[i];
        n.positionTrack.keys = new PositionKey[1];
        n.positionTrack.count = 1;
        n.positionTrack.keys[0].frame = 0;
        // The x coordinate is the node's index, so an expected x below names the node that
        // supplied the value.
        n.positionTrack.keys[0].value = {static_cast<float>(i), 0, 10};
    }
    scene.nodes[0].mesh = &scene.meshes[0];
    scene.nodes[1].camera = &scene.cameras[1];  // names the second camera
    scene.nodes[2].camera = &scene.cameras[1];
    scene.nodes[3].light = &scene.lights[0];
    scene.nodes[4].light = &scene.lights[0];
    // Only the downward link is set; the camera node's parent pointer is left as constructed.
    scene.nodes[0].firstChild = &scene.nodes[1];
    scene.evaluate(0);
    // The x of 1 comes from node 1, though that node names the second camera: position and target
    // tracks go to camera 0, and camera 1 keeps its position at the origin.
    EXPECT_THAT(values(scene.cameras[0].position), ElementsAre(1, 0, 10));
    EXPECT_THAT(values(scene.cameras[0].target), ElementsAre(2, 0, 10));
    EXPECT_THAT(values(scene.cameras[1].position), ElementsAre(0, 0, 0));
    EXPECT_THAT(values(scene.lights[0].position), ElementsAre(3, 0, 10));
    // The camera child of the mesh is the one it names: its view matrix gets the mesh's
    // translation (0, 0, 10) appended.
    EXPECT_EQ(scene.cameras[1].viewMatrix.m[3][2], 10);
}

TEST(Evaluation, AllocatesNothing)
{
    Scene scene;
    ASSERT_EQ(loadSceneFile(VESK_CORPUS_DIR "/3ds/CameraRollAnimWithChildObject.3ds", scene), 1);
    ASSERT_GT(scene.nodeCount, 0u);
    // Counting starts after the load, which may allocate, and the loop holds no test assertions,
    // so that only evaluate is measured. Starting at -1 takes in the negative-frame defaults too,
    // and half steps up to 119.5 make 242 evaluations, on and between whole frames.
    allocations::startCounting();
    for (float frame = -1; frame < 120; frame += 0.5f)
        scene.evaluate(frame);
    EXPECT_EQ(allocations::stopCounting(), 0);
}
