// vesk-scene: loads a 3DS scene (a loose file, or a pack entry as the show loads it),
// poses it at the frames asked for, and prints everything as one JSON document.
#include "scene3ds/load.h"
#include "common/command_line.h"
#include "platform/file_names.h"
#include "tools/scene/json_writer.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Prints a pointer into one of the scene's arrays as its index, as an address would mean nothing
// to a reader: a pointer to the third element gives 2. `element` must be null or point into
// `array`, or the subtraction has no meaning.
template <class T>
void indexOrNull(JsonWriter& json, const char* name, const T* element, const T* array)
{
    json.key(name);
    if (element)
        json.value(static_cast<int64_t>(element - array));
    else
        json.null();
}

void vector3(JsonWriter& json, const char* name, Vector3 v)
{
    json.key(name);
    // Reads three floats on from x, so x, y and z must lie next to each other in that order.
    json.floats(&v.x, 3);
}

void quat(JsonWriter& json, const char* name, Quat q)
{
    json.key(name);
    // Starts at w, so w is the first of the four numbers printed.
    json.floats(&q.w, 4);
}

void colour(JsonWriter& json, const char* name, D3DCOLORVALUE c)
{
    json.key(name);
    json.floats(&c.r, 4);
}

void matrix(JsonWriter& json, const char* name, const Matrix4& m)
{
    json.key(name);
    // The sixteen floats go out as they lie in memory, m[0][0], m[0][1] and so on, the first index
    // changing slowest.
    json.floats(&m.m[0][0], 16);
}

void number(JsonWriter& json, const char* name, float v)
{
    json.key(name);
    json.value(static_cast<double>(v));
}

void integer(JsonWriter& json, const char* name, int64_t v)
{
    json.key(name);
    json.value(v);
}

void text(JsonWriter& json, const char* name, const char* v)
{
    json.key(name);
    json.value(v);
}

// The fields that all kinds of key share. They come first in each key's object; the keyBody
// overload for the key's type adds the rest.
void keyHead(JsonWriter& json, const Key& key)
{
    integer(json, "frame", key.frame);
    number(json, "tension", key.tension);
    number(json, "continuity", key.continuity);
    number(json, "bias", key.bias);
    number(json, "easeTo", key.easeTo);
    number(json, "easeFrom", key.easeFrom);
}

// The overloads of keyBody are picked by key type inside `track`, so a new kind of key needs its
// own overload here before its track will compile.
void keyBody(JsonWriter& json, const PositionKey& key)
{
    vector3(json, "value", key.value);
    vector3(json, "inTangent", key.inTangent);
    vector3(json, "outTangent", key.outTangent);
}

void keyBody(JsonWriter& json, const RotationKey& key)
{
    number(json, "angle", key.angle);
    vector3(json, "axis", key.axis);
    quat(json, "orientation", key.orientation);
    quat(json, "inTangent", key.inTangent);
    quat(json, "outTangent", key.outTangent);
}

void keyBody(JsonWriter& json, const ScaleKey& key)
{
    vector3(json, "value", key.value);
}

void keyBody(JsonWriter& json, const RollKey& key)
{
    number(json, "value", key.value);
}

// An array under `name` holding one object per element, its fields written by `fields`.
template <class T, class Fields>
void objects(JsonWriter& json, const char* name, const T* elements, uint32_t count, Fields fields)
{
    json.key(name);
    json.beginArray();
    // With a count of 0 the elements are never touched and the array is printed empty. The braces
    // are written here, so `fields` must write only keys with their values.
    for (uint32_t i = 0; i < count; ++i) {
        json.beginObject();
        fields(elements[i]);
        json.endObject();
    }
    json.endArray();
}

template <class K>
void track(JsonWriter& json, const char* name, const Track<K>& t)
{
    objects(json, name, t.keys, t.count, [&](const K& key) {
        keyHead(json, key);
        keyBody(json, key);
    });
}

void meshes(JsonWriter& json, const Scene& scene)
{
    objects(json, "meshes", scene.meshes, scene.meshCount, [&](const Mesh& mesh) {
        text(json, "name", mesh.name);
        text(json, "materialName", mesh.materialName);
        // The index of the material the mesh points to, printed beside the name; null when the
        // mesh points to none.
        indexOrNull(json, "material", mesh.material, scene.materials);
        integer(json, "hasTexCoords", mesh.hasTexCoords);
        integer(json, "mixedMaterials", mesh.mixedMaterials);
        json.key("vertices");
        json.beginArray();
        // One array of eight floats per vertex, read straight on from position.x. This leans on
        // the vertex's memory layout: moving or adding a member within those eight floats changes
        // what is printed without any compile error.
        for (uint32_t v = 0; v < mesh.vertexCount; ++v)
            json.floats(&mesh.vertices[v].position.x, 8);
        json.endArray();
        objects(json, "faces", mesh.faces, mesh.faceCount, [&](const Face& face) {
            json.key("indices");
            // Inlined, so that a face's indices take one line instead of one line each.
            json.beginArray(true);
            for (uint16_t index : face.vertexIndices)
                json.value(static_cast<int64_t>(index));
            json.endArray();
            vector3(json, "normal", face.normal);
            text(json, "materialName", face.materialName);
            indexOrNull(json, "material", face.material, scene.materials);
        });
    });
}

