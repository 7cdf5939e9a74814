// The keyframer: frame range, one node per node block with the object it animates, the
// object's pivot, and the node's position, rotation, scale and roll tracks.
#include "scene3ds/chunks.h"

#include <new>

namespace {

// This is the smallest head: every set flag bit adds a four-byte float, so a fit worked out from
// it is an upper bound on the keys in the chunk.
constexpr uint32_t KEY_HEAD_RECORD = 6;  // u32 frame, u16 spline flags
constexpr uint32_t TRACK_HEAD_SKIPPED = 10;

// Frame, spline flags and the parameter floats; false on a short read.
bool readKeyHead(ChunkBytes& in, Key& key, bool zeroForFFFF)
{
    uint16_t frame;
    uint16_t high;
    if (!readU16(in, frame))
        return false;
    // A frame of 0xFFFF becomes 0 only where the caller asks for it, as the rotation track does;
    // elsewhere it stays 65535.
    key.frame = zeroForFFFF && frame == 0xFFFF ? 0 : frame;
    uint16_t flags;
    // The frame's high half is read only to reach the flags, so the stored frame is its low 16
    // bits.
    if (!readU16(in, high) || !readU16(in, flags))
        return false;
    float* const parameters[5] = {&key.tension, &key.continuity, &key.bias, &key.easeTo,
                                  &key.easeFrom};
    // All sixteen bits are walked because each set bit has a float in the file, and the key's
    // value starts only after the last of them. With flags 0x0021 two floats follow: the first
    // becomes the tension, the second (bit 5) is read and dropped. A parameter whose bit is clear
    // is not written here.
    for (int bit = 0; bit < 16; ++bit) {
        if (!(flags & 1u << bit))
            continue;
        float value;
        if (!readFloats(in, &value, 1))
            return false;
        if (bit < 5)
            *parameters[bit] = value;
    }
    return true;
}

// Reads a track's header and keys into `track`, replacing what it held. `readValue`
// (bytes, track, index) reads the value after key `index`'s head.
template <class K, class ReadValue>
void readTrack(LoadState& state, uint64_t chunkEnd, Track<K> SceneNode::*member,
               uint32_t valueSize, bool zeroForFFFF, ReadValue readValue)
{
    // There is no current node in the counting pass, so tracks are read and allocated only while
    // filling.
    SceneNode* node = currentNode(state);
    if (!node)
        return;
    ChunkBytes& in = state.bytes;
    uint16_t count;
    uint16_t high;
    // The count's high half is dropped, so a track has at most 65535 keys. A header cut short
    // returns with the node's earlier track still in place.
    if (!takeBytes(in, TRACK_HEAD_SKIPPED) || !readU16(in, count) || !readU16(in, high))
        return;
    Track<K>& track = node->*member;
    // Pointer and count are cleared together before anything can fail, so a track never claims
    // keys it has no array for.
    delete[] track.keys;
    track.keys = nullptr;
    track.count = 0;
    // A position key takes at least 6 + 12 = 18 bytes, so a count of 50 with 100 bytes left in the
    // chunk gives 5 keys.
    const uint32_t fit = recordsThatFit(in, chunkEnd, count, KEY_HEAD_RECORD + valueSize);
    if (fit == 0)
        return;
    track.keys = new (std::nothrow) K[fit];
    if (!track.keys)
        return;
    // The count covers the whole allocation, also when a key below is cut short and the loop ends
    // early.
    track.count = fit;
    for (uint32_t i = 0; i < fit; ++i) {
        if (!readKeyHead(in, track.keys[i], zeroForFFFF) || !readValue(in, track, i))
            return;
    }
}

bool readPositionValue(ChunkBytes& in, Track<PositionKey>& track, uint32_t i)
{
    float p[3];
    if (!readFloats(in, p, 3))
        return false;
    track.keys[i].value = convertPoint(p);
    return true;
}

// The file's keys turn relative to the previous key; the stored orientation is absolute.
bool readRotationValue(ChunkBytes& in, Track<RotationKey>& track, uint32_t i)
{
    float values[4];
    if (!readFloats(in, values, 4))
        return false;
    RotationKey& key = track.keys[i];
    key.angle = values[0];
    // The axis goes through the same axis change as the positions, so the turn is about the
    // matching direction in the scene.
    key.axis = convertPoint(values + 1);
    const Quat q = quatFromAxisAngle(key.axis.x, key.axis.y, key.axis.z, key.angle);
    // Needs key i - 1 to be finished, so keys must be read in file order. Turns q0, q1, q2 are
    // stored as q0, q1 * q0 and q2 * (q1 * q0); angle and axis stay relative.
    key.orientation = i == 0 ? q : quatMultiply(q, track.keys[i - 1].orientation);
    return true;
}

bool readScaleValue(ChunkBytes& in, Track<ScaleKey>& track, uint32_t i)
{
    float s[3];
    if (!readFloats(in, s, 3))
        return false;
    // Scale factors follow the y/z exchange of convertPoint but not its sign changes, which would
    // mirror the object: (1, 2, 3) becomes (1, 3, 2).
    track.keys[i].value = {s[0], s[2], s[1]};
    return true;
}

bool readRollValue(ChunkBytes& in, Track<RollKey>& track, uint32_t i)
{
    float degrees;
    if (!readFloats(in, &degrees, 1))
        return false;
    // Degrees to radians, the last factor being 1/180: 90 becomes about 1.5708.
    track.keys[i].value = degrees * 3.1415927f * 0.0055555557f;
    return true;
}

// The first element of the kind carrying `name` as the elements stand now, or null.
template <class T>
T* elementNamed(const LoadState& state, T* Scene::*array, uint32_t Scene::*count,
                ElementKind kind, const char* name)
{
    // The scene is set only for the filling pass, so callers must first have passed startElement.
    const Scene& scene = *state.scene;
    const int64_t found = findName(state.names[kind], name, scene.*count);
    return found >= 0 ? &(scene.*array)[found] : nullptr;
}

}  // namespace

