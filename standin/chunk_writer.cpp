/*
 * Builds a little-endian chunk tree in one growing byte vector: chunk() appends its header, lets
 * the body append the contents, which may be further chunks, and then patches the length.
 */
#include "standin/chunk_writer.h"

#include <bit>

void ChunkWriter::chunk(uint16_t id, const std::function<void()>& body)
{
    const size_t start = bytes.size();
    u16(id);
    u32(0);
    body();
    // Counted from the header's start: an empty body gives 6, stored as 06 00 00 00.
    const uint32_t length = static_cast<uint32_t>(bytes.size() - start);
    for (int i = 0; i < 4; ++i)
        bytes[start + 2 + i] = static_cast<uint8_t>(length >> (8 * i));
}

void ChunkWriter::u16(uint16_t v)
{
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
}

void ChunkWriter::u32(uint32_t v)
{
    u16(static_cast<uint16_t>(v));
    u16(static_cast<uint16_t>(v >> 16));
}

void ChunkWriter::f32(float v) { u32(std::bit_cast<uint32_t>(v)); }

void ChunkWriter::text(const std::string& s)
{
    bytes.insert(bytes.end(), s.begin(), s.end());
    u8(0);
}

void ChunkWriter::point(float x, float y, float z)
{
    f32(x);
    f32(y);
    f32(z);
}
