/*
 * Writes the animated logo scene as the bytes of a 3DS file. `writeLogoScene` gets its meshes from
 * `buildLogoLetters` and `buildRing`, then fills one `ChunkWriter` in file order: first materials,
 * meshes, light and camera, then the keyframe nodes that move them. The nested lambdas mirror the
 * nesting of the chunks. Nodes refer to objects by name and to their parent by node id, so these
 * must agree between the two halves. The logo, ring and camera reach at frame 300 the pose they
 * had at frame 60.
 */
#include "standin/logo_scene.h"

#include "standin/chunk_writer.h"
#include "standin/logo_mesh.h"

#include <cmath>

namespace {

// Radians per degree: 90 * Degrees is about 1.5708.
constexpr float Degrees = 3.14159265f / 180;

// Spline parameters of a key; only the ones that are not zero are written.
struct Spline {
    float tension = 0, continuity = 0, bias = 0, easeTo = 0, easeFrom = 0;
};

// The length of `value` is not written to the file, so it must be what the track's kind expects:
// three numbers for a position, four for a rotation, one for an angle in degrees.
struct Key {
    uint32_t frame;
    std::vector<float> value;  // x y z, angle ax ay az, or degrees
    Spline spline {};
};

void writeSpline(ChunkWriter& w, const Spline& s)
{
    // The order matters: the position in this array is the bit number in the flags and also the
    // order of the floats that follow.
    const float values[] {s.tension, s.continuity, s.bias, s.easeTo, s.easeFrom};
    uint16_t flags = 0;
    for (int bit = 0; bit < 5; ++bit)
        if (values[bit] != 0)
            flags = static_cast<uint16_t>(flags | (1u << bit));
    // The flags come first because they tell the reader how many floats follow. `eased` has four
    // values that are not zero, giving flags 15 and four floats; a default spline is just a zero.
    w.u16(flags);
    for (int bit = 0; bit < 5; ++bit)
        if (values[bit] != 0)
            w.f32(values[bit]);
}

void writeTrack(ChunkWriter& w, uint16_t id, const std::vector<Key>& keys)
{
    w.chunk(id, [&] {
        w.u16(0x0040);  // track flags: the last key's value holds after the range
        w.u32(0);
        w.u32(0);
        w.u32(static_cast<uint32_t>(keys.size()));
        // Keys go out in the order given, without sorting, so callers list them by rising frame.
        for (const Key& key : keys) {
            w.u32(key.frame);
            writeSpline(w, key.spline);
            for (float v : key.value)
                w.f32(v);
        }
    });
}

void writeNodeHeader(ChunkWriter& w, uint16_t id, const char* name, uint16_t parent)
{
    w.chunk(0xB030, [&] { w.u16(id); });
    w.chunk(0xB010, [&] {
        w.text(name);
        w.u16(0x4000);
        w.u16(0);
        // The id of the parent node, or 0xFFFF for a node that stands alone. The ring passes 0,
        // the id of the logo.
        w.u16(parent);
    });
}

void writeByteColour(ChunkWriter& w, uint16_t block, uint8_t r, uint8_t g, uint8_t b)
{
    w.chunk(block, [&] {
        w.chunk(0x0011, [&] { w.u8(r); w.u8(g); w.u8(b); });
    });
}

void writePercentage(ChunkWriter& w, uint16_t block, uint16_t value)
{
    w.chunk(block, [&] { w.chunk(0x0030, [&] { w.u16(value); }); });
}

void writeMap(ChunkWriter& w, uint16_t block, const std::string& file)
{
    w.chunk(block, [&] {
        w.chunk(0x0030, [&] { w.u16(100); });
        w.chunk(0xA300, [&] { w.text(file); });
        w.chunk(0xA351, [&] { w.u16(0); });     // tiling flags
        w.chunk(0xA353, [&] { w.f32(0.07f); });  // filtering blur
    });
}

struct MaterialLook {
    const char* name;
    uint8_t ambient[3], diffuse[3];
    bool twoSided;
    std::string opacityMap;  // empty: none
};

void writeMaterial(ChunkWriter& w, const MaterialLook& m)
{
    w.chunk(0xAFFF, [&] {
        w.chunk(0xA000, [&] { w.text(m.name); });
        writeByteColour(w, 0xA010, m.ambient[0], m.ambient[1], m.ambient[2]);
        writeByteColour(w, 0xA020, m.diffuse[0], m.diffuse[1], m.diffuse[2]);
        writeByteColour(w, 0xA030, 255, 255, 255);
        writePercentage(w, 0xA040, 40);
        writePercentage(w, 0xA041, 55);
        writePercentage(w, 0xA050, 0);
        // The chunk has no content; being there is what switches the option on.
        if (m.twoSided)
            w.chunk(0xA081, [] {});
        w.chunk(0xA087, [&] { w.f32(1); });  // wire thickness
        w.chunk(0xA100, [&] { w.u16(3); });  // Phong shading
        writeMap(w, 0xA200, "MAT12.JPG");
        if (!m.opacityMap.empty())
            writeMap(w, 0xA210, m.opacityMap);
    });
}

// A mesh object whose vertices are stored at `origin + axes x local`, the frame 3DS calls
// the object's local coordinates.
void writeMesh(ChunkWriter& w, const char* name, const MeshData& mesh, const char* material,
               const Point3 axes[3], Point3 origin, uint8_t colourIndex)
{
    w.chunk(0x4000, [&] {
        w.text(name);
        w.chunk(0x4100, [&] {
            w.chunk(0x4110, [&] {
                // The cast cannot cut the count off, since `addVertex` stops at 65535 vertices.
                w.u16(static_cast<uint16_t>(mesh.vertices.size()));
                // Sums the local coordinates along the three axes. With the ring's `standing` axes
                // and origin (0, 0, 10), the local point (62, 0, 2) is stored as (62, -2, 10).
                for (const Point3& p : mesh.vertices)
                    w.point(origin.x + p.x * axes[0].x + p.y * axes[1].x + p.z * axes[2].x,
                            origin.y + p.x * axes[0].y + p.y * axes[1].y + p.z * axes[2].y,
                            origin.z + p.x * axes[0].z + p.y * axes[1].z + p.z * axes[2].z);
            });
            w.chunk(0x4140, [&] {
                // One pair per vertex in the same order, which is why `addVertex` extends both
                // lists together.
                w.u16(static_cast<uint16_t>(mesh.uv.size()));
                for (const auto& uv : mesh.uv) {
                    w.f32(uv[0]);
                    w.f32(uv[1]);
                }
            });
            // The same axes and origin as applied above, so that a reader can turn the stored
            // points back into local coordinates. If the two differed, the animation would move a
            // distorted mesh.
            w.chunk(0x4160, [&] {
                for (int i = 0; i < 3; ++i)
                    w.point(axes[i].x, axes[i].y, axes[i].z);
                w.point(origin.x, origin.y, origin.z);
            });
            w.chunk(0x4165, [&] { w.u8(colourIndex); });
            w.chunk(0x4120, [&] {
                w.u16(static_cast<uint16_t>(mesh.faces.size()));
                for (const auto& f : mesh.faces) {
                    w.u16(f[0]);
                    w.u16(f[1]);
                    w.u16(f[2]);
                    w.u16(0x0007);  // all three edges visible
                }
                // This chunk and the next sit inside the face chunk, after the face list, and
                // refer to the faces by their place in it.
                w.chunk(0x4130, [&] {
                    w.text(material);
                    w.u16(static_cast<uint16_t>(mesh.faces.size()));
                    // Names each face by index, so the whole mesh gets the one material.
                    for (size_t i = 0; i < mesh.faces.size(); ++i)
                        w.u16(static_cast<uint16_t>(i));
                });
                // One value per face without a count in front; the reader takes the number from
                // the face list.
                w.chunk(0x4150, [&] {
                    for (size_t i = 0; i < mesh.faces.size(); ++i)
                        w.u32(1);
                });
            });
        });
    });
}

// Gives a braced list the type `std::vector<Key>`, so that nested braces are read as a list of
// keys and not as arguments of some other constructor.
std::vector<Key> positions(std::initializer_list<Key> keys) { return keys; }

// Rotation keys turn by `angle` degrees about an axis, each relative to the key before.
Key turn(uint32_t frame, float angle, Point3 axis, Spline spline = {})
{
    // Angle first, then the axis: turn(15, 90, up) holds {1.5708, 0, 0, 1}. The axis is stored as
    // it is, so it should have unit length.
    return {frame, {angle * Degrees, axis.x, axis.y, axis.z}, spline};
}

}  // namespace