void materials(JsonWriter& json, const Scene& scene)
{
    objects(json, "materials", scene.materials, scene.materialCount, [&](const Material& m) {
        text(json, "name", m.name);
        text(json, "textureMapName", m.textureMapName);
        text(json, "opacityMapName", m.opacityMapName);
        integer(json, "flags", m.flags);
        colour(json, "ambient", m.d3dMaterial.dcvAmbient);
        colour(json, "diffuse", m.d3dMaterial.dcvDiffuse);
        colour(json, "specular", m.d3dMaterial.dcvSpecular);
        colour(json, "emissive", m.d3dMaterial.dcvEmissive);
        number(json, "power", m.d3dMaterial.dvPower);
        number(json, "shininess", m.shininess);
        number(json, "shininessStrength", m.shininessStrength);
        number(json, "opacity", m.opacity);
    });
}

void lights(JsonWriter& json, const Scene& scene)
{
    objects(json, "lights", scene.lights, scene.lightCount, [&](const Light& l) {
        text(json, "name", l.name);
        vector3(json, "position", l.position);
        integer(json, "isSpot", l.isSpot);
        vector3(json, "target", l.target);
        number(json, "hotspot", l.hotspot);
        number(json, "falloff", l.falloff);
        colour(json, "diffuse", l.d3dLight.dcvDiffuse);
    });
}

void cameras(JsonWriter& json, const Scene& scene)
{
    objects(json, "cameras", scene.cameras, scene.cameraCount, [&](const Camera& c) {
        text(json, "name", c.name);
        vector3(json, "position", c.position);
        vector3(json, "target", c.target);
        number(json, "bank", c.bank);
        number(json, "lens", c.lens);
    });
}

// The nodes are printed as a flat array, with the tree given by indices into that same array. A
// reader walks a node's children by going to firstChild and then following nextSibling until it is
// null.
void nodes(JsonWriter& json, const Scene& scene)
{
    objects(json, "nodes", scene.nodes, scene.nodeCount, [&](const SceneNode& n) {
        integer(json, "kind", n.kind);
        text(json, "name", n.name);
        integer(json, "id", n.id);
        integer(json, "parentId", n.parentId);
        // The index belongs to the array of whichever pointer is set, looked for in the order
        // mesh, light, camera. A node with none of them ends in the camera case and prints null.
        // The index alone does not tell which array it refers to.
        if (n.mesh)
            indexOrNull(json, "object", n.mesh, scene.meshes);
        else if (n.light)
            indexOrNull(json, "object", n.light, scene.lights);
        else
            indexOrNull(json, "object", n.camera, scene.cameras);
        indexOrNull(json, "parent", n.parent, scene.nodes);
        indexOrNull(json, "firstChild", n.firstChild, scene.nodes);
        indexOrNull(json, "nextSibling", n.nextSibling, scene.nodes);
        // The four tracks are printed for every node whatever it stands for; a track without keys
        // becomes an empty array.
        track(json, "positionTrack", n.positionTrack);
        track(json, "rotationTrack", n.rotationTrack);
        track(json, "scaleTrack", n.scaleTrack);
        track(json, "rollTrack", n.rollTrack);
    });
}

// Prints what the last scene.evaluate left in the scene and computes nothing itself. `frame` is
// only the label, so the caller must have evaluated the scene at that same frame just before.
void pose(JsonWriter& json, const Scene& scene, float frame)
{
    json.beginObject();
    number(json, "frame", frame);
    objects(json, "meshes", scene.meshes, scene.meshCount, [&](const Mesh& m) {
        vector3(json, "position", m.position);
        quat(json, "rotation", m.rotation);
        vector3(json, "scale", m.scale);
        matrix(json, "worldMatrix", m.worldMatrix);
    });
    json.key("lights");
    json.beginArray();
    // Bare position triples without names, in the order of the document's "lights" array, so the
    // two are matched by index.
    for (uint32_t i = 0; i < scene.lightCount; ++i)
        json.floats(&scene.lights[i].position.x, 3);
    json.endArray();
    json.key("camera");
    // Only the first camera is posed in the output. The test also guards the read of cameras[0],
    // which does not exist in a scene without cameras; such a scene prints null.
    if (scene.cameraCount > 0) {
        const Camera& c = scene.cameras[0];
        json.beginObject();
        vector3(json, "position", c.position);
        vector3(json, "target", c.target);
        number(json, "roll", c.roll);
        matrix(json, "viewMatrix", c.viewMatrix);
        json.endObject();
    } else {
        json.null();
    }
    json.endObject();
}

// Prints the names of the directory rows the pack covers.
void listEntries(const char* pack)
{
    for (int row = 0; row < PACK_ENTRY_COUNT; ++row) {
        uint32_t size = 0;
        // A row counts as covered when its entry can be opened. The stream is closed at once, as
        // only the name is wanted, and names come out in directory order.
        if (FILE* stream = openPackEntry(pack, PackDirectory, PackDirectory[row].name, &size)) {
            std::fclose(stream);
            std::printf("%s\n", PackDirectory[row].name);
        }
    }
}

