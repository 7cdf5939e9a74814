// The in-memory 3DS scene: plain records in arrays sized once by the loader's counting
// pass. Points read from the file as (x, y, z) are stored as (-x, z, -y).
#pragma once

#include "anim/math.h"
#include "platform/d3d7.h"

#include <cstdint>

struct Texture;  // assets/texture.h

// Copied byte for byte into vertex buffers of format XYZ | NORMAL | TEX1 (0x112).
struct Vertex {
    Vector3 position;
    Vector3 normal;
    float u;
    float v;
};
static_assert(sizeof(Vertex) == 32);

struct Material;

struct Face {
    uint16_t vertexIndices[3];  // reversed from the file's order
    Vector3 normal;
    char materialName[52];
    Material* material;
};

struct Mesh {
    Mesh() = default;
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;
    ~Mesh();

    // Defined by the render layer (render/).
    void createVertexBuffers(IDirect3DDevice7* device);
    void draw(IDirect3DDevice7* device);

    char name[20] = {};
    IDirect3DVertexBuffer7* vertexBuffer = nullptr;
    IDirect3DVertexBuffer7* processedVertexBuffer = nullptr;
    uint32_t vertexCount = 0;
    Vertex* vertices = nullptr;
    uint32_t faceCount = 0;
    Face* faces = nullptr;
    uint16_t* indices = nullptr;  // three per face, in face order
    Material* material = nullptr;
    char materialName[100] = {};  // of the mesh's last face-material group
    uint8_t hasTexCoords = 0;
    uint8_t mixedMaterials = 0;
    // The pose; a mesh no node animates keeps this identity pose.
    Vector3 position = {0, 0, 0};
    Quat rotation = {1, 0, 0, 0};
    Vector3 scale = {1, 1, 1};
    Matrix4 worldMatrix = identityMatrix();
};

namespace MaterialFlags {
enum : uint32_t {
    TextureMap = 0x01,
    Transparent = 0x02,
    OpacityMap = 0x04,
    TwoSided = 0x08,
    Wireframe = 0x10,
};
}

struct Material {
    Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;
    ~Material();

    // Defined by the render layer (render/).
    void apply(IDirect3DDevice7* device);

    char name[20] = {};
    char textureMapName[50] = {};
    char opacityMapName[50] = {};
    uint32_t flags = 0;
    Texture* texture;  // owned; empty until the scene's textures are loaded
    D3DMATERIAL7 d3dMaterial = {};
    float shininess = 0;
    float shininessStrength = 0;
    float opacity = 0;  // 0..255
};

struct Light {
    Vector3 position = {0, 0, 0};
    char name[20] = {};
    D3DLIGHT7 d3dLight = {};
    uint8_t isSpot = 0;
    Vector3 target = {0, 0, 0};
    float hotspot = 0;
    float falloff = 0;
};

struct Camera {
    void updateViewMatrix();

    char name[20] = {};
    Vector3 position = {0, 0, 0};
    Vector3 target = {0, 0, 0};
    float roll = 0;  // radians
    float bank = 0;
    float lens = 0;
    Matrix4 viewMatrix = identityMatrix();
};

// The head every key starts with. Frames are the file's 16 low bits; -1 until read, which
// evaluation takes as 4294967295.
struct Key {
    int32_t frame = -1;
    float easeTo = 0;
    float easeFrom = 0;
    float bias = 0;
    float continuity = 0;
    float tension = 0;
};

inline float frameValue(const Key& key)
{
    return static_cast<float>(static_cast<uint32_t>(key.frame));
}

struct PositionKey : Key {
    Vector3 inTangent = {0, 0, 0};
    Vector3 outTangent = {0, 0, 0};
    Vector3 value = {0, 0, 0};
};

struct RotationKey : Key {
    Quat inTangent = {0, 0, 0, 0};
    Quat outTangent = {0, 0, 0, 0};
    float angle = 0;
    Vector3 axis = {0, 0, 0};
    Quat orientation = {0, 0, 0, 0};  // absolute, built from the file's relative keys
};

struct ScaleKey : Key {
    Vector3 value = {0, 0, 0};
};

struct RollKey : Key {
    float value = 0;  // radians
};

template <class K>
struct Track {
    Track() = default;
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;
    ~Track() { delete[] keys; }

    uint32_t count = 0;
    K* keys = nullptr;
};

namespace NodeKind {
enum : int32_t {
    Unset = 100,
    ObjectNode = 101,
    LightNode = 102,
    LightTargetNode = 103,
    CameraNode = 104,
    CameraTargetNode = 105,
};
}

struct SceneNode {
    int32_t kind = NodeKind::Unset;
    char name[20] = {};
    int32_t id = -1;
    int32_t parentId = -1;
    // The object the node animates, by kind: at most one of these is set.
    Mesh* mesh = nullptr;
    Light* light = nullptr;
    Camera* camera = nullptr;
    SceneNode* parent = nullptr;
    SceneNode* firstChild = nullptr;
    SceneNode* nextSibling = nullptr;
    Track<PositionKey> positionTrack;
    Track<RotationKey> rotationTrack;
    Track<ScaleKey> scaleTrack;
    Track<RollKey> rollTrack;
};

struct Scene {
    Scene() = default;
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    // First record whose name equals `name`, or null.
    Mesh* findMesh(const char* name) const;
    Light* findLight(const char* name) const;
    Camera* findCamera(const char* name) const;
    Material* findMaterial(const char* name) const;

    // Spline tangents of one node's tracks (anim/tracks.cpp).
    void preparePositionTrack(uint32_t nodeIndex);
    void prepareRotationTrack(uint32_t nodeIndex);

    // Poses the scene at a frame; allocates nothing (anim/evaluate.cpp).
    void evaluate(float frame);
    Vector3 samplePosition(uint32_t nodeIndex, float frame) const;
    Quat sampleRotation(uint32_t nodeIndex, float frame) const;
    Vector3 sampleScale(uint32_t nodeIndex, float frame) const;
    float sampleRoll(uint32_t nodeIndex, float frame) const;

    Mesh* meshes = nullptr;
    uint32_t meshCount = 0;
    Light* lights = nullptr;
    uint32_t lightCount = 0;
    Camera* cameras = nullptr;
    uint32_t cameraCount = 0;
    Material* materials = nullptr;
    uint32_t materialCount = 0;
    SceneNode* nodes = nullptr;
    uint32_t nodeCount = 0;
    uint32_t endFrame = 0;
};