std::vector<uint8_t> writeLogoScene(const std::string& opacityMapName)
{
    const MeshData letters = buildLogoLetters();
    // The farthest logo corner, an end of the bar, is about 52.5 from the logo's middle, so an
    // inner radius of 56 clears it.
    const MeshData ring = buildRing(56, 62, 4, 48);
    const Point3 identity[3] {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Local z goes to -y, towards the camera. The axes stay right-handed, so faces keep their
    // winding.
    const Point3 standing[3] {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}};  // the ring turned upright
    // Centres the letters: x runs from -46.5 to 46.5, apart from the bar's overhang.
    const Point3 logoOrigin {-LogoWidth / 2, 0, 0};
    // The middle of the letters in their own frame, (46.5, 0, 10). The logo turns about this
    // point, and the ring's centre is placed on it.
    const Point3 pivot {LogoWidth / 2, 0, (LogoBottom + LogoTop) / 2};
    const Point3 up {0, 0, 1}, across {1, 0, 0}, facing {0, 1, 0};
    // A tension of 1 brings the motion to rest at a key. `held` is used at frames 60 and 300, so
    // that position and speed both match where the loop joins. `smooth` equals the default spline.
    const Spline smooth {0, 0, 0, 0, 0}, held {1, 0, 0, 0, 0}, eased {0.2f, 0.1f, -0.2f, 0.5f, 0};

    ChunkWriter w;
    w.chunk(0x4D4D, [&] {
        w.chunk(0x0002, [&] { w.u32(3); });  // file version
        w.chunk(0x3D3D, [&] {
            w.chunk(0x3D3E, [&] { w.u32(3); });  // mesh version
            w.chunk(0x2100, [&] { w.chunk(0x0010, [&] { w.point(0.2f, 0.2f, 0.25f); }); });
            writeMaterial(w, {"LOGOMAT", {40, 40, 60}, {230, 230, 240}, false, opacityMapName});
            writeMaterial(w, {"RINGMAT", {60, 30, 20}, {255, 180, 90}, true, ""});
            w.chunk(0x0100, [&] { w.f32(1); });  // master scale
            writeMesh(w, "LOGO", letters, "LOGOMAT", identity, logoOrigin, 3);
            writeMesh(w, "RING", ring, "RINGMAT", standing, {0, 0, 10}, 5);
            w.chunk(0x4000, [&] {
                w.text("LIGHT01");
                w.chunk(0x4600, [&] {
                    w.point(150, -200, 180);
                    w.chunk(0x0010, [&] { w.point(1, 0.95f, 0.85f); });
                    w.chunk(0x465B, [&] { w.f32(1); });  // multiplier
                });
            });
            w.chunk(0x4000, [&] {
                w.text("CAMERA01");
                w.chunk(0x4700, [&] {
                    // The resting camera and its target repeat the animated values of frame 60.
                    w.point(0, -300, 30);
                    w.point(0, 0, -24);
                    w.f32(0);   // bank
                    w.f32(50);  // lens
                    w.chunk(0x4720, [&] { w.f32(1); w.f32(2000); });  // ranges
                });
            });
        });
        w.chunk(0xB000, [&] {
            w.chunk(0xB00A, [&] {
                w.u16(5);
                w.text("LOGOLUMU.3DS");  // 8.3 name of the scene file
                w.u32(LogoSceneEndFrame);
            });
            w.chunk(0xB008, [&] { w.u32(0); w.u32(LogoSceneEndFrame); });
            w.chunk(0xB009, [&] { w.u32(0); });  // current frame
            // The logo spins in with one whole turn, then sways about its upright axis.
            w.chunk(0xB002, [&] {
                writeNodeHeader(w, 0, "LOGO", 0xFFFF);
                w.chunk(0xB013, [&] { w.point(pivot.x, pivot.y, pivot.z); });
                writeTrack(w, 0xB020, positions({{0, {0, 0, 0}}, {60, {0, 0, 0}, held}, {180, {0, 0, 6}},
                                                 {300, {0, 0, 0}, held}}));
                // Four quarter turns add up to 360 degrees by frame 60; one key of 360 would look
                // like no turn to a player that blends quaternions. After that 25 - 50 + 50 - 25 =
                // 0, so the logo stands at 25, -25, 25 and 0 degrees and ends as it was at frame
                // 60.
                writeTrack(w, 0xB021, {turn(0, 0, up), turn(15, 90, up), turn(30, 90, up), turn(45, 90, up),
                                       turn(60, 90, up, eased), turn(120, 25, up), turn(180, -50, up),
                                       turn(240, 50, up), turn(300, -25, up)});
                writeTrack(w, 0xB022, {{0, {1, 1, 1}}});
            });
            // The ring stands round the logo, facing the camera, and spins twice in its
            // own plane while following the logo's sway.
            w.chunk(0xB002, [&] {
                writeNodeHeader(w, 1, "RING", 0);
                // The ring's mesh is already built round its own centre.
                w.chunk(0xB013, [&] { w.point(0, 0, 0); });
                writeTrack(w, 0xB020, positions({{0, {0, 0, 0}}}));
                // The first key stands the ring upright; later ones turn it about the depth axis
                // and add to that.
                std::vector<Key> spin {turn(0, 90, across), turn(60, 60, facing)};
                // Eight keys, from frame 90 to 300, of 90 degrees each make 720: two whole turns
                // after frame 60, so the loop closes. Changing the step or the end frame needs a
                // new angle to keep a multiple of 360.
                for (uint32_t frame = 90; frame <= LogoSceneEndFrame; frame += 30)
                    spin.push_back(turn(frame, 90, facing, smooth));
                writeTrack(w, 0xB021, spin);
                writeTrack(w, 0xB022, {{0, {1, 1, 1}}});
            });
            // The camera swoops in rolling, then drifts round the logo and back; it looks below
    // the logo, which so floats above the credits.
            w.chunk(0xB004, [&] {
                // The target and the camera share a name but are separate nodes, each with its own
                // id and chunk type.
                writeNodeHeader(w, 2, "CAMERA01", 0xFFFF);
                writeTrack(w, 0xB020, positions({{0, {0, 0, -8}}, {60, {0, 0, -24}, held},
                                                 {180, {0, 0, -18}}, {300, {0, 0, -24}, held}}));
            });
            w.chunk(0xB003, [&] {
                writeNodeHeader(w, 3, "CAMERA01", 0xFFFF);
                writeTrack(w, 0xB020, positions({{0, {-60, -640, 190}}, {30, {-40, -420, 90}, eased},
                                                 {60, {0, -300, 30}, held}, {120, {80, -285, 12}},
                                                 {180, {0, -275, -5}}, {240, {-80, -285, 12}},
                                                 {300, {0, -300, 30}, held}}));
                writeTrack(w, 0xB023, {{0, {45}}});
                // The roll starts at -40 degrees, levels out by frame 60, leans 6 degrees each way
                // and is level again at frame 300.
                writeTrack(w, 0xB024, {{0, {-40}}, {60, {0}, held}, {120, {6}}, {240, {-6}},
                                       {300, {0}, held}});
            });
            w.chunk(0xB005, [&] {
                writeNodeHeader(w, 4, "LIGHT01", 0xFFFF);
                writeTrack(w, 0xB020, positions({{0, {150, -200, 180}}, {150, {-150, -200, 120}},
                                                 {300, {150, -200, 180}}}));
                writeTrack(w, 0xB025, {{0, {1, 0.95f, 0.85f}}});  // colour track
            });
        });
    });
    return w.result();
}
