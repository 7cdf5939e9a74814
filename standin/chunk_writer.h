// Writes a 3DS chunk tree: each chunk is an id, its length (header, data and sub-chunks),
// then its data and sub-chunks, all little-endian.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class ChunkWriter {
public:
    // Writes one chunk whose contents `body` writes; its length is filled in afterwards.
    void chunk(uint16_t id, const std::function<void()>& body);

    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v);
    void u32(uint32_t v);
    void f32(float v);
    void text(const std::string& s);  // NUL-terminated
    void point(float x, float y, float z);

    const std::vector<uint8_t>& result() const { return bytes; }

private:
    std::vector<uint8_t> bytes;
};
