// The loader's inside: the state its chunk handlers share during one load, the walker,
// the reading helpers and the handlers, grouped by the records they fill.
#pragma once

#include "scene3ds/scene.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

enum ElementKind { MeshElement, LightElement, CameraElement, MaterialElement, NodeElement,
                   ELEMENT_KINDS };

// The chunk tree in memory and the read position in it. The position may pass the end
// when a chunk claims more bytes than are left; every read there fails.
struct ChunkBytes {
    const unsigned char* data = nullptr;
    uint64_t size = 0;
    uint64_t position = 0;
};

// The first element of each name, so a lookup by name costs the same however many elements
// there are and finds what a search from the array's start would. Elements are named in
// index order; those not named yet still have empty names.
struct NameIndex {
    std::unordered_map<std::string_view, uint32_t> first;  // views of the stored names
    uint32_t named = 0;                                     // elements 0 .. named-1
};

// Records that element `element` now carries the stored name `name`.
void addName(NameIndex& index, const char* name, uint32_t element);
// The first of `count` elements named `name`, or -1.
int64_t findName(const NameIndex& index, const char* name, uint32_t count);

struct LoadState {
    ChunkBytes bytes;
    bool counting = true;
    uint32_t counters[ELEMENT_KINDS] = {};          // elements seen in the counting pass
    int32_t current[ELEMENT_KINDS] = {-1, -1, -1, -1, -1};  // being filled, -1 before any
    Scene* scene = nullptr;                          // set for the filling pass
    char objectName[20] = {};                        // from the last named-object chunk
    int32_t nodeKind = 0;
    uint16_t colourContext = 0;                      // which field the next colour fills
    uint16_t mapContext = 0;                         // which map name the next file name fills
    int32_t nodeId = -1;
    int depth = 0;                                   // nesting of the walk in progress
    NameIndex names[ELEMENT_KINDS];                  // meshes, lights and cameras, as filled
};

// Chunks nested deeper than this are skipped whole; real files nest about six deep, and a
// bound keeps a crafted file from exhausting the stack.
constexpr int MAX_CHUNK_DEPTH = 64;

// Takes the state, the chunk's id and the absolute offset at which the chunk ends.
using ChunkHandler = void (*)(LoadState& state, uint16_t id, uint64_t chunkEnd);

struct ChunkRow {
    uint16_t id;
    ChunkHandler handler;  // null: walk the chunk's data as sub-chunks
};

constexpr int CHUNK_ROW_COUNT = 98;
extern const ChunkRow ChunkTable[CHUNK_ROW_COUNT];

int findChunkHandler(uint16_t id);
void walkChunks(LoadState& state, uint64_t end);

// Counts the element in the counting pass; makes it current in the filling pass. True
// when there is an element to fill.
bool startElement(LoadState& state, ElementKind kind);
// The element being filled, or null in the counting pass and before the first of its kind.
Mesh* currentMesh(const LoadState& state);
Light* currentLight(const LoadState& state);
Camera* currentCamera(const LoadState& state);
Material* currentMaterial(const LoadState& state);
SceneNode* currentNode(const LoadState& state);

// Little-endian values from bytes in memory.
inline uint16_t littleU16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

inline uint32_t littleU32(const unsigned char* bytes)
{
    return littleU16(bytes) | static_cast<uint32_t>(littleU16(bytes + 2)) << 16;
}

// The next `count` bytes, the position moved past them; null when fewer are left, the
// position then at the end, as after a short read from a file.
inline const unsigned char* takeBytes(ChunkBytes& in, uint64_t count)
{
    if (in.position >= in.size)
        return nullptr;
    if (in.size - in.position < count) {
        in.position = in.size;
        return nullptr;
    }
    const unsigned char* at = in.data + in.position;
    in.position += count;
    return at;
}

// Reads that are false when the bytes run out.
inline bool readU16(ChunkBytes& in, uint16_t& value)
{
    const unsigned char* at = takeBytes(in, 2);
    if (!at)
        return false;
    value = littleU16(at);
    return true;
}

inline bool readU32(ChunkBytes& in, uint32_t& value)
{
    const unsigned char* at = takeBytes(in, 4);
    if (!at)
        return false;
    value = littleU32(at);
    return true;
}

// Reads the floats one by one: those before a short read are kept.
inline bool readFloats(ChunkBytes& in, float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        uint32_t bits;
        if (!readU32(in, bits))
            return false;
        std::memcpy(&values[i], &bits, sizeof bits);
    }
    return true;
}

// Reads a NUL-terminated string, keeping what fits in `capacity` bytes (terminator
// included) and dropping the rest; `text` may be null to skip the string. A string the
// bytes end in is read to the end.
void readName(ChunkBytes& in, char* text, size_t capacity);
void skipString(ChunkBytes& in);
// Copies `source` into a field of `capacity` bytes, cut to fit and NUL-terminated.
void copyName(char* field, size_t capacity, const char* source);
// Names the element being filled from the last named-object chunk and indexes the name.
void nameCurrentElement(LoadState& state, ElementKind kind, char* field, size_t capacity);
// How many records of `recordSize` bytes fit between the read position and `end`, so a
// count read from the file never allocates more than its chunk can hold.
uint32_t recordsThatFit(const ChunkBytes& in, uint64_t end, uint32_t count, uint32_t recordSize);

// The file's (x, y, z) in the scene's axes.
Vector3 convertPoint(const float p[3]);
// Every vertex position p becomes p * m, with p = (x, y, z, 1) and no division by w.
void transformMesh(Mesh& mesh, const Matrix4& m);

// Passes over the chunk and all it holds. Also serves the chunks whose data the format
// reads and drops (smoothing groups, a few light and map parameters): the walker seeks to
// the chunk's end whatever a handler reads, so reading them changes nothing. The same
// holds for the field-of-view, morph and hide tracks, which store nothing.
void skipChunk(LoadState& state, uint16_t id, uint64_t chunkEnd);

// Objects and meshes.
void readNamedObject(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readTriangleMesh(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readVertexList(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readFaceList(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readFaceMaterialGroup(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readTexCoords(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readObjectMatrix(LoadState& state, uint16_t id, uint64_t chunkEnd);

// Materials, colours and percentages.
void readMaterialName(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readColourBlock(LoadState& state, uint16_t id, uint64_t chunkEnd);
// The two-sided and wireframe blocks: each sets its flag on the current material.
void readMaterialFlagBlock(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readMapBlock(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readFloatColour(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readByteColour(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readPercentage(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readMapFileName(LoadState& state, uint16_t id, uint64_t chunkEnd);
// Points the colour context at the current light (set by light-node blocks).
void setLightContext(LoadState& state);

// Lights and cameras.
void readLight(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readSpotlight(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readCamera(LoadState& state, uint16_t id, uint64_t chunkEnd);

// Keyframer.
void readNodeBlock(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readFrameRange(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readNodeId(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readNodeHeader(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readPivot(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readPositionTrack(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readRotationTrack(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readScaleTrack(LoadState& state, uint16_t id, uint64_t chunkEnd);
void readRollTrack(LoadState& state, uint16_t id, uint64_t chunkEnd);

// Linking after the filling pass.
void linkScene(Scene& scene);
