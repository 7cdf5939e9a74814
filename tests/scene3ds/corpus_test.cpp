// Every real-world file of the corpus loads, and what the loader read agrees with what
// lib3ds (3dsdump) reads from the same file.
#include "scene3ds/load.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One mesh as 3dsdump prints it. The parser adds it at the line with the name and counts, then
// fills in matrix and points from the lines that follow.
struct DumpedMesh {
    std::string name;
    uint32_t vertices = 0;
    uint32_t faces = 0;
    float matrix[4][4] = {};  // column-vector form: world = matrix * local
    std::vector<Vector3> points;  // world placement, file axes
};

// textureMap stays empty when the dump shows no name under texture1_map.
struct DumpedMaterial {
    std::string name;
    std::string textureMap;
};

// Both points are in the file's axes and go through converted() before they are compared with the
// loader's camera.
struct DumpedCamera {
    std::string name;
    Vector3 position;
    Vector3 target;
};

// An empty mesh list also stands for a tool that could not be run. Lights are only counted.
struct Dump {
    std::vector<DumpedMesh> meshes;
    std::vector<DumpedMaterial> materials;
    std::vector<DumpedCamera> cameras;
    uint32_t lights = 0;
};

// Turns "  name: Box" into "Box", and gives an empty string when nothing but spaces follows the
// colon. Trailing spaces are kept.
std::string afterColon(const std::string& line)
{
    const size_t colon = line.find(':');
    const size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
}

// The line must contain an opening parenthesis, as scanning starts there. Numbers that do not
// parse stay 0.
Vector3 parenthesised(const std::string& line)
{
    Vector3 v = {};
    const size_t open = line.find('(');
    std::sscanf(line.c_str() + open, "(%f, %f, %f)", &v.x, &v.y, &v.z);
    return v;
}

// Reads the dump line by line. A "Dumping ..." line picks the section, a two-space indent marks a
// heading or field, and four spaces mark details of the heading above. If the tool is missing, the
// shell prints nothing to the pipe and the result is empty, which the test asserts against.
Dump run3dsdump(const std::string& path)
{
    Dump dump;
    // The quotes keep a path with spaces in one argument, and the tool's error output is dropped
    // so that only the listing is parsed.
    FILE* pipe = popen(("3dsdump -m -t -c -l '" + path + "' 2>/dev/null").c_str(), "r");
    if (!pipe)
        return dump;
    std::string section;
    std::string map;
    char buffer[512];
    // -1 before any matrix, 0 to 3 for the next row to read, 4 once all rows are in.
    int matrixRow = -1;
    bool inPoints = false;
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        // Line endings must go first, because headings such as "  matrix:" are matched as whole
        // lines.
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (line.rfind("Dumping ", 0) == 0) {
            section = line;
            continue;
        }
        if (section == "Dumping meshes:") {
            uint32_t v;
            uint32_t f;
            // Searches from the right, so a mesh name containing the same text does not end the
            // name early. In "  Box vertices=8 faces=12" the match is at 5, and the name is the 3
            // characters from position 2.
            const size_t at = line.rfind(" vertices=");
            if (line.rfind("  ", 0) == 0 && line[2] != ' ' && at != std::string::npos &&
                std::sscanf(line.c_str() + at, " vertices=%u faces=%u", &v, &f) == 2) {
                DumpedMesh mesh;
                mesh.name = line.substr(2, at - 2);
                mesh.vertices = v;
                mesh.faces = f;
                dump.meshes.push_back(mesh);
                inPoints = false;
            } else if (line == "  matrix:") {
                matrixRow = 0;
            } else if (matrixRow >= 0 && matrixRow < 4) {
                // The four lines right after the heading are taken as rows. After the last,
                // matrixRow is 4 and lines reach the branches below again.
                float* row = dump.meshes.back().matrix[matrixRow++];
                std::sscanf(line.c_str(), "%f %f %f %f", &row[0], &row[1], &row[2], &row[3]);
            } else if (line == "  point list:") {
                matrixRow = -1;
                inPoints = true;
            } else if (inPoints && line.rfind("    ", 0) == 0) {
                // Indented lines without three numbers are skipped without ending the list; a line
                // with less indent ends it.
                Vector3 p;
                if (std::sscanf(line.c_str(), "%f %f %f", &p.x, &p.y, &p.z) == 3)
                    dump.meshes.back().points.push_back(p);
            } else {
                inPoints = false;
            }
        } else if (section == "Dumping materials:") {
            // map remembers the latest two-space heading, so an indented name counts only under "
            // texture1_map:". Names under other maps are passed over.
            if (line.rfind("  name:", 0) == 0)
                dump.materials.push_back({afterColon(line), ""});
            else if (line.rfind("  ", 0) == 0 && line[2] != ' ')
                map = line.substr(2);
            else if (map == "texture1_map:" && line.rfind("    name:", 0) == 0)
                dump.materials.back().textureMap = afterColon(line);
        } else if (section == "Dumping cameras:") {
            if (line.rfind("  name:", 0) == 0)
                dump.cameras.push_back({afterColon(line), {}, {}});
            else if (line.rfind("  position:", 0) == 0)
                dump.cameras.back().position = parenthesised(line);
            else if (line.rfind("  target", 0) == 0)
                dump.cameras.back().target = parenthesised(line);
        } else if (section == "Dumping lights:" && line.rfind("  name:", 0) == 0) {
            ++dump.lights;
        }
    }
    pclose(pipe);
    return dump;
}

