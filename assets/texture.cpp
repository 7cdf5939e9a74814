#include "assets/texture.h"

#include "assets/datapack.h"
#include "assets/jpeg_decode.h"
#include "platform/pixel_layout.h"
#include "platform/regular_file.h"
#include "platform/win32.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

void showLoadError(const char* name)
{
    char text[300];
    std::snprintf(text, sizeof text, "error while loading: %s", name);
    MessageBoxA(nullptr, text, "z", MB_OK);
}

// Only a plain file name in the working directory that names a regular file is opened.
FILE* openLooseFile(const char* name)
{
    if (!name || !*name || std::strchr(name, '/') || std::strchr(name, '\\') ||
        std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
        return nullptr;
    return openRegularFile(name);
}

// Locks a whole surface, retrying while it is still drawing.
bool lockSurface(IDirectDrawSurface7* surface, DDSURFACEDESC2& desc)
{
    desc = {};
    desc.dwSize = sizeof desc;
    HRESULT result;
    do {
        result = surface->Lock(nullptr, &desc, 0, nullptr);
    } while (result == DDERR_WASSTILLDRAWING);
    return SUCCEEDED(result) && desc.lpSurface;
}

// Bytes per pixel of the 16- and 32-bit formats the copies address; 0 for any other.
uint32_t pixelBytes(const DDPIXELFORMAT& format)
{
    return format.dwRGBBitCount == 32 ? 4 : format.dwRGBBitCount == 16 ? 2 : 0;
}

void storePixel(uint8_t* at, uint32_t bytes, uint32_t value)
{
    std::memcpy(at, &value, bytes);
}

// The alpha bits of every pixel of one row set from alphaAt(x, y); `bits` maps an 8-bit
// alpha to the format's alpha bits and `keep` masks the rest of the pixel.
template <typename Pixel, typename AlphaAt>
void writeAlphaRow(uint8_t* row, DWORD y, DWORD width, Pixel keep, const platform::NarrowTable& bits, AlphaAt& alphaAt)
{
    for (DWORD x = 0; x < width; ++x) {
        Pixel p;
        std::memcpy(&p, row + x * sizeof(Pixel), sizeof(Pixel));
        p = static_cast<Pixel>((p & keep) | bits.bits[alphaAt(x, y)]);
        std::memcpy(row + x * sizeof(Pixel), &p, sizeof(Pixel));
    }
}

template <typename Pixel, typename AlphaAt>
void writeAlphaPixels(const DDSURFACEDESC2& desc, AlphaAt& alphaAt)
{
    const DWORD mask = desc.ddpfPixelFormat.dwRGBAlphaBitMask;
    const platform::NarrowTable bits = platform::narrowTable(mask);
    const auto keep = static_cast<Pixel>(~mask);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        writeAlphaRow<Pixel>(static_cast<uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch, y,
                             desc.dwWidth, keep, bits, alphaAt);
}

// Writes alphaAt(x, y, width, height), an 8-bit alpha, into the alpha bits of every pixel
// of `surface`, the locked size given along. On the 32-bit formats with alpha these are
// bits 24-31; a 16-bit format with alpha gets the value narrowed into its alpha mask, and a
// format without alpha is left alone.
template <typename AlphaAt>
void writeAlpha(IDirectDrawSurface7* surface, AlphaAt alphaAt)
{
    DDSURFACEDESC2 desc;
    if (!lockSurface(surface, desc))
        return;
    auto at = [&](DWORD x, DWORD y) { return alphaAt(x, y, desc.dwWidth, desc.dwHeight) & 0xFF; };
    if (desc.ddpfPixelFormat.dwRGBAlphaBitMask != 0) {
        if (pixelBytes(desc.ddpfPixelFormat) == 4)
            writeAlphaPixels<uint32_t>(desc, at);
        else if (pixelBytes(desc.ddpfPixelFormat) == 2)
            writeAlphaPixels<uint16_t>(desc, at);
    }
    surface->Unlock(nullptr);
}

// A system-memory surface of the picture's size in the texture surface's format, and the
// DirectDraw object behind it; on failure nothing is left held.
HRESULT createScratch(IDirectDrawSurface7* texture, uint32_t width, uint32_t height,
                      IDirectDraw7** directDraw, IDirectDrawSurface7** scratch)
{
    *scratch = nullptr;
    HRESULT result = texture->GetDDInterface(reinterpret_cast<void**>(directDraw));
    if (FAILED(result))
        return result;
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof desc;
    texture->GetSurfaceDesc(&desc);
    desc.dwWidth = width;
    desc.dwHeight = height;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    desc.ddsCaps.dwCaps2 = 0;
    result = (*directDraw)->CreateSurface(&desc, scratch, nullptr);
    if (FAILED(result)) {
        (*directDraw)->Release();
        *scratch = nullptr;
    }
    return result;
}

// Where a copy step writes the picture: the texture surface itself when it has the
// picture's size, since the blit would only copy it 1:1, else a scratch surface of the
// picture's size that is stretched over the texture afterwards.
struct CopyTarget {
    IDirectDrawSurface7* surface = nullptr;
    IDirectDraw7* directDraw = nullptr;  // held while a scratch surface is in use
    IDirectDrawSurface7* scratch = nullptr;
};

HRESULT beginCopy(IDirectDrawSurface7* texture, uint32_t width, uint32_t height, CopyTarget& target)
{
    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof desc;
    texture->GetSurfaceDesc(&desc);
    if (desc.dwWidth == width && desc.dwHeight == height) {
        target.surface = texture;
        return DD_OK;
    }
    const HRESULT result = createScratch(texture, width, height, &target.directDraw, &target.scratch);
    target.surface = target.scratch;
    return result;
}

// Stretches a filled scratch surface over the whole texture, then lets it go.
void endCopy(IDirectDrawSurface7* texture, const CopyTarget& target, bool filled)
{
    if (!target.scratch)
        return;
    if (filled)
        texture->Blt(nullptr, target.scratch, nullptr, DDBLT_WAIT, nullptr);
    target.scratch->Release();
    target.directDraw->Release();
}

}  // namespace

