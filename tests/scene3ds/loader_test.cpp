// The loader on small 3DS byte strings: conversions, the mesh, material, light, camera and
// keyframer chunks, the colour and map contexts across the two passes, linking, and what
// damaged or hostile input does.
#include "scene3ds/load.h"
#include "tests/scene3ds/chunk_writer.h"
#include "tests/support/test_pack.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

namespace {

using ::testing::ElementsAre;

// The overloads named values turn a struct into a vector so that ElementsAre can compare it
// component by component. That comparison is exact, which is why expected floats are often written
// as the calculation that yields them.
std::vector<float> values(Vector3 v)
{
    return {v.x, v.y, v.z};
}

// The scalar w comes first, so expected quaternions read w, x, y, z.
std::vector<float> values(Quat q)
{
    return {q.w, q.x, q.y, q.z};
}

std::vector<float> values(D3DCOLORVALUE c)
{
    return {c.r, c.g, c.b, c.a};
}

std::vector<uint16_t> indicesOf(const Face& face)
{
    return {face.vertexIndices[0], face.vertexIndices[1], face.vertexIndices[2]};
}

// The smallest mesh with a face: three vertices and the one face (0, 1, 2). Tests that care only
// about names, links or counts use it.
Chunk triangle(const std::string& name)
{
    return meshObject(name, {vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faceList({{0, 1, 2}})});
}

// Builds a material chunk with its name first and the blocks after it in the order given. The
// order matters, because the map context set by one block is still in force for the next.
Chunk material(const std::string& name, std::initializer_list<Chunk> blocks = {})
{
    Chunk c(0xAFFF);
    c.add(Chunk(0xA000).str(name));
    for (const Chunk& b : blocks)
        c.add(b);
    return c;
}

// Wraps chunks in a parent with the given id. The parent sets the context in which a nested
// colour, percentage or map name is understood; an empty list gives a block that counts by its
// presence alone.
Chunk block(uint16_t id, std::initializer_list<Chunk> inside)
{
    Chunk c(id);
    for (const Chunk& i : inside)
        c.add(i);
    return c;
}

Chunk byteColour(uint8_t r, uint8_t g, uint8_t b)
{
    return Chunk(0x0011).u8(r).u8(g).u8(b);
}

Chunk percentage(uint16_t v)
{
    return Chunk(0x0030).u16(v);
}

Chunk mapName(const std::string& name)
{
    return Chunk(0xA300).str(name);
}

// Builds a named light. The position (1, 2, 3) comes directly after the chunk header, before any
// nested chunk, and is stored by the loader as (-1, 3, -2).
Chunk light(const std::string& name, std::initializer_list<Chunk> inside = {})
{
    Chunk l(0x4600);
    l.floats({1, 2, 3});
    for (const Chunk& i : inside)
        l.add(i);
    return Chunk(0x4000).str(name).add(l);
}

// Builds the keyframer chunk. The frame range is written before the nodes as two 32-bit values,
// start then end, and the second one is what Scene::endFrame receives.
Chunk keyframer(std::initializer_list<Chunk> nodes, uint32_t endFrame = 100)
{
    Chunk kf(0xB000);
    kf.add(Chunk(0xB008).u32(0).u32(endFrame));
    for (const Chunk& n : nodes)
        kf.add(n);
    return kf;
}

// Loads a file that must be accepted and hands over the scene. The scene lives on the heap because
// its nodes, meshes and faces hold pointers into its own arrays, and tests compare those
// addresses.
std::unique_ptr<Scene> load(const Chunk& file)
{
    auto scene = std::make_unique<Scene>();
    // An ASSERT macro returns without a value and so cannot be used in a function that returns
    // one; on failure the test goes on with whatever was loaded.
    EXPECT_EQ(loadBytes(file.bytes(), *scene), 1);
    return scene;
}

}  // namespace