// Maps file axes to the loader's: (1, 2, 3) becomes (-1, 3, -2).
Vector3 converted(Vector3 p)
{
    return {-p.x, p.z, -p.y};
}

// Looks only at the top level of the folder and accepts the extension in all lower or all upper
// case. The order of the files is whatever the file system gives.
std::vector<std::string> corpusFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(VESK_CORPUS_DIR "/3ds")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".3ds" || ext == ".3DS")
            files.push_back(entry.path().string());
    }
    return files;
}

// The parameter is the path of one corpus file, so each file passes or fails as its own test.
class CorpusFile : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(CorpusFile, AgreesWithLib3ds)
{
    const std::string path = GetParam();
    Scene scene;
    ASSERT_EQ(loadSceneFile(path.c_str(), scene), 1);
    const Dump dump = run3dsdump(path);
    ASSERT_FALSE(dump.meshes.empty()) << "3dsdump read nothing";

    ASSERT_EQ(scene.meshCount, dump.meshes.size());
    // Meshes are paired by index, so both readers must list them in the same order.
    for (uint32_t i = 0; i < scene.meshCount; ++i) {
        const Mesh& mesh = scene.meshes[i];
        const DumpedMesh& d = dump.meshes[i];
        SCOPED_TRACE(d.name);
        EXPECT_EQ(mesh.name, d.name);
        EXPECT_EQ(mesh.vertexCount, d.vertices);
        EXPECT_EQ(mesh.faceCount, d.faces);
        // Must stop the test on failure, as the loop below indexes d.points by the loader's vertex
        // count.
        ASSERT_EQ(d.points.size(), mesh.vertexCount);
        // The loader keeps vertices in the mesh's own frame (the object matrix undone),
        // moved once more by the node's pivot. Placing them back with lib3ds's matrix must
        // give lib3ds's points, up to one translation for the whole mesh: the pivot.
        Vector3 offset = {};
        for (uint32_t v = 0; v < mesh.vertexCount; ++v) {
            const Vector3 s = mesh.vertices[v].position;
            // Undoes converted(): (-1, 3, -2) goes back to (1, 2, 3).
            const float local[3] = {-s.x, -s.z, s.y};  // back to the file's axes
            float world[3];
            for (int r = 0; r < 3; ++r)
                world[r] = d.matrix[r][0] * local[0] + d.matrix[r][1] * local[1] +
                           d.matrix[r][2] * local[2] + d.matrix[r][3];
            const Vector3 delta = {world[0] - d.points[v].x, world[1] - d.points[v].y,
                                   world[2] - d.points[v].z};
            // The first vertex defines the offset and so matches itself; the check lies in the
            // later vertices, which must all be off by the same amount.
            if (v == 0)
                offset = delta;
            // Grows with the coordinates, as float rounding does: 0.001 at the origin, 0.201 at
            // (100, 50, 50).
            const float tolerance =
                1e-3f * (1 + std::fabs(d.points[v].x) + std::fabs(d.points[v].y) + std::fabs(d.points[v].z));
            EXPECT_NEAR(delta.x, offset.x, tolerance) << "vertex " << v;
            EXPECT_NEAR(delta.y, offset.y, tolerance) << "vertex " << v;
            EXPECT_NEAR(delta.z, offset.z, tolerance) << "vertex " << v;
        }
    }

    ASSERT_EQ(scene.materialCount, dump.materials.size());
    // 3dsdump lists materials sorted by name; the loader keeps the file's order.
    for (const DumpedMaterial& d : dump.materials) {
        const Material* material = scene.findMaterial(d.name.c_str());
        ASSERT_NE(material, nullptr) << d.name;
        // Where lib3ds sees a texture map, the map context finds the same name (it only
        // adds names that lib3ds files under other maps).
        if (!d.textureMap.empty()) {
            EXPECT_EQ(material->textureMapName, d.textureMap);
        }
    }

    EXPECT_EQ(scene.lightCount, dump.lights);
    ASSERT_EQ(scene.cameraCount, dump.cameras.size());
    // Cameras are paired by index, and 1e-3 is an absolute tolerance here, whatever the size of
    // the coordinates.
    for (uint32_t i = 0; i < scene.cameraCount; ++i) {
        const Camera& c = scene.cameras[i];
        const Vector3 p = converted(dump.cameras[i].position);
        const Vector3 t = converted(dump.cameras[i].target);
        EXPECT_EQ(c.name, dump.cameras[i].name);
        EXPECT_NEAR(c.position.x, p.x, 1e-3);
        EXPECT_NEAR(c.position.y, p.y, 1e-3);
        EXPECT_NEAR(c.position.z, p.z, 1e-3);
        EXPECT_NEAR(c.target.x, t.x, 1e-3);
        EXPECT_NEAR(c.target.y, t.y, 1e-3);
        EXPECT_NEAR(c.target.z, t.z, 1e-3);
    }

    // Evaluation over the whole frame range stays finite.
    for (float frame = 0; frame <= static_cast<float>(scene.endFrame); frame += 0.5f) {
        scene.evaluate(frame);
        for (uint32_t i = 0; i < scene.meshCount; ++i) {
            // Row 3 holds the translation. The first value that is not finite ends the test for
            // this file.
            for (float e : scene.meshes[i].worldMatrix.m[3])
                ASSERT_TRUE(std::isfinite(e)) << "frame " << frame;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so "my car-2.3ds" becomes my_car_2. Names must also
                             // be unique: files called a-b and a_b would clash. The cast is needed
                             // because isalnum is undefined for negative char values.
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });
