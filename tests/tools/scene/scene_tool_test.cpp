// vesk-scene end to end: its document parses as JSON and holds exactly what the loader and
// evaluation produce in-process, for a loose file and for a pack entry.
#include "scene3ds/load.h"
#include "tests/scene3ds/chunk_writer.h"
#include "tests/support/processes.h"
#include "tests/support/test_pack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Just enough JSON to check the tool's document: a strict parser that fails on anything
// outside the grammar.
struct Json {
    // Null is the starting kind, so a parsed null needs no assignment. There is no boolean kind:
    // true and false are refused, and flags are compared as numbers.
    enum Kind { Null, Number, String, Array, Object } kind = Null;
    double number = 0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> fields;

    // A missing key throws from at(), as does an index out of range, so a document lacking a field
    // fails the test instead of yielding a default.
    const Json& operator[](const std::string& key) const { return fields.at(key); }
    const Json& operator[](size_t i) const { return items.at(i); }
    // Rounds the parsed double back to float, so it can be compared exactly with the loader's
    // values.
    float f() const { return static_cast<float>(number); }
};

// Recursive descent over one shared cursor, `pos_`. Each function leaves the cursor just past what
// it accepted; once one returns false, the partly filled result is of no use. The text is held by
// reference and must outlive the parser.
class Parser {
public:
    explicit Parser(const std::string& s) : s_(s) {}

    bool document(Json& out)
    {
        // After the value, only white space may remain: "{} x" is refused.
        return value(out) && (skip(), pos_ == s_.size());
    }

private:
    void skip()
    {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }
    bool literal(const char* word)
    {
        const std::string w(word);
        // A mismatch leaves the cursor alone, so `value` can go on to try a number at the same
        // place.
        if (s_.compare(pos_, w.size(), w) != 0)
            return false;
        pos_ += w.size();
        return true;
    }
    bool string(std::string& out)
    {
        // Indexing a const string at its own size gives a zero character, so reaching the end of
        // the text here simply fails to match.
        if (s_[pos_] != '"')
            return false;
        for (++pos_; pos_ < s_.size() && s_[pos_] != '"'; ++pos_) {
            // JSON requires control characters to be escaped.
            if (static_cast<unsigned char>(s_[pos_]) < 0x20)
                return false;
            if (s_[pos_] == '\\') {
                ++pos_;
                if (pos_ < s_.size() && s_[pos_] == 'u') {
                    out += static_cast<char>(std::stoi(s_.substr(pos_ + 1, 4), nullptr, 16));
                    pos_ += 4;
                } else if (pos_ < s_.size() && (s_[pos_] == '"' || s_[pos_] == '\\')) {
                    out += s_[pos_];
                } else {
                    return false;
                }
            } else {
                out += s_[pos_];
            }
        }
        // The loop ends on the closing quote or at the end of the text; the latter means an
        // unterminated string and gives false.
        return pos_++ < s_.size();
    }
    bool value(Json& out)
    {
        skip();
        if (pos_ >= s_.size())
            return false;
        const char c = s_[pos_];
        if (c == '{') {
            out.kind = Json::Object;
            ++pos_;
            skip();
            // The empty object is settled here and not inside the loop, so a brace straight after
            // a comma is refused: {"a":1,} fails for want of a key.
            if (s_[pos_] == '}')
                return ++pos_, true;
            for (;;) {
                skip();
                std::string key;
                if (!string(key))
                    return false;
                skip();
                if (s_[pos_++] != ':' || !value(out.fields[key]))
                    return false;
                skip();
                if (s_[pos_] == '}')
                    return ++pos_, true;
                if (s_[pos_++] != ',')
                    return false;
            }
        }
        if (c == '[') {
            out.kind = Json::Array;
            ++pos_;
            skip();
            if (s_[pos_] == ']')
                return ++pos_, true;
            for (;;) {
                // The element is added first and parsed in place. Nested values grow their own
                // vectors, so the reference to back() stays valid. In [1,] the new element meets
                // the bracket and fails as a number.
                out.items.emplace_back();
                if (!value(out.items.back()))
                    return false;
                skip();
                if (s_[pos_] == ']')
                    return ++pos_, true;
                if (s_[pos_++] != ',')
                    return false;
            }
        }
        if (c == '"') {
            out.kind = Json::String;
            return string(out.text);
        }
        if (literal("null"))
            return true;
        const char* start = s_.c_str() + pos_;
        char* end;
        out.number = std::strtod(start, &end);
        // strtod also accepts words such as nan and inf, which JSON does not have; the test for a
        // leading letter turns them away.
        if (end == start || std::isalpha(static_cast<unsigned char>(*start)))
            return false;
        out.kind = Json::Number;
        pos_ += end - start;
        return true;
    }

