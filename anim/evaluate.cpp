// Posing the scene at a frame: every node's tracks sampled, mesh matrices composed down
// the hierarchy, the first camera's view rebuilt. Nothing here allocates.
#include "scene3ds/scene.h"

#include "maths/maths.h"

#include <cmath>

namespace {

// Where a frame falls in a track: `inside` with `u` in [0, 1) in the segment from `index`
// to `index + 1`, otherwise on key `index`, held.
struct Segment {
    uint32_t index;
    bool inside;
    float u;
};

// The segment is started by the last key whose frame is at most `frame`; the whole track
// is scanned, so keys out of frame order still give that last one. Before the first key
// the first key holds.
template <class K>
Segment findSegment(const Track<K>& track, float frame)
{
    const uint32_t n = track.count;
    uint32_t i = 0;
    for (uint32_t j = 0; j < n; ++j) {
        if (frameValue(track.keys[j]) <= frame)
            i = j;
    }
    const float start = frameValue(track.keys[i]);
    if (i == n - 1 || start > frame)
        return {i, false, 0.0f};
    return {i, true, (frame - start) / (frameValue(track.keys[i + 1]) - start)};
}

float smoothStep(float u)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    return u3 * -2.0f - u2 * -3.0f;
}

}  // namespace

Vector3 Scene::samplePosition(uint32_t nodeIndex, float frame) const
{
    if (frame < 0.0f || !nodes || nodeIndex >= nodeCount ||
        nodes[nodeIndex].positionTrack.count == 0)
        return {0, 0, 0};
    const SceneNode& node = nodes[nodeIndex];
    const PositionKey* k = node.positionTrack.keys;
    const Segment s = findSegment(node.positionTrack, frame);
    if (!s.inside)
        return k[s.index].value;
    const float u = s.u;
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h1 = smoothStep(u);
    const float h0 = 1.0f - h1;
    const float h2 = u3 - (u2 + u2) + u;
    const float h3 = u3 - u2;
    const PositionKey& a = k[s.index];
    const PositionKey& b = k[s.index + 1];
    return {b.value.x * h1 + a.outTangent.x * h2 + a.value.x * h0 + b.inTangent.x * h3,
            b.value.y * h1 + a.outTangent.y * h2 + a.value.y * h0 + b.inTangent.y * h3,
            b.value.z * h1 + a.outTangent.z * h2 + a.value.z * h0 + b.inTangent.z * h3};
}

Quat Scene::sampleRotation(uint32_t nodeIndex, float frame) const
{
    if (frame < 0.0f || !nodes || nodeIndex >= nodeCount ||
        nodes[nodeIndex].rotationTrack.count == 0)
        return {0, 0, 0, 0};
    const SceneNode& node = nodes[nodeIndex];
    const RotationKey* k = node.rotationTrack.keys;
    const Segment s = findSegment(node.rotationTrack, frame);
    if (!s.inside)
        return k[s.index].orientation;
    const RotationKey& a = k[s.index];
    const RotationKey& b = k[s.index + 1];
    // Whole turns between the keys' stored angles, truncated towards zero.
    const float turn = b.angle - a.angle;
    const float g = turn * 0.15915494f;
    const float spin = turn > 0.0f ? std::floor(g) : std::ceil(g);
    const float u = s.u;
    const Quat q1 = quatSlerpSpin(a.orientation, b.orientation, u, spin);
    const Quat q2 = quatSlerpSpin(a.outTangent, b.inTangent, u, spin);
    return quatSlerpSpin(q1, q2, (1.0f - u) * 2.0f * u, 0.0f);
}

Vector3 Scene::sampleScale(uint32_t nodeIndex, float frame) const
{
    // Scale is not interpolated: the first key holds.
    if (frame < 0.0f || !nodes || nodeIndex >= nodeCount || nodes[nodeIndex].scaleTrack.count == 0)
        return {1, 1, 1};
    return nodes[nodeIndex].scaleTrack.keys[0].value;
}