// Follows the rule that a file point (x, y, z) is stored as (-x, z, -y) through each place where a
// point or an axis occurs: vertices, lights, spot targets, cameras, position keys, rotation axes
// and pivots. Scale keys are the exception.
TEST(SceneLoader, ConvertsPointsOfEveryKind)
{
    Chunk spot = Chunk(0x4610).floats({4, 5, 6, 30, 45});
    Chunk camera = Chunk(0x4700).floats({1, 2, 3, 4, 5, 6, 7.5f, 35});
    // A key is its frame, a 16-bit set of spline flags and the value. Flags of 0 mean no spline
    // parameters, so the three floats are the value itself.
    Chunk position = track(0xB020, 1).u32(5).u16(0).floats({1, 2, 3});
    Chunk scale = track(0xB022, 1).u32(0).u16(0).floats({1, 2, 3});
    // A rotation key stores the angle before the axis: 0.5 radians about (1, 2, 3).
    Chunk rotation = track(0xB021, 1).u32(0).u16(0).floats({0.5f, 1, 2, 3});
    Chunk pivot = Chunk(0xB013).floats({10, 20, 30});
    auto scene = load(mainChunk(
        {meshObject("Box", {vertexList({{1, 2, 3}})}), light("Lamp"), light("Spot", {spot}),
         Chunk(0x4000).str("Cam").add(camera)},
        {keyframer({node(0xB002, 0, "Box", 0xFFFF, {pivot, position, rotation, scale})})}));

    ASSERT_EQ(scene->meshCount, 1u);
    // The pivot (10, 20, 30) converted is (-10, 30, -20); the vertex moves by its negation.
    EXPECT_THAT(values(scene->meshes[0].vertices[0].position), ElementsAre(-1 + 10, 3 - 30, -2 + 20));
    ASSERT_EQ(scene->lightCount, 2u);
    EXPECT_THAT(values(scene->lights[0].position), ElementsAre(-1, 3, -2));
    // Only a nested 0x4610 chunk makes a light a spot; this one has none.
    EXPECT_EQ(scene->lights[0].isSpot, 0);
    EXPECT_THAT(values(scene->lights[1].target), ElementsAre(-4, 6, -5));
    EXPECT_EQ(scene->lights[1].isSpot, 1);
    EXPECT_EQ(scene->lights[1].hotspot, 30);
    EXPECT_EQ(scene->lights[1].falloff, 45);
    EXPECT_STREQ(scene->lights[1].name, "Spot");
    ASSERT_EQ(scene->cameraCount, 1u);
    EXPECT_STREQ(scene->cameras[0].name, "Cam");
    EXPECT_THAT(values(scene->cameras[0].position), ElementsAre(-1, 3, -2));
    EXPECT_THAT(values(scene->cameras[0].target), ElementsAre(-4, 6, -5));
    EXPECT_EQ(scene->cameras[0].bank, 7.5f);
    EXPECT_EQ(scene->cameras[0].lens, 35);
    const SceneNode& n = scene->nodes[0];
    EXPECT_EQ(n.positionTrack.keys[0].frame, 5);
    EXPECT_THAT(values(n.positionTrack.keys[0].value), ElementsAre(-1, 3, -2));
    // Scale swaps y and z but changes no sign, so (1, 2, 3) becomes (1, 3, 2). Negating it as for
    // a point would mirror the object.
    EXPECT_THAT(values(n.scaleTrack.keys[0].value), ElementsAre(1, 3, 2));
    EXPECT_THAT(values(n.rotationTrack.keys[0].axis), ElementsAre(-1, 3, -2));
    EXPECT_EQ(n.rotationTrack.keys[0].angle, 0.5f);
    // The quaternion takes half the angle, 0.25, and the converted axis as it stands. The axis
    // (-1, 3, -2) is not brought to length 1, so its components appear as plain factors of
    // sin(0.25).
    EXPECT_THAT(values(n.rotationTrack.keys[0].orientation),
                ElementsAre(std::cos(0.25f), -std::sin(0.25f), 3 * std::sin(0.25f),
                            -2 * std::sin(0.25f)));
}

// Storing (x, y, z) as (-x, z, -y) mirrors space. Reversing each face's corners makes up for that,
// so the cross product of its edges still points to the same side of the surface. Texture v is
// stored as 1 - v, here 0.25 as 0.75.
TEST(SceneLoader, ReversesFaceOrderAndFlipsV)
{
    Chunk uv = Chunk(0x4140).u16(3).floats({0.5f, 0.25f, 0, 0, 1, 1});
    auto scene = load(mainChunk({meshObject(
        "Tri", {vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), uv, faceList({{0, 1, 2}})})}));
    const Mesh& mesh = scene->meshes[0];
    EXPECT_THAT(indicesOf(mesh.faces[0]), ElementsAre(2, 1, 0));
    // The flat index array holds the same reversed order as the face records, so the two have to
    // change together.
    EXPECT_THAT(std::vector<uint16_t>(mesh.indices, mesh.indices + 3), ElementsAre(2, 1, 0));
    EXPECT_EQ(mesh.hasTexCoords, 1);
    EXPECT_EQ(mesh.vertices[0].u, 0.5f);
    EXPECT_EQ(mesh.vertices[0].v, 0.75f);
    EXPECT_EQ(mesh.vertices[2].v, 0.0f);
}

// The mark depends on the chunk being present, not on how many entries it holds.
TEST(SceneLoader, TexCoordChunkWithoutEntriesStillMarksTheMesh)
{
    auto scene = load(mainChunk({meshObject("M", {vertexList({{0, 0, 0}}), Chunk(0x4140).u16(0)})}));
    EXPECT_EQ(scene->meshes[0].hasTexCoords, 1);
}

// The matrix holds three axes and an origin, and the loader applies its inverse: subtract the
// origin, then project on each axis and divide by the axis length squared. For axes of length 2
// the file vertex (1, 2, 3) gives (0.5, 1, 1.5), stored as (-0.5, 1.5, -1).
TEST(SceneLoader, ObjectMatrixBringsVerticesIntoTheMeshFrame)
{
    struct Case {
        const char* what;
        std::vector<float> matrix;
        bool beforeVertices;
        std::vector<float> expected;  // of the file vertex (1, 2, 3), stored (-1, 3, -2)
    };
    // The quarter turn has axes (0, 1, 0), (-1, 0, 0) and (0, 0, 1). Projecting (1, 2, 3) on them
    // gives (2, -1, 3), stored as (-2, 3, 1). A matrix with a zero axis has no inverse, which
    // leaves only the origin to subtract.
    const Case cases[] = {
        {"identity at the origin", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, false, {-1, 3, -2}},
        {"identity at (1, 2, 3)", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}, false, {0, 0, 0}},
        {"a zero axis: translation only", {1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2, 3}, false, {0, 0, 0}},
        // X axis along the file's y: the file point (0, 1, 0) * 2 + ... is local x.
        {"a quarter turn about z", {0, 1, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0}, false, {-2, 3, 1}},
        {"axes of length 2", {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0}, false, {-0.5f, 1.5f, -1}},
        {"before the vertex list", {1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}, true, {-1, 3, -2}},
    };
    for (const Case& c : cases) {
        Chunk m(0x4160);
        for (float v : c.matrix)
            m.f32(v);
        Chunk vertices = vertexList({{1, 2, 3}});
        // The matrix acts on the vertices already read. Placed before the vertex list it finds
        // none to move, so the vertex keeps its plain converted position.
        auto scene = load(mainChunk({c.beforeVertices ? meshObject("M", {m, vertices})
                                                       : meshObject("M", {vertices, m})}));
        EXPECT_THAT(values(scene->meshes[0].vertices[0].position),
                    ElementsAre(c.expected[0], c.expected[1], c.expected[2]))
            << c.what;
    }
}

TEST(SceneLoader, FaceMaterialGroupsNameFacesAndTheMeshKeepsTheLastGroup)
{
    // Group B also names face 900 of a mesh with four faces, which must be ignored, and face 3
    // belongs to no group.
    Chunk faces = faceList({{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {2, 1, 0}},
                           {faceMaterial("A", {0, 1}), faceMaterial("B", {2, 900})});
    auto scene = load(mainChunk(
        {material("A"), material("B"),
         meshObject("M", {vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces})}));
    const Mesh& mesh = scene->meshes[0];
    // Each group overwrites the mesh's material name, so the last one read, B, remains although A
    // covers more faces.
    EXPECT_STREQ(mesh.materialName, "B");
    EXPECT_EQ(mesh.material, &scene->materials[1]);
    EXPECT_STREQ(mesh.faces[0].materialName, "A");
    EXPECT_STREQ(mesh.faces[1].materialName, "A");
    EXPECT_STREQ(mesh.faces[2].materialName, "B");
    EXPECT_STREQ(mesh.faces[3].materialName, "");
    EXPECT_EQ(mesh.faces[0].material, &scene->materials[0]);
    // A face outside every group keeps an empty name and a null material, so code that uses face
    // materials has to allow for null.
    EXPECT_EQ(mesh.faces[3].material, nullptr);
    EXPECT_EQ(mesh.mixedMaterials, 1);
}

// The flag compares each face with the mesh's own material, which is the last group's. A group
// without faces does not count as mixing, while a face that names no material does, because its
// empty name differs from the mesh's.
TEST(SceneLoader, MixedMaterialsOnlyWhenAFaceDiffersFromTheMesh)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> facesOfA;
        std::vector<uint16_t> facesOfB;
        uint8_t mixed;
    };
    const Case cases[] = {
        {"all faces in the last group", {}, {0, 1}, 0},
        {"one face of another material", {0}, {1}, 1},
        {"one face naming none", {}, {1}, 1},
    };
    for (const Case& c : cases) {
        Chunk faces = faceList({{0, 1, 2}, {0, 2, 1}},
                               {faceMaterial("A", c.facesOfA), faceMaterial("B", c.facesOfB)});
        auto scene = load(mainChunk(
            {material("A"), material("B"),
             meshObject("M", {vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), faces})}));
        EXPECT_EQ(scene->meshes[0].mixedMaterials, c.mixed) << c.what;
    }
}

TEST(SceneLoader, ColoursPercentagesAndPowerFollowTheirContext)
{
    // The light is here for the ambient colours: without any light in the file, linking would turn
    // them white and hide what was read.
    auto scene = load(mainChunk({
        material("Colours",
                 {block(0xA020, {byteColour(255, 128, 0)}),
                  block(0xA010, {Chunk(0x0010).floats({0.25f, 0.5f, 0.75f}), byteColour(9, 9, 9)}),
                  block(0xA030, {byteColour(0, 0, 255)}), block(0xA040, {percentage(50)}),
                  block(0xA041, {percentage(7)}), block(0xA050, {percentage(40)}),
                  block(0xA081, {}), block(0xA085, {})}),
        material("Power6", {block(0xA041, {percentage(6)}), block(0xA050, {percentage(0)})}),
        material("Power100", {block(0xA041, {percentage(100)})}),
        light("Lamp"),
    }));
    const Material& m = scene->materials[0];
    // The factor is written as a multiplication by 1 / 255 because the comparison is exact and 128
    // / 255 may round differently.
    EXPECT_THAT(values(m.d3dMaterial.dcvDiffuse), ElementsAre(1.0f, 128 * (1.0f / 255), 0, 1));
    // The second colour of one block finds the context cleared by the first.
    EXPECT_THAT(values(m.d3dMaterial.dcvAmbient), ElementsAre(0.25f, 0.5f, 0.75f, 1));
    EXPECT_THAT(values(m.d3dMaterial.dcvSpecular), ElementsAre(0, 0, 1, 1));
    EXPECT_EQ(m.shininess, 50);
    EXPECT_EQ(m.shininessStrength, 7);
    // The power comes from the 0xA041 percentage, not from 0xA040. The expected 99.4 for 7 and
    // 90.1 for 100 both lie on 100.1 - p / 10, while 6 gives 0, so the curve begins between 6 and
    // 7.
    EXPECT_EQ(m.d3dMaterial.dvPower, 99.4f);
    // The file gives transparency and the scene keeps opacity: 40 percent transparent leaves 0.6 *
    // 255 = 153. Zero percent gives 255 and does not set the Transparent flag, as the second
    // material shows.
    EXPECT_EQ(m.opacity, 153);
    EXPECT_EQ(m.flags, MaterialFlags::Transparent | MaterialFlags::TwoSided |
                           MaterialFlags::Wireframe);
    EXPECT_EQ(scene->materials[1].d3dMaterial.dvPower, 0);
    EXPECT_EQ(scene->materials[1].opacity, 255);
    EXPECT_EQ(scene->materials[1].flags, 0u);
    EXPECT_EQ(scene->materials[2].d3dMaterial.dvPower, 90.1f);
}

// The file's ambient is green and its diffuse red. The texture map makes the diffuse white in both
// rounds; the ambient becomes white only in the round without a light.
TEST(SceneLoader, LinkingWhitensAmbientWithoutLightsAndDiffuseOfTexturedMaterials)
{
    for (bool withLight : {false, true}) {
        Chunk textured = material("T", {block(0xA010, {byteColour(0, 255, 0)}),
                                        block(0xA020, {byteColour(255, 0, 0)}),
                                        block(0xA200, {mapName("MAT12.JPG")})});
        auto scene = load(withLight ? mainChunk({textured, light("L")}) : mainChunk({textured}));
        const D3DMATERIAL7& d = scene->materials[0].d3dMaterial;
        EXPECT_THAT(values(d.dcvDiffuse), ElementsAre(1, 1, 1, 1));
        const std::vector<float> ambient = withLight ? std::vector<float>{0, 1, 0, 1}
                                                     : std::vector<float>{1, 1, 1, 1};
        EXPECT_EQ(values(d.dcvAmbient), ambient);
    }
}

// A light chunk does not set the colour context itself. The 0xB005 node at the end of the counting
// pass leaves the light context behind, and the filling pass, which meets the lamp before any
// node, starts in it. With a 0xB002 node the lamp's colour is dropped.
TEST(SceneLoader, LightColourNeedsTheLightContextThatLightNodesLeaveForTheFillingPass)
{
    for (bool lightNode : {false, true}) {
        Chunk file = mainChunk({light("Lamp", {Chunk(0x0010).floats({0.5f, 0.25f, 1})}),
                                material("After", {block(0xA010, {byteColour(255, 0, 0)})})},
                               {keyframer({node(lightNode ? 0xB005 : 0xB002, 0, "Lamp", 0xFFFF)})});
        auto scene = load(file);
        const std::vector<float> diffuse = lightNode ? std::vector<float>{0.5f, 0.25f, 1, 1}
                                                     : std::vector<float>{0, 0, 0, 0};
        // A light whose colour was dropped has zero in all four components, alpha included.
        EXPECT_EQ(values(scene->lights[0].d3dLight.dcvDiffuse), diffuse);
        // The material block sets its own context, so its colour arrives in both rounds whatever
        // the light left behind.
        EXPECT_THAT(values(scene->materials[0].d3dMaterial.dcvAmbient), ElementsAre(1, 0, 0, 1));
        EXPECT_EQ(scene->nodes[0].light, lightNode ? &scene->lights[0] : nullptr);
    }
}

// A 0xA200 block selects the texture map and 0xA210 the opacity map, while 0xA220 selects nothing.
// A name inside 0xA220 therefore goes wherever the last selecting block pointed, even one in
// another material or in the previous pass.
TEST(SceneLoader, MapContextCarriesAcrossMaterialsAndIntoTheFillingPass)
{
    auto scene = load(mainChunk({
        material("Early", {block(0xA220, {mapName("EARLY.JPG")})}),
        material("Textured", {block(0xA200, {mapName("MAT12.JPG")}),
                              block(0xA210, {mapName("ALPHA.JPG")})}),
        material("Reflective", {block(0xA220, {mapName("REFL.JPG")})}),
    }));
    // The counting pass ended in the opacity-map context, and the filling pass starts in it.
    EXPECT_STREQ(scene->materials[0].opacityMapName, "EARLY.JPG");
    EXPECT_EQ(scene->materials[0].flags, MaterialFlags::OpacityMap);
    EXPECT_STREQ(scene->materials[1].textureMapName, "MAT12.JPG");
    EXPECT_STREQ(scene->materials[1].opacityMapName, "ALPHA.JPG");
    EXPECT_EQ(scene->materials[1].flags, MaterialFlags::TextureMap | MaterialFlags::OpacityMap);
    EXPECT_STREQ(scene->materials[2].opacityMapName, "REFL.JPG");
    EXPECT_EQ(scene->materials[2].flags, MaterialFlags::OpacityMap);

    auto reflected = load(mainChunk({
        material("Textured", {block(0xA200, {mapName("MAT12.JPG")})}),
        material("Reflective", {block(0xA220, {mapName("REFL.JPG")})}),
    }));
    // The only selecting block is 0xA200, so the second material receives its reflection name as a
    // texture map and gets that flag.
    EXPECT_STREQ(reflected->materials[1].textureMapName, "REFL.JPG");
    EXPECT_EQ(reflected->materials[1].flags, MaterialFlags::TextureMap);

    // No block selects a map in either pass, so the name is dropped and no flag is set.
    auto none = load(mainChunk({material("Plain", {block(0xA220, {mapName("REFL.JPG")})})}));
    EXPECT_STREQ(none->materials[0].textureMapName, "");
    EXPECT_EQ(none->materials[0].flags, 0u);
}