    const std::string& s_;
    size_t pos_ = 0;
};

// Parses the output just when success is expected; otherwise the status is the whole check and an
// empty document comes back. Failures are not fatal here, so callers continue with whatever was
// parsed.
Json runTool(const std::string& arguments, int expectedStatus = 0)
{
    std::string output;
    const int status = runCommand(std::string(VESK_BIN_DIR "/vesk-scene ") + arguments, &output);
    EXPECT_EQ(status, expectedStatus) << arguments;
    Json document;
    if (expectedStatus == 0) {
        EXPECT_TRUE(Parser(output).document(document)) << output.substr(0, 2000);
    }
    return document;
}

// `values` points at the first of `count` consecutive floats, which lets callers pass the first
// member of a vector or matrix. Equality is exact, so the tool must print enough digits to restore
// each float.
void expectSame(const Json& array, const float* values, int count)
{
    ASSERT_EQ(array.items.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(array[i].f(), values[i]) << i;
}

}  // namespace

TEST(SceneTool, PrintsTheLoadedFileAndItsPosesInTheOrderAsked)
{
    const std::string path = VESK_CORPUS_DIR "/3ds/CameraRollAnimWithChildObject.3ds";
    // The frames are out of order, with one negative and one fractional, so a tool that sorted,
    // clamped or rounded them would be caught.
    const Json doc = runTool("'" + path + "' --frames 40,-1,12.5");
    Scene scene;
    ASSERT_EQ(loadSceneFile(path.c_str(), scene), 1);

    EXPECT_EQ(doc["endFrame"].number, scene.endFrame);
    ASSERT_EQ(doc["meshes"].items.size(), scene.meshCount);
    for (uint32_t m = 0; m < scene.meshCount; ++m) {
        const Json& mesh = doc["meshes"][m];
        EXPECT_EQ(mesh["name"].text, scene.meshes[m].name);
        ASSERT_EQ(mesh["vertices"].items.size(), scene.meshes[m].vertexCount);
        for (uint32_t v = 0; v < scene.meshes[m].vertexCount; ++v)
            expectSame(mesh["vertices"][v], &scene.meshes[m].vertices[v].position.x, 8);
        const Face& face = scene.meshes[m].faces[0];
        EXPECT_EQ(mesh["faces"][0]["indices"][0].number, face.vertexIndices[0]);
        expectSame(mesh["faces"][0]["normal"], &face.normal.x, 3);
    }
    ASSERT_EQ(doc["cameras"].items.size(), scene.cameraCount);
    expectSame(doc["cameras"][0]["position"], &scene.cameras[0].position.x, 3);
    ASSERT_EQ(doc["nodes"].items.size(), scene.nodeCount);
    for (uint32_t n = 0; n < scene.nodeCount; ++n) {
        const Json& node = doc["nodes"][n];
        const SceneNode& s = scene.nodes[n];
        EXPECT_EQ(node["kind"].number, s.kind);
        EXPECT_EQ(node["parentId"].number, s.parentId);
        EXPECT_EQ(node["parent"].kind == Json::Null, s.parent == nullptr);
        ASSERT_EQ(node["positionTrack"].items.size(), s.positionTrack.count);
        // Key 1 exists only in a track of two keys or more.
        if (s.positionTrack.count > 1)
            expectSame(node["positionTrack"][1]["outTangent"], &s.positionTrack.keys[1].outTangent.x, 3);
        ASSERT_EQ(node["rotationTrack"].items.size(), s.rotationTrack.count);
        // The four floats start at `w`, so the document must list that component first.
        if (s.rotationTrack.count > 0)
            expectSame(node["rotationTrack"][0]["orientation"], &s.rotationTrack.keys[0].orientation.w, 4);
    }

    const float frames[] = {40, -1, 12.5f};
    ASSERT_EQ(doc["poses"].items.size(), 3u);
    for (int p = 0; p < 3; ++p) {
        // Evaluating overwrites the matrices inside `scene`, so each pose is compared before the
        // next frame is evaluated.
        scene.evaluate(frames[p]);
        const Json& pose = doc["poses"][p];
        EXPECT_EQ(pose["frame"].f(), frames[p]);
        for (uint32_t m = 0; m < scene.meshCount; ++m)
            expectSame(pose["meshes"][m]["worldMatrix"], &scene.meshes[m].worldMatrix.m[0][0], 16);
        expectSame(pose["camera"]["viewMatrix"], &scene.cameras[0].viewMatrix.m[0][0], 16);
    }
}