// The kind is left in the state for the header chunk inside the block, so it has to be set before
// the walk.
void readNodeBlock(LoadState& state, uint16_t id, uint64_t chunkEnd)
{
    switch (id) {
    case 0xB002: state.nodeKind = NodeKind::ObjectNode; break;
    case 0xB003: state.nodeKind = NodeKind::CameraNode; break;
    case 0xB004: state.nodeKind = NodeKind::CameraTargetNode; break;
    case 0xB005:
        state.nodeKind = NodeKind::LightNode;
        setLightContext(state);
        break;
    default: state.nodeKind = NodeKind::LightTargetNode; break;
    }
    walkChunks(state, chunkEnd);
}

void readFrameRange(LoadState& state, uint16_t, uint64_t)
{
    uint32_t start;
    uint32_t end;
    // The start frame is read only to reach the end frame; a later range chunk overwrites the
    // stored value.
    if (readU32(state.bytes, start) && readU32(state.bytes, end) && !state.counting)
        state.scene->endFrame = end;
}

void readNodeId(LoadState& state, uint16_t, uint64_t)
{
    uint16_t id;
    if (readU16(state.bytes, id) && !state.counting)
        state.nodeId = id;
}

// Creates the node that the pivot and track chunks after it fill, so they apply to this node until
// the next header.
void readNodeHeader(LoadState& state, uint16_t, uint64_t)
{
    if (!startElement(state, NodeElement))
        return;
    SceneNode* node = currentNode(state);
    node->kind = state.nodeKind;
    readName(state.bytes, node->name, sizeof node->name);
    uint16_t flags1;
    uint16_t flags2;
    uint16_t parent;
    // After a short read the node keeps its kind and name but gets no element, id or parent from
    // this chunk.
    if (!readU16(state.bytes, flags1) || !readU16(state.bytes, flags2) ||
        !readU16(state.bytes, parent))
        return;
    // The lookup happens once, here, among the elements already filled, so an object has to come
    // before its node in the file.
    switch (node->kind) {
    case NodeKind::ObjectNode:
        node->mesh = elementNamed(state, &Scene::meshes, &Scene::meshCount, MeshElement, node->name);
        break;
    // A light and its target have separate nodes that share one Light by name; cameras work the
    // same way.
    case NodeKind::LightNode:
    case NodeKind::LightTargetNode:
        node->light = elementNamed(state, &Scene::lights, &Scene::lightCount, LightElement, node->name);
        break;
    case NodeKind::CameraNode:
    case NodeKind::CameraTargetNode:
        node->camera =
            elementNamed(state, &Scene::cameras, &Scene::cameraCount, CameraElement, node->name);
        break;
    default: break;
    }
    // The id chunk is not reset after use: a header without one takes the last id read.
    node->id = state.nodeId;
    // The value -1 marks a node without a parent, which linkHierarchy passes over.
    node->parentId = parent == 0xFFFF ? -1 : parent;
}

void readPivot(LoadState& state, uint16_t, uint64_t)
{
    float p[3];
    if (!readFloats(state.bytes, p, 3))
        return;
    SceneNode* node = currentNode(state);
    if (!node || node->kind != NodeKind::ObjectNode || !node->mesh)
        return;
    const Vector3 pivot = convertPoint(p);
    // Moves the mesh's own vertices so that the pivot becomes their origin. A file pivot (1, 2, 3)
    // converts to (-1, 3, -2), so every vertex moves by (1, -3, 2). The shift adds up: a further
    // pivot chunk for the same mesh moves it again.
    transformMesh(*node->mesh, translation(-pivot.x, -pivot.y, -pivot.z));
}

void readPositionTrack(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    readTrack(state, chunkEnd, &SceneNode::positionTrack, 12, false, readPositionValue);
}

void readRotationTrack(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    // Sixteen bytes are the angle and the three axis floats that readRotationValue takes; size and
    // reader must change together.
    readTrack(state, chunkEnd, &SceneNode::rotationTrack, 16, true, readRotationValue);
}

void readScaleTrack(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    readTrack(state, chunkEnd, &SceneNode::scaleTrack, 12, false, readScaleValue);
}

void readRollTrack(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    readTrack(state, chunkEnd, &SceneNode::rollTrack, 4, false, readRollValue);
}
