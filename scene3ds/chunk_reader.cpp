/*
 * Reads a 3DS chunk tree from memory into a Scene in two passes over the same bytes. The first
 * pass counts the elements, allocateScene makes arrays of those sizes, the second pass fills them,
 * and linkScene runs last. walkChunks drives both passes, looking up each id in ChunkTable and
 * calling its handler or descending into the chunk. LoadState carries the read position, the pass,
 * the current indices and the names from one handler to the next.
 */
#include "scene3ds/chunks.h"
#include "scene3ds/load.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// A null handler makes walkChunks descend into the chunk, while an id with no row is stepped over
// whole. The rows must number CHUNK_ROW_COUNT: missing ones would be zero-filled and turn id 0
// into a container.
const ChunkRow ChunkTable[CHUNK_ROW_COUNT] = {
    // Containers whose data is a sequence of sub-chunks.
    {0x4D4D, nullptr}, {0x3D3D, nullptr}, {0xC23D, nullptr}, {0x3DAA, nullptr},
    {0x2D2D, nullptr}, {0x2D3D, nullptr}, {0x1200, nullptr}, {0x2100, nullptr},
    {0x4F00, nullptr}, {0xAFFF, nullptr}, {0xA052, nullptr}, {0xA053, nullptr},
    {0xA084, nullptr}, {0xA204, nullptr}, {0xA220, nullptr}, {0xA230, nullptr},
    {0xA33A, nullptr}, {0xA33C, nullptr}, {0xA33D, nullptr}, {0xA33E, nullptr},
    {0xA340, nullptr}, {0xA342, nullptr}, {0xA344, nullptr}, {0xA346, nullptr},
    {0xA348, nullptr}, {0xA34A, nullptr}, {0xA34C, nullptr}, {0xB000, nullptr},
    {0xB001, nullptr}, {0xB007, nullptr},
    // Passed over with everything nested in them, or data read and dropped.
    {0x4111, skipChunk}, {0x4165, skipChunk}, {0x4170, skipChunk}, {0x7001, skipChunk},
    {0xA083, skipChunk}, {0xA088, skipChunk}, {0xA08A, skipChunk}, {0xA08C, skipChunk},
    {0xA08E, skipChunk},
    {0x4659, skipChunk}, {0x465A, skipChunk}, {0x465B, skipChunk},
    {0xA087, skipChunk}, {0xA353, skipChunk}, {0xA354, skipChunk},
    {0xA356, skipChunk}, {0xA358, skipChunk}, {0xA35A, skipChunk},
    {0xA35C, skipChunk}, {0xA100, skipChunk}, {0xA351, skipChunk},
    // Colours and percentages.
    {0x0010, readFloatColour}, {0x0011, readByteColour}, {0xA360, readByteColour},
    {0xA362, readByteColour}, {0xA364, readByteColour}, {0xA366, readByteColour},
    {0xA368, readByteColour}, {0x0030, readPercentage},
    // Objects and meshes.
    {0x4000, readNamedObject}, {0x4100, readTriangleMesh}, {0x4110, readVertexList},
    {0x4120, readFaceList}, {0x4130, readFaceMaterialGroup}, {0x4140, readTexCoords},
    {0x4150, skipChunk}, {0x4160, readObjectMatrix},
    // Lights and cameras.
    {0x4600, readLight}, {0x4610, readSpotlight}, {0x4700, readCamera},
    // Materials.
    {0xA000, readMaterialName}, {0xA010, readColourBlock}, {0xA020, readColourBlock},
    {0xA030, readColourBlock}, {0xA040, readColourBlock}, {0xA041, readColourBlock},
    {0xA050, readColourBlock}, {0xA081, readMaterialFlagBlock},
    {0xA085, readMaterialFlagBlock}, {0xA200, readMapBlock}, {0xA210, readMapBlock},
    {0xA300, readMapFileName},
    // Keyframer.
    {0xB002, readNodeBlock}, {0xB003, readNodeBlock}, {0xB004, readNodeBlock},
    {0xB005, readNodeBlock}, {0xB006, readNodeBlock}, {0xB008, readFrameRange},
    {0xB010, readNodeHeader}, {0xB013, readPivot}, {0xB020, readPositionTrack},
    {0xB021, readRotationTrack}, {0xB022, readScaleTrack}, {0xB024, readRollTrack},
    {0xB023, skipChunk}, {0xB026, skipChunk}, {0xB029, skipChunk},
    {0xB030, readNodeId},
};

int findChunkHandler(uint16_t id)
{
    // Every chunk of a load passes here: one row number per possible id, built on first
    // use, keeps the look-up from growing with the table.
    static const std::array<int8_t, 65536> rows = [] {
        std::array<int8_t, 65536> byId;
        byId.fill(-1);
        // Going from the last row to the first lets the earliest row win if an id occurs twice: of
        // rows 3 and 9, row 3 is written last.
        for (int row = CHUNK_ROW_COUNT - 1; row >= 0; --row)
            byId[ChunkTable[row].id] = static_cast<int8_t>(row);
        return byId;
    }();
    // Row numbers are stored in eight signed bits, with -1 for an unknown id, so a longer table
    // needs a wider type.
    static_assert(CHUNK_ROW_COUNT <= INT8_MAX);
    return rows[id];
}

void walkChunks(LoadState& state, uint64_t end)
{
    // Bounds the recursion however deeply the data nests. Chunks below the limit are not read, and
    // the calling level still moves on to the end of their parent.
    if (state.depth == MAX_CHUNK_DEPTH)
        return;
    ++state.depth;
    ChunkBytes& in = state.bytes;
    while (in.position < end) {
        const uint64_t start = in.position;
        uint16_t id;
        uint32_t length;
        // A zero length would put the position back on this header and loop for ever. Any other
        // length advances by at least one byte, so the walk ends.
        if (!readU16(in, id) || !readU32(in, length) || length == 0)
            break;
        // The length includes the six-byte header: a chunk at 100 with length 20 has its data from
        // 106 and ends at 120. The 64-bit sum can't wrap, even for a length near 4 GiB.
        const uint64_t chunkEnd = start + length;
        const int row = findChunkHandler(id);
        if (row >= 0) {
            if (ChunkTable[row].handler)
                ChunkTable[row].handler(state, id, chunkEnd);
            else
                walkChunks(state, chunkEnd);
        }
        // Set whatever the handler consumed, so one that reads too little or too much can't
        // misplace the next chunk. This is also what lets skipChunk be empty.
        in.position = chunkEnd;
    }
    --state.depth;
}

void skipChunk(LoadState&, uint16_t, uint64_t) {}


namespace {

uint32_t elementCount(const LoadState& state, ElementKind kind)
{
    const Scene& scene = *state.scene;
    switch (kind) {
    case MeshElement: return scene.meshCount;
    case LightElement: return scene.lightCount;
    case CameraElement: return scene.cameraCount;
    case MaterialElement: return scene.materialCount;
    default: return scene.nodeCount;
    }
}

// The index of the element being filled, or -1 when there is none to write to.
int32_t currentIndex(const LoadState& state, ElementKind kind)
{
    // No arrays exist during the counting pass, so the functions that return the current element
    // give null until the second pass.
    if (state.counting)
        return -1;
    const int32_t index = state.current[kind];
    return index >= 0 && static_cast<uint32_t>(index) < elementCount(state, kind) ? index : -1;
}

// A valid index implies the filling pass, so the scene is set.
template <class T>
T* currentElement(const LoadState& state, T* Scene::*array, ElementKind kind)
{
    const int32_t index = currentIndex(state, kind);
    return index >= 0 ? &(state.scene->*array)[index] : nullptr;
}

template <class T>
bool allocateArray(T*& array, uint32_t& count, uint32_t wanted)
{
    // A failed allocation gives null instead of throwing, and the count is set only on success, so
    // it never promises elements that aren't there. Zero elements still give a non-null array, so
    // a scene without lights, say, is no failure.
    array = new (std::nothrow) T[wanted];
    if (!array)
        return false;
    count = wanted;
    return true;
}

// The element arrays, in the order meshes, lights, cameras, nodes, materials.
bool allocateScene(LoadState& state, Scene& scene)
{
    const uint32_t* counters = state.counters;
    return allocateArray(scene.meshes, scene.meshCount, counters[MeshElement]) &&
           allocateArray(scene.lights, scene.lightCount, counters[LightElement]) &&
           allocateArray(scene.cameras, scene.cameraCount, counters[CameraElement]) &&
           allocateArray(scene.nodes, scene.nodeCount, counters[NodeElement]) &&
           allocateArray(scene.materials, scene.materialCount, counters[MaterialElement]);
}

}  // namespace

bool startElement(LoadState& state, ElementKind kind)
{
    if (state.counting) {
        ++state.counters[kind];
        return false;
    }
    // The index moves on before use, so it has to start at -1 for the first element to land in
    // slot 0. False means there is nothing to fill, either because this pass counts or because the
    // array has no such slot.
    ++state.current[kind];
    return currentIndex(state, kind) >= 0;
}

Mesh* currentMesh(const LoadState& state)
{
    return currentElement(state, &Scene::meshes, MeshElement);
}

Light* currentLight(const LoadState& state)
{
    return currentElement(state, &Scene::lights, LightElement);
}

Camera* currentCamera(const LoadState& state)
{
    return currentElement(state, &Scene::cameras, CameraElement);
}

Material* currentMaterial(const LoadState& state)
{
    return currentElement(state, &Scene::materials, MaterialElement);
}

SceneNode* currentNode(const LoadState& state)
{
    return currentElement(state, &Scene::nodes, NodeElement);
}

void readName(ChunkBytes& in, char* text, size_t capacity)
{
    // The position can lie beyond the data, since walkChunks moves it to whatever end a chunk
    // declares; the name is then empty and the position stays.
    const uint64_t left = in.position < in.size ? in.size - in.position : 0;
    const unsigned char* at = left > 0 ? in.data + in.position : nullptr;
    const auto* nul =
        left > 0 ? static_cast<const unsigned char*>(std::memchr(at, 0, left)) : nullptr;
    const uint64_t length = nul ? static_cast<uint64_t>(nul - at) : left;
    if (capacity > 0) {
        // The copy is cut to fit but the whole string is consumed: with capacity 4, "abcdef" is
        // stored as "abc" and the position moves 7 bytes, terminator included. A string without a
        // terminator runs to the end of the data.
        const size_t kept = length < capacity - 1 ? static_cast<size_t>(length) : capacity - 1;
        if (kept > 0)
            std::memcpy(text, at, kept);
        text[kept] = 0;
    }
    if (left > 0)
        in.position += nul ? length + 1 : length;
}

void skipString(ChunkBytes& in)
{
    // A capacity of 0 is the one case in which readName accepts a null buffer, since it then
    // writes nothing.
    readName(in, nullptr, 0);
}

void copyName(char* field, size_t capacity, const char* source)
{
    // The capacity must be at least 1, as 0 would wrap round to a huge limit.
    const size_t length = strnlen(source, capacity - 1);
    std::memcpy(field, source, length);
    field[length] = 0;
}

void nameCurrentElement(LoadState& state, ElementKind kind, char* field, size_t capacity)
{
    copyName(field, capacity, state.objectName);
    // Indexed as stored in the field, after any cutting, so look-ups match what the element holds.
    // The element must have been started in the filling pass, or the index would not be a valid
    // one.
    addName(state.names[kind], field, static_cast<uint32_t>(state.current[kind]));
}