// Bits 0x01, 0x02, 0x04, 0x08 and 0x10 announce tension, continuity, bias, easeTo and easeFrom,
// stored in that order. 0x0009 thus means tension and easeTo, two floats. An unread parameter
// stays 0.
TEST(SceneLoader, SplineFlagsChooseWhichParametersAreRead)
{
    Chunk tcb = track(0xB020, 3)
                    .u32(0).u16(0x0009).floats({0.5f, 0.75f}).floats({1, 2, 3})
                    .u32(10).u16(0x0020).floats({99}).floats({4, 5, 6})
                    .u32(0xFFFF).u16(0x001F).floats({0.1f, 0.2f, 0.3f, 0.4f, 0.6f}).floats({7, 8, 9});
    auto scene = load(mainChunk({triangle("Tri")}, {keyframer({node(0xB002, 0, "Tri", 0xFFFF, {tcb})})}));
    const PositionKey* k = scene->nodes[0].positionTrack.keys;
    EXPECT_EQ(k[0].tension, 0.5f);
    EXPECT_EQ(k[0].easeTo, 0.75f);
    EXPECT_EQ(k[0].continuity, 0);
    EXPECT_EQ(k[0].bias, 0);
    EXPECT_EQ(k[0].easeFrom, 0);
    // Bit 0x0020 announces a float that is read and thrown away. If the 99 were not consumed, the
    // value would begin one float early, as (99, 4, 5).
    EXPECT_THAT(values(k[1].value), ElementsAre(-4, 6, -5));
    EXPECT_EQ(k[1].tension + k[1].continuity + k[1].bias + k[1].easeTo + k[1].easeFrom, 0);
    EXPECT_EQ(k[2].frame, 65535);  // only rotation keys turn 0xFFFF into 0
    EXPECT_THAT((std::vector<float>{k[2].tension, k[2].continuity, k[2].bias, k[2].easeTo,
                                    k[2].easeFrom}),
                ElementsAre(0.1f, 0.2f, 0.3f, 0.4f, 0.6f));
    EXPECT_THAT(values(k[2].value), ElementsAre(-7, 9, -8));
}

// Each rotation key in the file is relative to the key before it, and the loader multiplies them
// up. Two quarter turns about the file's z axis give a half turn at the second key.
TEST(SceneLoader, RotationKeysBecomeAbsoluteAndRollTurnsToRadians)
{
    const float quarter = 1.5707964f;
    Chunk rotation = track(0xB021, 2)
                         .u32(0xFFFF).u16(0).floats({quarter, 0, 0, 1})
                         .u32(20).u16(0).floats({quarter, 0, 0, 1});
    Chunk roll = track(0xB024, 1).u32(0).u16(0).f32(180);
    auto scene = load(mainChunk({triangle("Tri")},
                                 {keyframer({node(0xB002, 0, "Tri", 0xFFFF, {rotation, roll})})}));
    const RotationKey* k = scene->nodes[0].rotationTrack.keys;
    EXPECT_EQ(k[0].frame, 0);
    // A half turn about the converted axis (0, 1, 0).
    const Quat half = k[1].orientation;
    // The components that should be zero come from rounded sines and cosines, so they need an
    // absolute tolerance; a relative one means nothing next to 0.
    EXPECT_NEAR(half.w, 0, 1e-6);
    EXPECT_NEAR(half.x, 0, 1e-6);
    EXPECT_FLOAT_EQ(half.y, 1);
    EXPECT_NEAR(half.z, 0, 1e-6);
    EXPECT_EQ(scene->nodes[0].rollTrack.keys[0].value, 3.1415927f);
}

// The last argument of node is the parent's id, with 0xFFFF stored as -1 for no parent. Links go
// by id and not by position in the array.
TEST(SceneLoader, NodeHeadersAndTheHierarchy)
{
    auto scene = load(mainChunk(
        {triangle("A"), triangle("B"), triangle("C")},
        {keyframer({node(0xB002, 0, "A", 0xFFFF), node(0xB002, 1, "B", 0), node(0xB002, 2, "C", 0),
                    node(0xB002, 7, "Nobody", 3)})}));
    ASSERT_EQ(scene->nodeCount, 4u);
    SceneNode* n = scene->nodes;
    EXPECT_EQ(n[0].parentId, -1);
    EXPECT_EQ(n[1].parentId, 0);
    // Each child is put at the head of its parent's list, so siblings stand in reverse file order:
    // C, then B.
    EXPECT_EQ(n[0].firstChild, &n[2]);
    EXPECT_EQ(n[2].nextSibling, &n[1]);
    EXPECT_EQ(n[1].nextSibling, nullptr);
    EXPECT_EQ(n[1].parent, &n[0]);
    EXPECT_EQ(n[2].parent, &n[0]);
    // No node has id 3. The parent id is kept as read, but the parent pointer stays null.
    EXPECT_EQ(n[3].parentId, 3);
    EXPECT_EQ(n[3].parent, nullptr);
    EXPECT_EQ(n[3].mesh, nullptr);
    EXPECT_EQ(n[1].mesh, &scene->meshes[1]);
    EXPECT_EQ(n[1].kind, NodeKind::ObjectNode);
    EXPECT_EQ(scene->endFrame, 100u);
}

TEST(SceneLoader, DuplicateIdsGiveEveryHolderTheListAndTheLastOneTheChildren)
{
    auto scene = load(mainChunk(
        {}, {keyframer({node(0xB002, 1, "A", 0xFFFF), node(0xB002, 1, "B", 0xFFFF),
                        node(0xB002, 2, "C", 1), node(0xB002, 3, "D", 1), node(0xB002, 1, "E", 1)})}));
    // Nodes 0, 1 and 4 have id 1, and nodes 2, 3 and 4 name 1 as their parent. Node 4 is therefore
    // its own parent and first child, so a walk along either link from it returns to it.
    ASSERT_EQ(scene->nodeCount, 5u);
    SceneNode* n = scene->nodes;
    // Node 4 holds id 1 too and is the last of them: the parent of all three children,
    // itself included; every holder of id 1 heads the same list 4, 3, 2.
    for (int child : {2, 3, 4})
        EXPECT_EQ(n[child].parent, &n[4]) << child;
    for (int holder : {0, 1, 4})
        EXPECT_EQ(n[holder].firstChild, &n[4]) << holder;
    EXPECT_EQ(n[4].nextSibling, &n[3]);
    EXPECT_EQ(n[3].nextSibling, &n[2]);
    EXPECT_EQ(n[2].nextSibling, nullptr);
    EXPECT_EQ(n[2].firstChild, nullptr);
    EXPECT_EQ(n[0].parent, nullptr);
}