bool isReadableFile(const char* path)
{
    // With an error code given, a path that is missing or cannot be examined yields false instead
    // of an exception. The test for a regular file comes first because some systems let a folder
    // be opened for reading.
    std::error_code problem;
    if (!std::filesystem::is_regular_file(platform::pathOf(path), problem))
        return false;
    // Opening it for real also finds a file that exists but may not be read.
    FILE* file = platform::openFile(path, "rb");
    if (file)
        std::fclose(file);
    return file != nullptr;
}

}  // namespace

// Each check runs before the next step relies on it: the arguments, the source file, the entry,
// the first two bytes, then the load. The JSON is printed only after all of them have passed, so a
// failed run leaves no partial document on standard output.
int main(int argc, char** argv)
{
    platform::useUtf8Arguments(argc, argv);
    std::string file, pack, entry;
    bool list = false;
    std::vector<float> frames;
    const CommandLine line {
        "vesk-scene",
        "[FILE.3ds]",
        "Loads a 3DS scene, a loose file or a pack entry as the show loads it, and prints it as JSON.",
        {
            {"--pack", "FILE", "read the scene from this pack (datas.pac) instead of a loose file", storeText(pack)},
            {"--entry", "NAME", "the pack entry to read (with --pack)", storeText(entry)},
            {"--list", "", "print the names of the entries the pack holds (with --pack)",
             storeFlag(list)},
            {"--frames", "F1,F2,...", "also print the scene posed at these animation frames",
             [&](const std::string& value) { return parseNumberList(value, frames); },
             "numbers separated by commas"},
        },
        storeOneOperand(file),
    };
    if (const std::optional<int> status = parseCommandLine(line, argc, argv))
        return *status;
    // A list needs the pack and nothing else to read. Otherwise the first comparison rejects both
    // sources at once or neither, and the second rejects a pack without an entry or an entry
    // without a pack. With --pack alone, `file` and `pack` differ in emptiness, which passes, but
    // so do `pack` and `entry`, which is an error.
    if (list ? pack.empty() || !file.empty() || !entry.empty()
             : file.empty() == pack.empty() || pack.empty() != entry.empty())
        return usageError(line, "give either FILE.3ds, or --pack with --entry or --list");

    const std::string& source = file.empty() ? pack : file;
    // Checked apart from the entry, so that a pack that cannot be read is not reported below as
    // one that lacks the entry.
    if (!isReadableFile(source.c_str())) {
        std::fprintf(stderr, "vesk-scene: cannot open %s%s\n", file.empty() ? "the pack " : "", source.c_str());
        return 1;
    }
    if (list) {
        listEntries(pack.c_str());
        return finishStandardOutput(line);
    }
    uint32_t size = 0;
    FILE* stream = file.empty() ? openPackEntry(pack.c_str(), PackDirectory, entry.c_str(), &size)
                                : platform::openFile(file, "rb");
    if (!stream) {
        std::fprintf(stderr, "vesk-scene: %s holds no entry %s\n", pack.c_str(), entry.c_str());
        return 1;
    }
    // The loader reads any bytes as far as they go; a file of another kind would print as an
    // empty scene. A 3DS file opens with its main chunk's id, 0x4D4D.
    unsigned char id[2] = {};
    const bool scene3ds = std::fread(id, 1, 2, stream) == 2 && id[0] == 0x4D && id[1] == 0x4D;
    // The loaders below are given names, not this stream, so it has served its purpose once the
    // two bytes are read.
    std::fclose(stream);
    if (!scene3ds) {
        std::fprintf(stderr, "vesk-scene: %s is not a 3DS scene (it does not start with the main chunk 0x4D4D)\n",
                     file.empty() ? (pack + ": " + entry).c_str() : file.c_str());
        return 1;
    }

    Scene scene;
    const int loaded = file.empty() ? loadScene(pack.c_str(), PackDirectory, entry.c_str(), scene)
                                    : loadSceneFile(file.c_str(), scene);
    // Both loaders return 0 on failure, and the scene is not used after that.
    if (!loaded) {
        std::fprintf(stderr, "vesk-scene: cannot load %s\n", file.empty() ? entry.c_str() : file.c_str());
        return 1;
    }
    // The file's own data is printed before any evaluation overwrites camera and light
    // positions.
    JsonWriter json;
    json.beginObject();
    integer(json, "endFrame", scene.endFrame);
    meshes(json, scene);
    materials(json, scene);
    lights(json, scene);
    cameras(json, scene);
    nodes(json, scene);
    json.key("poses");
    json.beginArray();
    // evaluate changes the one scene in place, so each pose is printed before the next frame
    // replaces it. The poses keep the order of the option: --frames 50,0 prints frame 50 first.
    // Without the option the array is empty.
    for (float frame : frames) {
        scene.evaluate(frame);
        pose(json, scene, frame);
    }
    json.endArray();
    json.endObject();
    std::fputs(json.text().c_str(), stdout);
    return finishStandardOutput(line);
}