TEST(SceneTool, ReadsAPackEntryAsTheShowDoes)
{
    const std::string dir = freshDirectory("scene_tool_pack");
    Chunk light = Chunk(0x4000).str("Lamp").add(Chunk(0x4600).floats({1, 2, 3}));
    // A NaN coordinate must still leave a valid document.
    Chunk mesh = meshObject("Logo", {vertexList({{std::nanf(""), 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                                     faceList({{0, 1, 2}})});
    writeTestPack(dir + "/datas.pac", {{"LOGOLUMUNWRAP.3DS", mainChunk({mesh, light}).bytes()}});
    const Json doc = runTool("--pack " + dir + "/datas.pac --entry LOGOLUMUNWRAP.3DS --frames 0");
    EXPECT_EQ(doc["meshes"][0]["name"].text, "Logo");
    // JSON has no way to write NaN, so null stands in its place.
    EXPECT_EQ(doc["meshes"][0]["vertices"][0][0].kind, Json::Null);
    // The light is written as (1, 2, 3). A second component of 3 here and a third of -2 in the
    // pose show the loader's change of axes: y and z trade places and the old y changes sign.
    EXPECT_EQ(doc["lights"][0]["position"][1].number, 3);
    // This scene has no camera, so the pose carries null instead of a matrix.
    EXPECT_EQ(doc["poses"][0]["camera"].kind, Json::Null);
    EXPECT_EQ(doc["poses"][0]["lights"][0][2].number, -2);

    // Status 1 is for a sound command line whose entry or file cannot be found; status 2 below is
    // for a command line that makes no sense, such as a pack without an entry or an entry without
    // a pack.
    runTool("--pack " + dir + "/datas.pac --entry MISSING.3DS", 1);
    runTool(dir + "/absent.3ds", 1);
    for (const char* bad : {"", "--frames 1,x file.3ds", "a.3ds b.3ds", "--pack p.pac", "--entry E"})
        runTool(bad, 2);
}

TEST(SceneTool, ReadsTheStandInShowScene)
{
    const std::string makedata = VESK_BIN_DIR "/vesk-makedata";
    // Built separately, so its absence skips the case instead of failing it.
    if (runCommand("test -x " + makedata) != 0)
        GTEST_SKIP() << "vesk-makedata is not built";
    const std::string dir = freshDirectory("scene_tool_standin");
    ASSERT_EQ(runCommand(makedata + " " + dir + " >/dev/null 2>&1"), 0);
    const Json doc = runTool("--pack " + dir + "/datas.pac --entry LOGOLUMUNWRAP.3DS --frames 0,60");
    ASSERT_EQ(doc["meshes"].items.size(), 2u);
    EXPECT_EQ(doc["cameras"].items.size(), 1u);
    EXPECT_EQ(doc["lights"].items.size(), 1u);
    EXPECT_GT(doc["endFrame"].number, 60);
    // The logo is the first mesh and textured; the second mesh is its child.
    const Json& logo = doc["meshes"][0];
    EXPECT_EQ(logo["hasTexCoords"].number, 1);
    const Json& material = doc["materials"][static_cast<size_t>(logo["material"].number)];
    EXPECT_NE(material["textureMapName"].text, "");
    bool childOfLogo = false;
    for (const Json& node : doc["nodes"].items) {
        // A numeric `parent` is an index into the nodes and null marks a root, so the kind is
        // checked before the number is used. The second mesh, object 1, passes if the node it
        // points to carries object 0.
        if (node["kind"].number == static_cast<double>(NodeKind::ObjectNode) && node["object"].number == 1 &&
            node["parent"].kind == Json::Number)
            childOfLogo = doc["nodes"][static_cast<size_t>(node["parent"].number)]["object"].number == 0;
    }
    EXPECT_TRUE(childOfLogo);
    EXPECT_EQ(doc["poses"].items.size(), 2u);
}