// Nodes are tied to objects while the keyframer is being read, not after the whole file. The
// arrays already have their full size from the counting pass, but elements that come later in the
// file still have empty names.
TEST(SceneLoader, NodesTakeTheFirstElementOfTheirNameAsTheElementsStandWhenTheyAreRead)
{
    const Chunk camera = Chunk(0x4000).str("C").add(Chunk(0x4700).floats({0, 0, 0, 1, 1, 1, 0, 35}));
    // The first editor block names mesh 0 "A"; the keyframer comes before the second block
    // names meshes 1 and 2, which until then carry empty names.
    Chunk early(0x3D3D);
    // The lights and the cameras come in pairs of one name, so the test can tell that a lookup
    // stops at the first match.
    early.add(triangle("A")).add(light("L")).add(light("L")).add(camera).add(camera);
    Chunk late(0x3D3D);
    late.add(triangle("B")).add(triangle("A"));
    const Chunk file = Chunk(0x4D4D).add(early).add(keyframer({
        node(0xB002, 0, "A", 0xFFFF), node(0xB002, 1, "B", 0xFFFF), node(0xB002, 2, "", 0xFFFF),
        node(0xB005, 3, "L", 0xFFFF), node(0xB006, 4, "L", 0xFFFF), node(0xB003, 5, "C", 0xFFFF),
        node(0xB004, 6, "C", 0xFFFF), node(0xB005, 7, "A", 0xFFFF)})).add(late);
    auto scene = load(file);
    ASSERT_EQ(scene->meshCount, 3u);
    ASSERT_EQ(scene->nodeCount, 8u);
    const struct {
        int node;
        const void* object;
    } cases[] = {
        {0, &scene->meshes[0]},   // the first "A"; mesh 2 is named "A" only later
        {1, nullptr},             // "B" is not named yet
        {2, &scene->meshes[1]},   // the first mesh still without a name
        {3, &scene->lights[0]},   // light and its target: the first of the twin lights
        {4, &scene->lights[0]},
        {5, &scene->cameras[0]},  // camera and its target: the first of the twin cameras
        {6, &scene->cameras[0]},
        {7, nullptr},             // a light node finds lights only
    };
    for (const auto& c : cases) {
        const SceneNode& node = scene->nodes[c.node];
        // Reduces the three possible links to one address. It is null only when mesh, light and
        // camera are all null, which is what the null rows require.
        const void* object = node.mesh ? static_cast<const void*>(node.mesh)
                             : node.light ? static_cast<const void*>(node.light)
                                          : static_cast<const void*>(node.camera);
        EXPECT_EQ(object, c.object) << "node " << c.node;
    }
}

TEST(SceneLoader, NodeIdCarriesOverAndPivotsApplyPerNode)
{
    Chunk pivot = Chunk(0xB013).floats({1, 0, 0});
    // Built by hand with a header and a pivot but no id chunk, so it takes over the id 4 of the
    // node read before it.
    Chunk second(0xB002);
    second.add(Chunk(0xB010).str("Tri").u16(0).u16(0).u16(0xFFFF)).add(pivot);
    auto scene = load(mainChunk(
        {triangle("Tri")},
        {keyframer({node(0xB002, 4, "Tri", 0xFFFF, {pivot}), second,
                    node(0xB002, 5, "Nobody", 0xFFFF, {pivot})})}));
    EXPECT_EQ(scene->nodes[1].id, 4);
    // Two nodes naming one mesh move it twice; a node naming no mesh moves nothing.
    EXPECT_THAT(values(scene->meshes[0].vertices[1].position), ElementsAre(-1 + 2, 0, 0));
}

// A vertex normal is the sum of the normals of the faces that use the vertex, brought to length 1.
// A zero sum has to stay zero, since dividing by its length would give NaN.
TEST(SceneLoader, NormalsAreUnitSumsOfFaceNormalsInFaceOrder)
{
    // Stored indices (0, 1, 2) of the file face (2, 1, 0).
    Chunk file = mainChunk({meshObject(
        "M", {vertexList({{0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, 9}}),
              faceList({{2, 1, 0}, {0, 1, 0}, {0, 2, 0}})})});
    auto scene = load(file);
    const Mesh& mesh = scene->meshes[0];
    // Positions after conversion: (0,0,0), (1,0,0), (0,1,0).
    EXPECT_THAT(values(mesh.faces[0].normal), ElementsAre(0, 0, 1));
    // Degenerate faces and an unused vertex keep zero normals.
    EXPECT_THAT(values(mesh.faces[1].normal), ElementsAre(0, 0, 0));
    EXPECT_THAT(values(mesh.vertices[0].normal), ElementsAre(0, 0, 1));
    EXPECT_THAT(values(mesh.vertices[3].normal), ElementsAre(0, 0, 0));

    // Two faces at a right angle: the shared edge's vertices get the normalised sum.
    auto bent = load(mainChunk({meshObject(
        "M", {vertexList({{0, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, -1, 0}}),
              faceList({{2, 1, 0}, {0, 2, 3}})})}));
    // The two faces have normals (0, 0, 1) and (-1, 0, 0). Their sum (-1, 0, 1) has length
    // sqrt(2), so each non-zero component becomes 1 / sqrt(2), about 0.707. Vertex 1 belongs to
    // the first face alone and keeps that face's normal.
    const float h = 1.0f / std::sqrt(2.0f);
    const Mesh& b = bent->meshes[0];
    EXPECT_THAT(values(b.faces[1].normal), ElementsAre(-1, 0, 0));
    EXPECT_THAT(values(b.vertices[0].normal), ElementsAre(-h, 0, h));
    EXPECT_THAT(values(b.vertices[2].normal), ElementsAre(-h, 0, h));
    EXPECT_THAT(values(b.vertices[1].normal), ElementsAre(0, 0, 1));
}