Texture::~Texture()
{
    if (surface)
        surface->Release();
}

HRESULT Texture::load(IDirect3DDevice7* target, const char* name, uint32_t flags)
{
    device = target;
    withAlpha = (flags & TEXLOAD_ALPHA) ? 1 : 0;
    // A picture that could not be read leaves the texture without a surface; a name that
    // is not a JPEG name still goes on with the zero sizes.
    if (decodeFile(name) != E_FAIL)
        createSurface();
    return S_OK;
}

HRESULT Texture::decodeFile(const char* name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (!dot || (lstrcmpiA(dot, ".jpg") != 0 && lstrcmpiA(dot, ".jpeg") != 0))
        return E_NOTIMPL;
    return decodeJpegFromPack(name);
}

HRESULT Texture::decodeJpegFromPack(const char* name)
{
    uint32_t size = 0;
    FILE* stream = openPackEntry(DataPack, PackDirectory, name, &size);
    if (!stream) {
        showLoadError(name);
        return E_FAIL;
    }
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    // Each variant's pixels in the byte order it keeps, so that the library writes them
    // in place (the packed words' bytes from the low one up: alpha slot, blue, green, red).
    const OutputLayout* layout = withAlpha ? &XBGR_OUTPUT : &BGR_OUTPUT;
    const PictureSource source {DataPack, name, PackDirectory};
    if (!startDecompress(info, errors, stream, source, MAX_PICTURE_SIDE, layout)) {
        showPictureTooLarge(name, info.image_width, info.image_height);
        std::fclose(stream);
        return E_FAIL;
    }

    const size_t stride = (static_cast<size_t>(info.output_width) * 3 + 3) & ~size_t {3};
    width = info.output_width;
    height = info.output_height;
    bitCount = 32;
    // Each variant fills only the buffer its copy reads.
    if (withAlpha) {
        bgrPixels = {};
        packedPixels.assign(static_cast<size_t>(width) * height, 0);
    } else {
        bgrPixels.assign(stride * height, 0);
    }
    auto rowAt = [&](size_t y) {
        return withAlpha ? reinterpret_cast<JSAMPLE*>(&packedPixels[y * width])
                         : &bgrPixels[(static_cast<size_t>(height) - 1 - y) * stride];
    };

    const SampleOffsets at = sampleOffsets(info, layout);
    if (at == layout->at) {
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rowAt(info.output_scanline);
            jpeg_read_scanlines(&info, &row, 1);
        }
        // The library sets the padding byte; the alpha slot starts at 0.
        for (uint32_t& word : packedPixels)
            word &= 0xFFFFFF00u;
    } else {
        // Samples the library cannot give in that order are placed one by one.
        JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                   static_cast<JDIMENSION>(width) * at.step, 1);
        for (size_t y = 0; info.output_scanline < info.output_height; ++y) {
            jpeg_read_scanlines(&info, row, 1);
            const JSAMPLE* source = row[0];
            JSAMPLE* target = rowAt(y);
            for (uint32_t x = 0; x < width; ++x, source += at.step, target += layout->at.step) {
                target[layout->at.red] = source[at.red];
                target[layout->at.green] = source[at.green];
                target[layout->at.blue] = source[at.blue];
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(stream);
    return 0;
}

HRESULT Texture::createSurface()
{
    if (!device)
        return E_INVALIDARG;
    D3DDEVICEDESC7 caps {};
    if (FAILED(device->GetCaps(&caps)))
        return E_FAIL;

    DDSURFACEDESC2 desc {};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE;
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    if (caps.deviceGUID == IID_IDirect3DHALDevice || caps.deviceGUID == IID_IDirect3DTnLHalDevice) {
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
        desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    } else {
        desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
    }

    const DWORD textureCaps = caps.dpcTriCaps.dwTextureCaps;
    DWORD w = width;
    DWORD h = height;
    if (textureCaps & D3DPTEXTURECAPS_POW2) {
        w = 1;
        while (w < width)
            w <<= 1;
        h = 1;
        while (h < height)
            h <<= 1;
    }
    const DWORD maxWidth = caps.dwMaxTextureWidth ? caps.dwMaxTextureWidth : 256;
    const DWORD maxHeight = caps.dwMaxTextureHeight ? caps.dwMaxTextureHeight : 256;
    w = std::min(w, maxWidth);
    h = std::min(h, maxHeight);
    if (textureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        w = h = std::max(w, h);
    desc.dwWidth = w;
    desc.dwHeight = h;

    IDirectDrawSurface7* renderTarget = nullptr;
    if (FAILED(device->GetRenderTarget(&renderTarget)) || !renderTarget)
        return E_FAIL;
    DDSURFACEDESC2 targetDesc {};
    targetDesc.dwSize = sizeof targetDesc;
    renderTarget->GetSurfaceDesc(&targetDesc);
    FormatRequest request;
    request.bitCount = withAlpha ? 32 : targetDesc.ddpfPixelFormat.dwRGBBitCount;
    request.wantAlpha = withAlpha;
    request.wantPalette = bitCount <= 8 ? 1 : 0;
    request.format = &desc.ddpfPixelFormat;
    device->EnumTextureFormats(matchTextureFormat, &request);
    if (!request.found) {
        request.wantPalette = 0;
        request.bitCount = 16;
        device->EnumTextureFormats(matchTextureFormat, &request);
    }
    if (!request.found) {
        renderTarget->Release();
        return E_FAIL;
    }

    IDirectDraw7* directDraw = nullptr;
    HRESULT result = renderTarget->GetDDInterface(reinterpret_cast<void**>(&directDraw));
    renderTarget->Release();
    if (FAILED(result))
        return result;
    result = directDraw->CreateSurface(&desc, &surface, nullptr);
    directDraw->Release();
    if (FAILED(result)) {
        surface = nullptr;
        return result;
    }
    return withAlpha ? copyPacked() : copyThroughGdi();
}

HRESULT matchTextureFormat(DDPIXELFORMAT* format, void* context)
{
    auto* request = static_cast<FormatRequest*>(context);
    if (!format || !request)
        return D3DENUMRET_OK;
    if (format->dwFlags & (DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV))
        return D3DENUMRET_OK;
    if (request->wantPalette) {
        if (!(format->dwFlags & DDPF_PALETTEINDEXED8))
            return D3DENUMRET_OK;
    } else {
        // A 4-bit alpha in the top nibble of a 16-bit word is never used.
        if (format->dwRGBBitCount < 16 || format->dwFourCC != 0 || format->dwRGBAlphaBitMask == 0xF000)
            return D3DENUMRET_OK;
        const bool hasAlpha = (format->dwFlags & DDPF_ALPHAPIXELS) != 0;
        if (hasAlpha != (request->wantAlpha != 0) || format->dwRGBBitCount != request->bitCount)
            return D3DENUMRET_OK;
    }
    std::memcpy(request->format, format, sizeof(DDPIXELFORMAT));
    request->found = 1;
    return D3DENUMRET_CANCEL;
}

HRESULT Texture::copyThroughGdi()
{
    if (!surface)
        return E_FAIL;
    CopyTarget target;
    const HRESULT result = beginCopy(surface, width, height, target);
    if (FAILED(result))
        return result;

    // Room for 256 colour entries after the header, as a palette bitmap would need.
    struct {
        BITMAPINFO info;
        RGBQUAD moreColours[255];
    } header {};
    header.info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    header.info.bmiHeader.biWidth = static_cast<LONG>(width);
    header.info.bmiHeader.biHeight = static_cast<LONG>(height);
    header.info.bmiHeader.biPlanes = 1;
    header.info.bmiHeader.biBitCount = 24;
    header.info.bmiHeader.biCompression = BI_RGB;
    HDC dc = nullptr;
    if (SUCCEEDED(target.surface->GetDC(&dc))) {
        StretchDIBits(dc, 0, 0, static_cast<int>(width), static_cast<int>(height), 0, 0,
                      static_cast<int>(width), static_cast<int>(height), bgrPixels.data(), &header.info,
                      DIB_RGB_COLORS, SRCCOPY);
        target.surface->ReleaseDC(dc);
    }
    endCopy(surface, target, true);
    return 0;
}

HRESULT Texture::copyPacked()
{
    if (!surface)
        return 0;
    CopyTarget target;
    if (FAILED(beginCopy(surface, width, height, target)))
        return 0;
    DDSURFACEDESC2 desc;
    if (!lockSurface(target.surface, desc)) {
        endCopy(surface, target, false);
        return 0;
    }
    const DDPIXELFORMAT& f = desc.ddpfPixelFormat;
    const uint32_t bytes = pixelBytes(f);
    // The target has the picture's size; the bounds only guard against a surface or pixel
    // array that does not.
    const DWORD rows = std::min<DWORD>(desc.dwHeight, height);
    const DWORD columns = std::min<DWORD>(desc.dwWidth, width);
    if (bytes != 0 && packedPixels.size() == static_cast<size_t>(width) * height) {
        const platform::NarrowTable red = platform::narrowTable(f.dwRBitMask);
        const platform::NarrowTable green = platform::narrowTable(f.dwGBitMask);
        const platform::NarrowTable blue = platform::narrowTable(f.dwBBitMask);
        const platform::NarrowTable alpha = platform::narrowTable(f.dwRGBAlphaBitMask);
        for (DWORD y = 0; y < rows; ++y) {
            uint8_t* row = static_cast<uint8_t*>(desc.lpSurface) + static_cast<size_t>(y) * desc.lPitch;
            const uint32_t* source = &packedPixels[static_cast<size_t>(y) * width];
            for (DWORD x = 0; x < columns; ++x) {
                const uint32_t p = source[x];
                const uint32_t value = red.bits[p >> 24] + green.bits[(p >> 16) & 0xFF] + blue.bits[(p >> 8) & 0xFF] +
                                       alpha.bits[p & 0xFF];
                storePixel(row + static_cast<size_t>(x) * bytes, bytes, value);
            }
        }
    }
    target.surface->Unlock(nullptr);
    endCopy(surface, target, true);
    return 0;
}

HRESULT Texture::loadAlphaMap(const char* path)
{
    FILE* file = openLooseFile(path);
    if (!file) {
        showLoadError(path ? path : "");
        return 0;
    }
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    const PictureSource source {path};
    if (!startDecompress(info, errors, file, source, MAX_PICTURE_SIDE)) {
        showPictureTooLarge(path, info.image_width, info.image_height);
        std::fclose(file);
        return 0;
    }
    const JDIMENSION mapWidth = info.output_width;
    const JDIMENSION mapHeight = info.output_height;
    if (mapWidth != width || mapHeight != height)
        MessageBoxA(nullptr, "Alpha Maps and Textures must have same sizes", "z", MB_OK);

    const size_t rowBytes = static_cast<size_t>(mapWidth) * info.output_components;
    std::vector<JSAMPROW> rows(mapHeight);
    std::vector<JSAMPLE> samples(rowBytes * mapHeight);
    for (JDIMENSION i = 0; i < mapHeight; ++i)
        rows[i] = samples.data() + i * rowBytes;
    while (info.output_scanline < mapHeight)
        jpeg_read_scanlines(&info, rows.data() + info.output_scanline, mapHeight - info.output_scanline);
    // Finishing reads on to the end marker, so the file stays open until then.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);

    // The map is laid over the whole surface as the blit laid the picture: 1:1 when surface,
    // picture and map agree, stretched by nearest neighbour otherwise, never read outside.
    if (surface && mapWidth > 0 && mapHeight > 0) {
        writeAlpha(surface, [&](DWORD x, DWORD y, DWORD surfaceWidth, DWORD surfaceHeight) {
            const size_t mapX = static_cast<uint64_t>(x) * mapWidth / surfaceWidth;
            const size_t mapY = static_cast<uint64_t>(y) * mapHeight / surfaceHeight;
            return static_cast<uint32_t>(rows[mapY][mapX]);
        });
    }
    return 0;
}

void Texture::setUniformAlpha(float alpha)
{
    if (bitCount != 32 || !surface || !(alpha >= 0.0f && alpha <= 1.0f))
        return;
    const uint32_t value = static_cast<uint32_t>(alpha * 255.0f);
    writeAlpha(surface, [value](DWORD, DWORD, DWORD, DWORD) { return value; });
}
