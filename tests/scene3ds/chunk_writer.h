// Builds small 3DS byte strings for tests and benchmarks: chunks with little-endian data
// and nested sub-chunks, their lengths filled in.
#pragma once

#include "scene3ds/load.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class Chunk {
public:
    explicit Chunk(uint16_t id) : id_(id) {}

    Chunk& u8(uint8_t v)
    {
        data_.push_back(v);
        return *this;
    }
    Chunk& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Chunk& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Chunk& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    Chunk& floats(std::initializer_list<float> values)
    {
        for (float v : values)
            f32(v);
        return *this;
    }
    Chunk& str(const std::string& text)
    {
        data_.insert(data_.end(), text.begin(), text.end());
        return u8(0);
    }
    Chunk& add(const Chunk& child) { return raw(child.bytes()); }
    Chunk& raw(const std::vector<uint8_t>& bytes)
    {
        data_.insert(data_.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Claims a length other than the real one.
    Chunk& claimLength(uint32_t length)
    {
        claimed_ = length;
        claims_ = true;
        return *this;
    }

    std::vector<uint8_t> bytes() const
    {
        Chunk header(id_);
        header.u16(id_).u32(claims_ ? claimed_ : static_cast<uint32_t>(6 + data_.size()));
        std::vector<uint8_t> out = header.data_;
        out.insert(out.end(), data_.begin(), data_.end());
        return out;
    }

private:
    uint16_t id_;
    uint32_t claimed_ = 0;
    bool claims_ = false;
    std::vector<uint8_t> data_;
};

// A main chunk (0x4D4D) around an editor block (0x3D3D) of `objects`, then `rest`.
inline Chunk mainChunk(std::initializer_list<Chunk> editor, std::initializer_list<Chunk> rest = {})
{
    Chunk edit(0x3D3D);
    for (const Chunk& c : editor)
        edit.add(c);
    Chunk main(0x4D4D);
    main.add(edit);
    for (const Chunk& c : rest)
        main.add(c);
    return main;
}

inline Chunk vertexList(const std::vector<std::vector<float>>& points)
{
    Chunk c(0x4110);
    c.u16(static_cast<uint16_t>(points.size()));
    for (const auto& p : points)
        c.f32(p[0]).f32(p[1]).f32(p[2]);
    return c;
}

// Faces (a, b, c) with flags 0, then `subChunks`.
inline Chunk faceList(const std::vector<std::vector<uint16_t>>& faces,
                      std::initializer_list<Chunk> subChunks = {})
{
    Chunk c(0x4120);
    c.u16(static_cast<uint16_t>(faces.size()));
    for (const auto& f : faces)
        c.u16(f[0]).u16(f[1]).u16(f[2]).u16(0);
    for (const Chunk& s : subChunks)
        c.add(s);
    return c;
}

inline Chunk faceMaterial(const std::string& name, const std::vector<uint16_t>& faces)
{
    Chunk c(0x4130);
    c.str(name).u16(static_cast<uint16_t>(faces.size()));
    for (uint16_t f : faces)
        c.u16(f);
    return c;
}

// A named object holding a triangle mesh made of `meshChunks`.
inline Chunk meshObject(const std::string& name, std::initializer_list<Chunk> meshChunks)
{
    Chunk mesh(0x4100);
    for (const Chunk& c : meshChunks)
        mesh.add(c);
    return Chunk(0x4000).str(name).add(mesh);
}

// A track header (flags, 8 bytes, key count) before the keys written by the caller.
inline Chunk track(uint16_t id, uint16_t keyCount)
{
    return Chunk(id).u16(0).u32(0).u32(0).u16(keyCount).u16(0);
}

// A node block: id chunk, header, then `extra` (pivot, tracks).
inline Chunk node(uint16_t block, uint16_t id, const std::string& name, uint16_t parent,
                  std::initializer_list<Chunk> extra = {})
{
    Chunk c(block);
    c.add(Chunk(0xB030).u16(id));
    c.add(Chunk(0xB010).str(name).u16(0).u16(0).u16(parent));
    for (const Chunk& e : extra)
        c.add(e);
    return c;
}

// Many keyframer nodes over many meshes, with names and ids that repeat. Mesh j is named
// "m<j % (meshes / 2)>"; node i is an object node named "m<i % (3 * meshes / 4)>", so a
// quarter of its names match no mesh; its id is i % MANY_NODES_ID_PERIOD and its parent id
// (i - 1) / 2 (none for node 0): a binary tree over ids, which nodes share once there are
// more of them than the period. Up to 2 * period + 1 nodes, every parent id is held.
constexpr uint32_t MANY_NODES_ID_PERIOD = 65535;

inline std::vector<uint8_t> manyNodesFile(uint32_t nodes, uint32_t meshes)
{
    Chunk edit(0x3D3D);
    for (uint32_t j = 0; j < meshes; ++j)
        edit.add(Chunk(0x4000).str("m" + std::to_string(j % (meshes / 2))).add(Chunk(0x4100)));
    Chunk keyframer(0xB000);
    keyframer.add(Chunk(0xB008).u32(0).u32(100));
    for (uint32_t i = 0; i < nodes; ++i) {
        Chunk node(0xB002);
        node.add(Chunk(0xB030).u16(static_cast<uint16_t>(i % MANY_NODES_ID_PERIOD)));
        node.add(Chunk(0xB010)
                     .str("m" + std::to_string(i % (3 * meshes / 4)))
                     .u16(0)
                     .u16(0)
                     .u16(i == 0 ? 0xFFFF : static_cast<uint16_t>((i - 1) / 2)));
        keyframer.add(node);
    }
    return Chunk(0x4D4D).add(edit).add(keyframer).bytes();
}

// Loads the bytes from a buffer of exactly their size, so a read past them shows under
// the sanitizers.
inline int loadBytes(const std::vector<uint8_t>& bytes, Scene& scene)
{
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return loadSceneFromBytes(copy.get(), bytes.size(), scene);
}