TEST(SceneLoader, WalkerSkipsUnknownAndSkipSortChunksButDescendsContainers)
{
    Chunk hidden = Chunk(0x4111).add(Chunk(0x4100));
    Chunk unknown = Chunk(0x1234).add(triangle("Inside"));
    Chunk exposed = Chunk(0x4F00).add(triangle("Exposed"));
    auto scene = load(mainChunk({Chunk(0x0002).u32(3), unknown,
                                  meshObject("Outer", {hidden}), exposed}));
    // Going into the 0x4111 or 0x1234 chunk would meet a further mesh chunk and raise this count.
    // 0x4F00 is entered, so the mesh inside it is the second one.
    ASSERT_EQ(scene->meshCount, 2u);
    EXPECT_STREQ(scene->meshes[0].name, "Outer");
    EXPECT_STREQ(scene->meshes[1].name, "Exposed");
}

TEST(SceneLoader, ZeroLengthEndsItsLevelAndTruncationKeepsWhatWasRead)
{
    // A chunk of length 0 gives no way to step past it, so the loader gives up the rest of that
    // level. The parent continues from the end of the editor chunk, which is why the end frame 42
    // is still read but "Lost" is not.
    Chunk stop = Chunk(0x4000).claimLength(0);
    Chunk edit(0x3D3D);
    edit.add(triangle("First")).add(stop).add(triangle("Lost"));
    Chunk main = Chunk(0x4D4D).add(edit).add(Chunk(0xB000).add(Chunk(0xB008).u32(0).u32(42)));
    auto scene = load(main);
    EXPECT_EQ(scene->meshCount, 1u);
    EXPECT_EQ(scene->endFrame, 42u);

    std::vector<uint8_t> bytes = mainChunk({triangle("Tri")}).bytes();
    // A face record is four 16-bit values, 8 bytes, so cutting 5 leaves only 3 of them.
    bytes.resize(bytes.size() - 5);  // inside the face list
    Scene cut;
    ASSERT_EQ(loadBytes(bytes, cut), 1);
    ASSERT_EQ(cut.meshCount, 1u);
    EXPECT_EQ(cut.meshes[0].vertexCount, 3u);
    // The face was counted but never read whole: it keeps its empty indices.
    ASSERT_EQ(cut.meshes[0].faceCount, 1u);
    EXPECT_THAT(indicesOf(cut.meshes[0].faces[0]), ElementsAre(0, 0, 0));
}

// A light needs three floats for its position and a camera eight in all; these chunks have two and
// five. The element must not be counted at all, rather than appear with partly read values.
TEST(SceneLoader, LightsAndCamerasCutShortAddNothing)
{
    const Chunk cutShort[] = {Chunk(0x4000).str("L").add(Chunk(0x4600).floats({1, 2})),
                              Chunk(0x4000).str("C").add(Chunk(0x4700).floats({1, 2, 3, 4, 5}))};
    for (const Chunk& last : cutShort) {
        std::vector<uint8_t> bytes = mainChunk({light("Lamp")}).bytes();
        const std::vector<uint8_t> tail = last.bytes();
        // Placed behind the main chunk, the short chunk is the last thing in the file, so no later
        // bytes can fill in its missing floats.
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        Scene scene;
        ASSERT_EQ(loadBytes(bytes, scene), 1);
        EXPECT_EQ(scene.lightCount, 1u);
        EXPECT_EQ(scene.cameraCount, 0u);
    }
}

TEST(SceneLoader, EmptyFileGivesEmptyArraysAndLookupsFindTheFirstName)
{
    auto empty = load(mainChunk({}));
    EXPECT_EQ(empty->meshCount, 0u);
    // An array with no elements is still allocated, so the pointer is not null and the count alone
    // says that it is empty.
    EXPECT_NE(empty->meshes, nullptr);
    EXPECT_EQ(empty->findMaterial("None"), nullptr);
    EXPECT_EQ(empty->endFrame, 0u);

    auto twins = load(mainChunk({triangle("Same"), triangle("Same"), material("M"), material("M")}));
    EXPECT_EQ(twins->findMesh("Same"), &twins->meshes[0]);
    EXPECT_EQ(twins->findMaterial("M"), &twins->materials[0]);
    EXPECT_EQ(twins->findMaterial("Other"), nullptr);
}