void addName(NameIndex& index, const char* name, uint32_t element)
{
    // An existing entry is kept, so a repeated name goes on finding the first element that had it.
    index.first.try_emplace(name, element);
    index.named = element + 1;
}

int64_t findName(const NameIndex& index, const char* name, uint32_t count)
{
    const auto found = index.first.find(name);
    if (found != index.first.end())
        return found->second;
    // Elements are named in rising order, so those from `named` on have no name, and an empty name
    // finds the first of them. With 0 to 2 named out of 5 that is 3; with all 5 named it is -1.
    return name[0] == 0 && index.named < count ? static_cast<int64_t>(index.named) : -1;
}

uint32_t recordsThatFit(const ChunkBytes& in, uint64_t end, uint32_t count, uint32_t recordSize)
{
    if (in.position >= end)
        return 0;
    // A declared count is held to the whole records left in the chunk: 100 bytes of 12-byte
    // records fit 8, so a count of 20 becomes 8 while 5 stays 5.
    const uint64_t fit = (end - in.position) / recordSize;
    return count < fit ? count : static_cast<uint32_t>(fit);
}

Vector3 convertPoint(const float p[3])
{
    // Turns the file's z-up axes into y-up ones: (1, 2, 3) becomes (-1, 3, -2). The mapping also
    // mirrors, changing right-handed coordinates into left-handed, so it can't be replaced by a
    // rotation.
    return {-p[0], p[2], -p[1]};
}

// Returns 0 only when an array can't be allocated. Data that is cut short or holds no known chunk
// still gives 1, with whatever was read, possibly an empty scene.
int loadSceneFromBytes(const unsigned char* data, size_t size, Scene& scene)
{
    LoadState state;
    state.bytes = {data, size, 0};
    walkChunks(state, size);

    // What the counting pass leaves in the contexts, node kind and node id carries over.
    state.counting = false;
    state.scene = &scene;
    if (!allocateScene(state, scene))
        return 0;
    // The second pass must start from the same byte as the first, because the arrays were sized by
    // what that one met.
    state.bytes.position = 0;
    walkChunks(state, size);

    linkScene(scene);
    return 1;
}

namespace {

// Reads up to `wanted` bytes from the stream's position into one buffer and loads them.
// The buffer holds no more than the file has past that position, whatever size an entry
// declares.
int loadSceneFromStream(FILE* stream, uint64_t wanted, Scene& scene)
{
    // The start need not be 0, since a pack entry begins partway through its file.
    const long start = std::ftell(stream);
    if (start < 0 || std::fseek(stream, 0, SEEK_END) != 0)
        return 0;
    const long end = std::ftell(stream);
    if (end < start || std::fseek(stream, start, SEEK_SET) != 0)
        return 0;
    const uint64_t left = static_cast<uint64_t>(end - start);
    const size_t size = static_cast<size_t>(wanted < left ? wanted : left);
    std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[size > 0 ? size : 1]);
    if (!data)
        return 0;
    // The count actually read is passed on, so a short read loads only the bytes that arrived. The
    // buffer is freed on return, so nothing in the scene may point into it.
    return loadSceneFromBytes(data.get(), std::fread(data.get(), 1, size, stream), scene);
}

}  // namespace

int loadScene(const char* packPath, const PackEntry* directory, const char* entryName,
              Scene& scene)
{
    uint32_t size = 0;
    FILE* stream = openPackEntry(packPath, directory, entryName, &size);
    if (!stream)
        return 0;
    // Loading starts wherever the stream stands, so openPackEntry has to leave it at the entry's
    // first byte.
    const int result = loadSceneFromStream(stream, size, scene);
    std::fclose(stream);
    return result;
}

int loadSceneFile(const char* path, Scene& scene)
{
    FILE* stream = std::fopen(path, "rb");
    if (!stream)
        return 0;
    // Asks for more than a file can hold, so the limit becomes the file's own size.
    const int result = loadSceneFromStream(stream, UINT64_MAX, scene);
    std::fclose(stream);
    return result;
}
