// The loader's inside: the state its chunk handlers share during one load, the walker,
// the reading helpers and the handlers, grouped by the records they fill.
#pragma once

#include "scene3ds/scene.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

enum ElementKind { MeshElement, LightElement, CameraElement, MaterialElement, NodeElement,
                   ELEMENT_KINDS };

struct LoadState {
    FILE* stream = nullptr;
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
};

// Chunks nested deeper than this are skipped whole; real files nest about six deep, and a
// bound keeps a crafted file from exhausting the stack.
constexpr int MAX_CHUNK_DEPTH = 64;

// Takes the state, the chunk's id and the absolute offset at which the chunk ends.
using ChunkHandler = void (*)(LoadState& state, uint16_t id, long chunkEnd);

struct ChunkRow {
    uint16_t id;
    ChunkHandler handler;  // null: walk the chunk's data as sub-chunks
};

constexpr int CHUNK_ROW_COUNT = 98;
extern const ChunkRow ChunkTable[CHUNK_ROW_COUNT];

int findChunkHandler(uint16_t id);
void walkChunks(LoadState& state, long end);

// Counts the element in the counting pass; makes it current in the filling pass. True
// when there is an element to fill.
bool startElement(LoadState& state, ElementKind kind);
// The element being filled, or null in the counting pass and before the first of its kind.
Mesh* currentMesh(const LoadState& state);
Light* currentLight(const LoadState& state);
Camera* currentCamera(const LoadState& state);
Material* currentMaterial(const LoadState& state);
SceneNode* currentNode(const LoadState& state);

// Little-endian: from bytes in memory, and reads from the stream that are false on a
// short read.
inline uint16_t littleU16(const unsigned char* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}
bool readU16(FILE* stream, uint16_t& value);
bool readU32(FILE* stream, uint32_t& value);
bool readFloats(FILE* stream, float* values, int count);
// Reads a NUL-terminated string, keeping what fits in `capacity` bytes (terminator
// included) and dropping the rest; `text` may be null to skip the string.
void readName(FILE* stream, char* text, size_t capacity);
void skipString(FILE* stream);
// Copies `source` into a field of `capacity` bytes, cut to fit and NUL-terminated.
void copyName(char* field, size_t capacity, const char* source);
// How many records of `recordSize` bytes fit between the stream position and `end`, so a
// count read from the file never allocates more than its chunk can hold.
uint32_t recordsThatFit(FILE* stream, long end, uint32_t count, uint32_t recordSize);

// The file's (x, y, z) in the scene's axes.
Vector3 convertPoint(const float p[3]);
// Every vertex position p becomes p * m, with p = (x, y, z, 1) and no division by w.
void transformMesh(Mesh& mesh, const Matrix4& m);

// Passes over the chunk and all it holds. Also serves the chunks whose data the format
// reads and drops (smoothing groups, a few light and map parameters): the walker seeks to
// the chunk's end whatever a handler reads, so reading them changes nothing. The same
// holds for the field-of-view, morph and hide tracks, which store nothing.
void skipChunk(LoadState& state, uint16_t id, long chunkEnd);

// Objects and meshes.
void readNamedObject(LoadState& state, uint16_t id, long chunkEnd);
void readTriangleMesh(LoadState& state, uint16_t id, long chunkEnd);
void readVertexList(LoadState& state, uint16_t id, long chunkEnd);
void readFaceList(LoadState& state, uint16_t id, long chunkEnd);
void readFaceMaterialGroup(LoadState& state, uint16_t id, long chunkEnd);
void readTexCoords(LoadState& state, uint16_t id, long chunkEnd);
void readObjectMatrix(LoadState& state, uint16_t id, long chunkEnd);

// Materials, colours and percentages.
void readMaterialName(LoadState& state, uint16_t id, long chunkEnd);
void readColourBlock(LoadState& state, uint16_t id, long chunkEnd);
// The two-sided and wireframe blocks: each sets its flag on the current material.
void readMaterialFlagBlock(LoadState& state, uint16_t id, long chunkEnd);
void readMapBlock(LoadState& state, uint16_t id, long chunkEnd);
void readFloatColour(LoadState& state, uint16_t id, long chunkEnd);
void readByteColour(LoadState& state, uint16_t id, long chunkEnd);
void readPercentage(LoadState& state, uint16_t id, long chunkEnd);
void readMapFileName(LoadState& state, uint16_t id, long chunkEnd);
// Points the colour context at the current light (set by light-node blocks).
void setLightContext(LoadState& state);

// Lights and cameras.
void readLight(LoadState& state, uint16_t id, long chunkEnd);
void readSpotlight(LoadState& state, uint16_t id, long chunkEnd);
void readCamera(LoadState& state, uint16_t id, long chunkEnd);

// Keyframer.
void readNodeBlock(LoadState& state, uint16_t id, long chunkEnd);
void readFrameRange(LoadState& state, uint16_t id, long chunkEnd);
void readNodeId(LoadState& state, uint16_t id, long chunkEnd);
void readNodeHeader(LoadState& state, uint16_t id, long chunkEnd);
void readPivot(LoadState& state, uint16_t id, long chunkEnd);
void readPositionTrack(LoadState& state, uint16_t id, long chunkEnd);
void readRotationTrack(LoadState& state, uint16_t id, long chunkEnd);
void readScaleTrack(LoadState& state, uint16_t id, long chunkEnd);
void readRollTrack(LoadState& state, uint16_t id, long chunkEnd);

// Linking after the filling pass.
void linkScene(Scene& scene);
