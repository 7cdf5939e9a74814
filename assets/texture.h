// Direct3D textures made from JPEG pictures of the pack: opaque ones in the screen's depth,
// filled through GDI, and 32-bit ones with an alpha channel that an alpha map or a uniform
// alpha fills in later.
#pragma once

#include "platform/d3d7.h"
#include "platform/ddraw7.h"

#include <cstdint>
#include <vector>

// Load flag: the variant with an alpha channel.
constexpr uint32_t TEXLOAD_ALPHA = 0x10;

struct Texture {
    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    ~Texture();

    // Always S_OK: decodes `name` from the pack and creates the surface, ignoring failures
    // (the texture is then left without a surface).
    HRESULT load(IDirect3DDevice7* device, const char* name, uint32_t flags);
    // E_NOTIMPL for a name not ending in ".jpg" or ".jpeg" (any case).
    HRESULT decodeFile(const char* name);
    // 0; on a missing entry shows "error while loading: %s" and decodes nothing.
    HRESULT decodeJpegFromPack(const char* name);
    HRESULT createSurface();
    HRESULT copyThroughGdi();
    HRESULT copyPacked();
    // 0; `path` must be a plain file name in the working directory, any other name is
    // handled as a file that cannot be opened.
    HRESULT loadAlphaMap(const char* path);
    // Writes trunc(alpha x 255) into every alpha byte of a 32-bit texture; nothing unless
    // 0 <= alpha <= 1.
    void setUniformAlpha(float alpha);

    uint32_t width = 0;         // as decoded, not the surface's
    uint32_t height = 0;
    uint32_t bitCount = 0;      // 32 after any JPEG decode
    uint32_t withAlpha = 0;     // the load flags had TEXLOAD_ALPHA
    // Bottom-up 24-bit bitmap rows of stride bytes, blue, green, red per pixel (opaque only).
    std::vector<uint8_t> bgrPixels;
    // Top row first, red in bits 24-31, green 16-23, blue 8-15, alpha slot 0-7 (alpha only).
    std::vector<uint32_t> packedPixels;
    IDirectDrawSurface7* surface = nullptr;  // owned
    IDirect3DDevice7* device = nullptr;      // not owned
};

// The record handed through EnumTextureFormats to matchTextureFormat.
struct FormatRequest {
    uint32_t bitCount = 0;
    uint32_t wantAlpha = 0;
    uint32_t wantPalette = 0;
    uint32_t found = 0;
    DDPIXELFORMAT* format = nullptr;  // receives the accepted format
};

// The EnumTextureFormats callback; `context` is a FormatRequest. D3DENUMRET_CANCEL once a
// format was accepted, D3DENUMRET_OK to go on.
HRESULT matchTextureFormat(DDPIXELFORMAT* format, void* context);