float Scene::sampleRoll(uint32_t nodeIndex, float frame) const
{
    if (frame < 0.0f || !nodes || nodeIndex >= nodeCount || nodes[nodeIndex].rollTrack.count == 0)
        return 0.0f;
    const SceneNode& node = nodes[nodeIndex];
    const RollKey* k = node.rollTrack.keys;
    const Segment s = findSegment(node.rollTrack, frame);
    if (!s.inside)
        return k[s.index].value;
    const float h = smoothStep(s.u);
    return k[s.index + 1].value * h + k[s.index].value * (1.0f - h);
}

void Scene::evaluate(float frame)
{
    for (uint32_t i = 0; i < nodeCount; ++i) {
        SceneNode& node = nodes[i];
        switch (node.kind) {
        case NodeKind::ObjectNode:
            if (Mesh* mesh = node.mesh) {
                mesh->position = samplePosition(i, frame);
                mesh->rotation = sampleRotation(i, frame);
                mesh->scale = sampleScale(i, frame);
                Matrix4 r = quatToMatrix(mesh->rotation);
                r.m[3][0] = mesh->position.x;
                r.m[3][1] = mesh->position.y;
                r.m[3][2] = mesh->position.z;
                r.m[3][3] = 1.0f;
                mesh->worldMatrix = matrixMultiply(
                    scaling(mesh->scale.x, mesh->scale.y, mesh->scale.z), r);
            }
            break;
        case NodeKind::CameraNode:
            // Whichever camera the node names, the first camera is the one animated.
            if (cameraCount > 0) {
                cameras[0].position = samplePosition(i, frame);
                cameras[0].roll = sampleRoll(i, frame);
                cameras[0].updateViewMatrix();
            }
            break;
        case NodeKind::CameraTargetNode:
            if (cameraCount > 0)
                cameras[0].target = samplePosition(i, frame);
            break;
        case NodeKind::LightNode:
            if (node.light)
                node.light->position = samplePosition(i, frame);
            break;
        default:
            break;
        }
    }

    // Parents come before their children in the file, so walking parents in index order
    // composes whole chains. A light under a mesh keeps its own position.
    for (uint32_t i = 0; i < nodeCount; ++i) {
        const SceneNode& parent = nodes[i];
        if (parent.kind != NodeKind::ObjectNode || !parent.mesh)
            continue;
        const Matrix4& world = parent.mesh->worldMatrix;
        for (SceneNode* child = parent.firstChild; child; child = child->nextSibling) {
            switch (child->kind) {
            case NodeKind::ObjectNode:
                if (child->mesh)
                    child->mesh->worldMatrix = matrixMultiply(child->mesh->worldMatrix, world);
                break;
            case NodeKind::CameraNode:
            case NodeKind::CameraTargetNode:
                if (child->camera)
                    child->camera->viewMatrix = matrixMultiply(child->camera->viewMatrix, world);
                break;
            default:
                break;
            }
        }
    }
}

void Camera::updateViewMatrix()
{
    const Vector3 d = difference(target, position);
    const float length = std::sqrt(lengthSquared(d));
    // A camera on its own target has no direction: it then looks level, not at NaN.
    const float pitch = length == 0.0f ? 0.0f : maths::asin(d.y / length);
    const float yaw = -maths::atan2(d.x, d.z);
    const float bank = -roll;
    const float sp = maths::sin(pitch), cp = maths::cos(pitch);
    const float sy = maths::sin(yaw), cy = maths::cos(yaw);
    const float sb = maths::sin(bank), cb = maths::cos(bank);
    float (&m)[4][4] = viewMatrix.m;
    m[0][0] = sb * sp * sy + cb * cy;
    m[0][1] = cb * sp * sy - cy * sb;
    m[0][2] = -cp * sy;
    m[1][0] = cp * sb;
    m[1][1] = cb * cp;
    m[1][2] = sp;
    m[2][0] = cb * sy - sp * cy * sb;
    m[2][1] = -sp * cb * cy - sb * sy;
    m[2][2] = cp * cy;
    m[0][3] = m[1][3] = m[2][3] = 0.0f;
    m[3][0] = -(position.x * m[0][0] + position.z * m[2][0] + position.y * m[1][0]);
    m[3][1] = -(position.z * m[2][1] + position.y * m[1][1] + position.x * m[0][1]);
    m[3][2] = -(position.y * m[1][2] + position.z * m[2][2] + position.x * m[0][2]);
    m[3][3] = 1.0f;
}