TEST(SceneLoader, OutOfRangeCountsAndIndicesStayInsideTheArrays)
{
    // Face 1 names vertex 7 of three; the texture list claims five entries for three
    // vertices; a group names face 50.
    Chunk uv = Chunk(0x4140).u16(5).floats({1, 1, 2, 2, 3, 3, 4, 4, 5, 5});
    Chunk faces = faceList({{0, 1, 2}, {0, 1, 7}, {2, 1, 0}}, {faceMaterial("A", {50, 2})});
    auto scene = load(mainChunk(
        {material("A"), meshObject("M", {vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), uv, faces})}));
    const Mesh& mesh = scene->meshes[0];
    ASSERT_EQ(mesh.faceCount, 2u);
    // The face that names vertex 7 is left out and the next one moves up: stored face 1 is the
    // file's face 2, (2, 1, 0), reversed.
    EXPECT_THAT(indicesOf(mesh.faces[1]), ElementsAre(0, 1, 2));
    // Groups number faces as the file does. The group's entry 2 must be carried over to stored
    // face 1, while entry 50 is ignored.
    EXPECT_STREQ(mesh.faces[1].materialName, "A");
    EXPECT_EQ(mesh.vertices[2].u, 3);

    // Counts far beyond their chunk allocate only what the chunk can hold.
    Chunk vertices = Chunk(0x4110).u16(65535).floats({1, 2, 3});
    Chunk manyFaces = Chunk(0x4120).u16(65535).u16(0).u16(0).u16(0).u16(0);
    // One key without spline parameters takes 4 + 2 + 12 = 18 bytes. The chunk holds just one, so
    // the count becomes 1 whatever the track header claims.
    Chunk keys = track(0xB020, 65535).u32(0).u16(0).floats({1, 2, 3});
    auto hostile = load(mainChunk({meshObject("H", {vertices, manyFaces})},
                                   {keyframer({node(0xB002, 0, "H", 0xFFFF, {keys})})}));
    EXPECT_EQ(hostile->meshes[0].vertexCount, 1u);
    EXPECT_EQ(hostile->meshes[0].faceCount, 1u);
    EXPECT_EQ(hostile->nodes[0].positionTrack.count, 1u);
}

// Each stored name is one character shorter than its field, to leave room for the terminator: 19
// for objects and materials, 49 for maps, 99 for a mesh's material and 51 for a face's. The group
// name is doubled to 160 characters because 80 would fit the mesh's field whole.
TEST(SceneLoader, LongNamesAreCutToTheirFields)
{
    const std::string longName(40, 'n');
    const std::string longMap(80, 'm');
    auto scene = load(mainChunk(
        {meshObject(longName, {vertexList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}),
                               faceList({{0, 1, 2}}, {faceMaterial(longMap + longMap, {0})})}),
         material(longName, {block(0xA200, {mapName(longMap)})})},
        {keyframer({node(0xB002, 0, longName, 0xFFFF)})}));
    EXPECT_EQ(std::string(scene->meshes[0].name), longName.substr(0, 19));
    EXPECT_EQ(std::string(scene->materials[0].name), longName.substr(0, 19));
    EXPECT_EQ(std::string(scene->materials[0].textureMapName), longMap.substr(0, 49));
    EXPECT_EQ(std::string(scene->meshes[0].materialName), (longMap + longMap).substr(0, 99));
    EXPECT_EQ(std::string(scene->meshes[0].faces[0].materialName), longMap.substr(0, 51));
    // The node gives the name with all 40 characters, yet it has to match the 19 that the mesh
    // kept.
    EXPECT_EQ(scene->nodes[0].mesh, &scene->meshes[0]);
}

// The file is accepted although one branch goes 10000 levels down: the branch beyond the depth
// limit is dropped, and the mesh read before it remains.
TEST(SceneLoader, DeepNestingIsCutOffInsteadOfExhaustingTheStack)
{
    Chunk inner = triangle("Deep");
    for (int i = 0; i < 10000; ++i)
        inner = Chunk(0x4F00).add(inner);
    auto scene = load(Chunk(0x4D4D).add(Chunk(0x3D3D).add(triangle("Shallow")).add(inner)));
    ASSERT_EQ(scene->meshCount, 1u);
    EXPECT_STREQ(scene->meshes[0].name, "Shallow");
}

TEST(SceneLoader, LoadsThePackEntryByName)
{
    const std::string dir = freshDirectory("pack_load");
    const std::string pack = dir + "/datas.pac";
    writeTestPack(pack, {{"LOGOLUMUNWRAP.3DS", mainChunk({triangle("Logo")}).bytes()}});
    Scene scene;
    ASSERT_EQ(loadScene(pack.c_str(), PackDirectory, "LOGOLUMUNWRAP.3DS", scene), 1);
    ASSERT_EQ(scene.meshCount, 1u);
    EXPECT_STREQ(scene.meshes[0].name, "Logo");

    Scene missing;
    // A name that is not in the pack and a pack that does not exist both give the result 0.
    EXPECT_EQ(loadScene(pack.c_str(), PackDirectory, "NOPE.3DS", missing), 0);
    EXPECT_EQ(loadScene((dir + "/absent.pac").c_str(), PackDirectory, "LOGOLUMUNWRAP.3DS", missing), 0);
}

TEST(SceneLoader, AnEntryClaimingMoreThanThePackHoldsLoadsWhatIsThere)
{
    const std::string dir = freshDirectory("pack_overclaim");
    const std::string pack = dir + "/datas.pac";
    writeTestPack(pack, {{"LOGOLUMUNWRAP.3DS", mainChunk({triangle("Logo")}).bytes()}});
    // The entry's size field claims 4 GB; only what the pack holds is read.
    std::fstream file(pack, std::ios::in | std::ios::out | std::ios::binary);
    // The size is the first field of a directory entry, so writing four bytes at the entry's own
    // offset replaces just that field.
    file.seekp(findPackEntry("LOGOLUMUNWRAP.3DS", PackDirectory, PACK_ENTRY_COUNT));
    file.write("\xFF\xFF\xFF\xFF", 4);
    // Closing flushes the changed bytes to disk before loadScene opens the pack itself.
    file.close();
    Scene scene;
    ASSERT_EQ(loadScene(pack.c_str(), PackDirectory, "LOGOLUMUNWRAP.3DS", scene), 1);
    ASSERT_EQ(scene.meshCount, 1u);
    EXPECT_STREQ(scene.meshes[0].name, "Logo");
    // The face list is near the end of the entry, so finding its face shows that the data was read
    // through and not cut short by the false size.
    EXPECT_EQ(scene.meshes[0].faceCount, 1u);
}
