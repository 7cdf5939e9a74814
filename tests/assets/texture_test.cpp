/*
 * Follows a texture from a JPEG in the pack to the texels of its Direct3D surface. A test builds a
 * Bench, which supplies the folder and a device with chosen caps and formats, then writes
 * datas.pac, loads a Texture and compares its memory copy and surface with the same JPEG decoded
 * directly. The Bench has to come first, because the pack goes into its folder and load needs its
 * device. The later tests change only the alpha of a loaded surface, so they take a snapshot of
 * the texels before and compare against it.
 */
#include "assets/texture.h"
#include "platform/pixel_layout.h"
#include "tests/support/show_harness.h"
#include "common/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// The masks are given in the order red, green, blue, alpha; an alpha mask of 0 marks a format
// without alpha.
const DDPIXELFORMAT R5G6B5 = rgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0);
const DDPIXELFORMAT X1R5G5B5 = rgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0);
const DDPIXELFORMAT A1R5G5B5 = rgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const DDPIXELFORMAT A4R4G4B4 = rgbPixelFormat(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const DDPIXELFORMAT X8R8G8B8 = rgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0);
const DDPIXELFORMAT A8R8G8B8 = rgbPixelFormat(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);

// Replaces the whole set of texture caps, so flags in the default ones do not survive. A maximum
// of 0 sets no limit: the size cases below expect 300x100 to become 256x128 under it.
D3DDEVICEDESC7 capsWith(DWORD textureCaps, DWORD maxWidth, DWORD maxHeight)
{
    D3DDEVICEDESC7 caps = platform::defaultDeviceCaps();
    caps.dpcTriCaps.dwTextureCaps = textureCaps;
    caps.dwMaxTextureWidth = maxWidth;
    caps.dwMaxTextureHeight = maxHeight;
    return caps;
}

// Device caps and texture formats for the devices made while it lives.
struct DeviceSettings {
    DeviceSettings(const D3DDEVICEDESC7& caps, const std::vector<DDPIXELFORMAT>& formats)
    {
        platform::setDeviceCaps(caps);
        platform::setTextureFormats(formats);
    }
    // Puts the defaults back rather than the settings found on entry, so two of these must not be
    // nested.
    ~DeviceSettings()
    {
        platform::setDeviceCaps(platform::defaultDeviceCaps());
        platform::setTextureFormats(platform::defaultTextureFormats());
    }
};

// A display whose device has the given caps and formats, in the test's own folder.
struct Bench {
    explicit Bench(const D3DDEVICEDESC7& caps = platform::defaultDeviceCaps(),
                   const std::vector<DDPIXELFORMAT>& formats = platform::defaultTextureFormats())
        : folder(currentTestName()), settings(caps, formats)
    {
    }
    IDirect3DDevice7* device() const { return harness.display->device; }

    // The order of these members matters. The folder comes first, then the settings, so that the
    // harness finds the caps and formats in place when it is built; destruction runs the other
    // way, and the defaults return only after the harness is gone.
    ScratchDirectory folder;
    DeviceSettings settings;
    DisplayHarness harness;
};

// Steps of 16 across and 40 down make neighbouring samples differ, so a sample taken from the
// wrong place shows. Values wrap at 256: at x = 15, y = 1 the sum 280 is stored as 24.
std::vector<uint8_t> greyMap(int width, int height)
{
    std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x * 16 + y * 40) & 0xFF);
    return encodeJpeg(width, height, 1, grey, 100);
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a test opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Reads one texel of two or four bytes as a number. Rows are found through the pitch, which counts
// bytes and may exceed the width times the texel size.
uint32_t texel(const IDirectDrawSurface7& surface, DWORD x, DWORD y)
{
    // A 16-bit texel fills only the low half on a little-endian machine, so the rest has to start
    // at zero.
    uint32_t value = 0;
    std::memcpy(&value, surface.pixels() + static_cast<size_t>(y) * surface.pitch + x * surface.bytesPerPixel(),
                surface.bytesPerPixel());
    return value;
}

// The colour as a texel of the format with its alpha bits clear, which is how a freshly loaded
// surface is expected to look.
uint32_t packInto(const DDPIXELFORMAT& f, uint32_t r, uint32_t g, uint32_t b)
{
    return platform::narrowChannel(r, f.dwRBitMask) | platform::narrowChannel(g, f.dwGBitMask) |
           platform::narrowChannel(b, f.dwBBitMask);
}

// Compares the flags and the bit count as well as the masks, so a format that differs in its flags
// alone does not pass.
bool sameFormat(const DDPIXELFORMAT& a, const DDPIXELFORMAT& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The texture's surface as a flat array of texels, to compare before and after.
std::vector<uint32_t> texels(const IDirectDrawSurface7& surface)
{
    // Row by row without the padding of the pitch: the texel at x, y has index y * width + x,
    // which the alpha map test uses.
    std::vector<uint32_t> all;
    for (DWORD y = 0; y < surface.height; ++y)
        for (DWORD x = 0; x < surface.width; ++x)
            all.push_back(texel(surface, x, y));
    return all;
}

}  // namespace

struct StrideCase {
    int width;
    // Bytes in a row of bgrPixels, rounded up to a multiple of four: 100 pixels take exactly 300,
    // while 101 take 303 and are padded to 304.
    size_t stride;
};

class TextureDecode : public testing::TestWithParam<StrideCase> {};

TEST_P(TextureDecode, KeepsABottomUpBgrBitmapAndCopiesItThroughGdi)
{
    const StrideCase c = GetParam();
    Bench bench;
    const std::vector<uint8_t> jpeg = rgbJpeg(c.width, 50, gradientPicture(c.width, 50));
    writeTestPack("datas.pac", {{"KORVELINS2.JPG", jpeg}});
    int w = 0, h = 0, components = 0;
    // JPEG is lossy, so the pixels are compared with a decode of the same bytes and not with the
    // gradient that went in.
    const std::vector<uint8_t> decoded = decodeJpeg(jpeg, &w, &h, &components);

    Texture texture;
    EXPECT_EQ(texture.load(bench.device(), "KORVELINS2.JPG", 0), S_OK);
    EXPECT_EQ(texture.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(texture.height, 50u);
    // The bit count is 32 although this buffer holds three bytes a pixel and the surface chosen
    // below is 16-bit, so it must not be used to step through either.
    EXPECT_EQ(texture.bitCount, 32u);
    EXPECT_EQ(texture.withAlpha, 0u);
    ASSERT_EQ(texture.bgrPixels.size(), c.stride * 50);
    // One buffer is filled per variant: bgrPixels without alpha, packedPixels with it.
    EXPECT_TRUE(texture.packedPixels.empty());
    ASSERT_NE(texture.surface, nullptr);
    // The texel checks below pack the expected colours for this format, so a different one has to
    // stop the test here.
    ASSERT_TRUE(sameFormat(texture.surface->format, R5G6B5));
    EXPECT_EQ(texture.surface->width, static_cast<DWORD>(c.width));

    for (int y = 0; y < 50; ++y) {
        for (int x = 0; x < c.width; ++x) {
            const uint8_t* rgb = &decoded[(static_cast<size_t>(y) * c.width + x) * 3];
            // The bitmap stores its bottom row first, so picture row 0 is the last one, at 49 *
            // 304 = 14896 for the width of 101. The surface compared below has its top row first.
            const uint8_t* bgr = &texture.bgrPixels[(49 - y) * c.stride + 3 * x];
            ASSERT_EQ(bgr[0], rgb[2]) << x << "," << y;
            ASSERT_EQ(bgr[1], rgb[1]) << x << "," << y;
            ASSERT_EQ(bgr[2], rgb[0]) << x << "," << y;
            ASSERT_EQ(texel(*texture.surface, x, y), packInto(R5G6B5, rgb[0], rgb[1], rgb[2])) << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, TextureDecode, testing::Values(StrideCase {100, 300}, StrideCase {101, 304}));

TEST(TextureAlphaVariant, PacksWordsTopRowFirstAndStartsTransparent)
{
    Bench bench;
    const std::vector<uint8_t> jpeg = rgbJpeg(20, 10, gradientPicture(20, 10));
    writeTestPack("datas.pac", {{"KORVELINS.JPG", jpeg}});
    int w = 0, h = 0, components = 0;
    const std::vector<uint8_t> decoded = decodeJpeg(jpeg, &w, &h, &components);

    Texture texture;
    texture.load(bench.device(), "KORVELINS.JPG", TEXLOAD_ALPHA);
    EXPECT_EQ(texture.withAlpha, 1u);
    EXPECT_TRUE(texture.bgrPixels.empty());
    // One 32-bit word for each of the 20 * 10 pixels, with no padding between rows.
    ASSERT_EQ(texture.packedPixels.size(), 200u);
    ASSERT_NE(texture.surface, nullptr);
    ASSERT_TRUE(sameFormat(texture.surface->format, A8R8G8B8));
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 20; ++x) {
            const uint8_t* rgb = &decoded[(static_cast<size_t>(y) * 20 + x) * 3];
            // Red sits in the top byte and the low byte, left for alpha, is 0. Shifting right by 8
            // gives the A8R8G8B8 texel, with alpha 0 on top.
            const uint32_t word = static_cast<uint32_t>(rgb[0]) << 24 | rgb[1] << 16 | rgb[2] << 8;
            ASSERT_EQ(texture.packedPixels[y * 20 + x], word);
            ASSERT_EQ(texel(*texture.surface, x, y), word >> 8) << x << "," << y;
        }
    }
}

// Grey pictures come from the library in each variant's byte order, CMYK ones only as its
// own four samples, placed one by one: both variants keep the first three samples as red,
// green and blue.
TEST(TextureDecode, GreyAndCmykPicturesInBothVariants)
{
    Bench bench;
    for (const int components : {1, 4}) {
        // Thirteen pixels need 39 bytes in the opaque bitmap, so its rows are padded to 40 and a
        // missing pad would shift every row after the first.
        std::vector<uint8_t> samples(static_cast<size_t>(13) * 6 * components);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<uint8_t>(i * 29);
        const std::vector<uint8_t> jpeg = encodeJpeg(13, 6, components, samples, 95, JpegColour::FullChroma);
        writeTestPack("datas.pac", {{"KORVELINS.JPG", jpeg}});
        int w = 0, h = 0, decodedComponents = 0;
        const std::vector<uint8_t> decoded = decodeJpeg(jpeg, &w, &h, &decodedComponents);
        ASSERT_EQ(decodedComponents, components);
        Texture opaque;
        opaque.load(bench.device(), "KORVELINS.JPG", 0);
        Texture alpha;
        alpha.load(bench.device(), "KORVELINS.JPG", TEXLOAD_ALPHA);
        ASSERT_EQ(opaque.bgrPixels.size(), 40u * 6);
        ASSERT_EQ(alpha.packedPixels.size(), 13u * 6);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 13; ++x) {
                const uint8_t* p = &decoded[(static_cast<size_t>(y) * 13 + x) * components];
                const uint8_t r = p[0], g = p[components >= 3 ? 1 : 0], b = p[components >= 3 ? 2 : 0];
                const uint8_t* bgr = &opaque.bgrPixels[(5 - y) * 40 + 3 * x];
                // The three bytes are joined into one number, blue lowest, so that a single check
                // covers the pixel.
                ASSERT_EQ(bgr[0] | bgr[1] << 8 | bgr[2] << 16, b | g << 8 | r << 16) << components << ": " << x << "," << y;
                ASSERT_EQ(alpha.packedPixels[y * 13 + x], static_cast<uint32_t>(r) << 24 | g << 16 | b << 8)
                    << components << ": " << x << "," << y;
            }
        }
    }
}

TEST(TexturePackedPixel, OrangeInTheScratchFormats)
{
    const struct {
        DDPIXELFORMAT format;
        uint32_t expected;
    } cases[] = {{A1R5G5B5, 0x7E00}, {A8R8G8B8, 0x00FF8000}};
    // Offering a single format leaves load no other choice. In A1R5G5B5, red 0xFF gives 0x7C00 and
    // green 0x80 keeps its top five bits, 16, which shifted by 5 give 0x200; together 0x7E00 with
    // the alpha bit clear.
    for (const auto& c : cases) {
        Bench bench(platform::defaultDeviceCaps(), {c.format});
        writeTestPack("datas.pac", {{"KORVELINS.JPG", exactFlatJpeg(8, 8, 0xFF, 0x80, 0x00)}});
        Texture texture;
        texture.load(bench.device(), "KORVELINS.JPG", TEXLOAD_ALPHA);
        ASSERT_NE(texture.surface, nullptr);
        for (uint32_t value : texels(*texture.surface))
            ASSERT_EQ(value, c.expected);
    }
}

struct NameCase {
    const char* name;
    // What decodeFile returns. load returns S_OK for the same name whatever happened, so its
    // caller has to look at the surface.
    HRESULT decodeResult;
    bool message;
    bool surface;
};

TEST(TextureNames, DecodeOnlyJpegNamesAndLoadAlwaysSucceeds)
{
    // The last extension decides, in upper or lower case: MISSING.JpG gets as far as the failed
    // opening and its message, while KORVELINS.JPG.bmp is turned down silently with E_NOTIMPL.
    const NameCase cases[] = {
        {"KORVELINS.JPG", 0, false, true},
        {"MISSING.JPEG", E_FAIL, true, false},
        {"MISSING.JpG", E_FAIL, true, false},
        {".jpeg", E_FAIL, true, false},
        {"KORVELINS.bmp", E_NOTIMPL, false, false},
        {"KORVELINS.JPG.bmp", E_NOTIMPL, false, false},
        {"KORVELINS", E_NOTIMPL, false, false},
    };
    Bench bench;
    writeTestPack("datas.pac", {{"KORVELINS.JPG", flatJpeg(16, 16, 10, 20, 30)}});
    for (const NameCase& c : cases) {
        Texture decoded;
        testing::internal::CaptureStderr();
        EXPECT_EQ(decoded.decodeFile(c.name), c.decodeResult) << c.name;
        const std::string text = testing::internal::GetCapturedStderr();
        EXPECT_EQ(text, c.message ? "z: error while loading: " + std::string(c.name) + "\n" : "") << c.name;

        Texture loaded;
        testing::internal::CaptureStderr();
        EXPECT_EQ(loaded.load(bench.device(), c.name, 0), S_OK) << c.name;
        // The text was checked above for decodeFile; fetching it here ends the capture, which must
        // happen before the next one starts.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(loaded.surface != nullptr, c.surface) << c.name;
        // A decode that failed leaves the sizes at zero, not at values from a picture half read.
        if (c.decodeResult != 0) {
            EXPECT_EQ(loaded.width | loaded.height | loaded.bitCount, 0u) << c.name;
        }
    }
}

TEST(TextureNames, NonJpegNameStillCreatesASurfaceFromZeroSizes)
{
    // With the default caps the cases above expect no surface for such a name. Here the rounding
    // to a power of two lifts the zero sizes to 1, the smallest power, so a surface can be made.
    Bench bench(capsWith(D3DPTEXTURECAPS_POW2, 0, 0));
    writeTestPack("datas.pac", {});
    Texture texture;
    EXPECT_EQ(texture.load(bench.device(), "LOGO.bmp", 0), S_OK);
    ASSERT_NE(texture.surface, nullptr);
    EXPECT_EQ(texture.surface->width, 1u);
    EXPECT_EQ(texture.surface->height, 1u);
}

struct SizeCase {
    DWORD textureCaps;
    DWORD maxWidth, maxHeight;
    int width, height;
    DWORD surfaceWidth, surfaceHeight;
};

TEST(TextureSurface, SizeRulesAndTheStretchedPicture)
{
    const DWORD pow2 = D3DPTEXTURECAPS_POW2;
    const DWORD square = D3DPTEXTURECAPS_SQUAREONLY;
    // The power-of-two results are the nearest ones: 300 lies 44 from 256 and 212 from 512, and
    // 100 lies 28 from 128 and 36 from 64. Square-only devices get the larger side twice. The
    // limits come after the rounding: 100 becomes 128 and is then held to 64.
    const SizeCase cases[] = {
        {0, 2048, 2048, 300, 100, 300, 100},
        {pow2, 0, 0, 300, 100, 256, 128},
        {pow2, 0, 0, 100, 50, 128, 64},
        {pow2 | square, 0, 0, 200, 100, 256, 256},
        {square, 2048, 2048, 200, 100, 200, 200},
        {0, 64, 32, 100, 50, 64, 32},
        {pow2, 128, 64, 128, 100, 128, 64},
    };
    for (const SizeCase& c : cases) {
        Bench bench(capsWith(c.textureCaps, c.maxWidth, c.maxHeight));
        writeTestPack("datas.pac", {{"KORVELINS2.JPG", exactFlatJpeg(c.width, c.height, 200, 100, 48)}});
        Texture texture;
        texture.load(bench.device(), "KORVELINS2.JPG", 0);
        ASSERT_NE(texture.surface, nullptr);
        // The texture keeps the size of the picture even where the surface has another.
        EXPECT_EQ(texture.width, static_cast<uint32_t>(c.width));
        EXPECT_EQ(texture.surface->width, c.surfaceWidth) << c.width << "x" << c.height;
        EXPECT_EQ(texture.surface->height, c.surfaceHeight) << c.width << "x" << c.height;
        // In a flat picture stretching cannot change a colour, so each texel, up to the last row
        // and column, must hold the same value.
        for (uint32_t value : texels(*texture.surface))
            ASSERT_EQ(value, packInto(R5G6B5, 200, 100, 48));
    }
}

TEST(TextureSurface, PlacementFollowsTheDeviceKind)
{
    const struct {
        bool hal;
        DWORD caps, caps2;
    } cases[] = {{true, DDSCAPS_TEXTURE, DDSCAPS2_TEXTUREMANAGE}, {false, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY, 0}};
    for (const auto& c : cases) {
        D3DDEVICEDESC7 caps = platform::defaultDeviceCaps();
        // This id names an interface and no kind of device, so it cannot pass for a hardware one;
        // the texture then goes to system memory without texture management.
        if (!c.hal)
            caps.deviceGUID = IID_IDirectDraw7;
        Bench bench(caps);
        writeTestPack("datas.pac", {{"KORVELINS.JPG", flatJpeg(8, 8, 1, 2, 3)}});
        Texture texture;
        texture.load(bench.device(), "KORVELINS.JPG", 0);
        ASSERT_NE(texture.surface, nullptr);
        EXPECT_EQ(texture.surface->caps.dwCaps, c.caps);
        EXPECT_EQ(texture.surface->caps.dwCaps2, c.caps2);
    }
}

TEST(TextureSurface, NoDeviceIsInvalid)
{
    // load is what hands over the device, so a texture that was never loaded has none.
    Texture texture;
    EXPECT_EQ(texture.createSurface(), E_INVALIDARG);
}

struct FormatCase {
    std::vector<DDPIXELFORMAT> offered;
    uint32_t flags;
    bool found;
    // Compared only when found is set; the cases without a match leave it empty.
    DDPIXELFORMAT chosen;
};

TEST(TextureFormat, FirstAcceptedFormatWins)
{
    // The order of the offer decides between two formats that fit, as X1R5G5B5 before R5G6B5
    // shows. With alpha asked for, X8R8G8B8 and the four alpha bits of A4R4G4B4 are passed over;
    // without it, formats that have alpha are refused.
    const FormatCase cases[] = {
        {platform::defaultTextureFormats(), 0, true, R5G6B5},
        {platform::defaultTextureFormats(), TEXLOAD_ALPHA, true, A8R8G8B8},
        {{X1R5G5B5, R5G6B5}, 0, true, X1R5G5B5},
        {{X8R8G8B8, A4R4G4B4, A1R5G5B5}, TEXLOAD_ALPHA, true, A1R5G5B5},
        {{A4R4G4B4, A8R8G8B8}, TEXLOAD_ALPHA, true, A8R8G8B8},
        {{A4R4G4B4}, TEXLOAD_ALPHA, false, {}},
        {{A8R8G8B8, A1R5G5B5}, 0, false, {}},
    };
    for (const FormatCase& c : cases) {
        Bench bench(platform::defaultDeviceCaps(), c.offered);
        writeTestPack("datas.pac", {{"KORVELINS.JPG", flatJpeg(8, 8, 1, 2, 3)}});
        Texture texture;
        texture.load(bench.device(), "KORVELINS.JPG", c.flags);
        ASSERT_EQ(texture.surface != nullptr, c.found) << c.offered.size();
        // load hides the failure, so createSurface is called again on the same texture to see it.
        // E_FAIL instead of E_INVALIDARG shows that the device was there and only the format was
        // lacking.
        if (c.found)
            EXPECT_TRUE(sameFormat(texture.surface->format, c.chosen)) << std::hex << texture.surface->format.dwRBitMask;
        else
            EXPECT_EQ(texture.createSurface(), E_FAIL);
    }
}

TEST(TextureFormat, CallbackVerdicts)
{
    // Its masks and bit count would fit a 16-bit request, so only the luminance flag can be the
    // reason for the refusal. The FourCC format below is built the same way.
    DDPIXELFORMAT luminance = rgbPixelFormat(16, 0xF800, 0x07E0, 0x001F, 0);
    luminance.dwFlags |= DDPF_LUMINANCE;
    DDPIXELFORMAT palette {};
    palette.dwSize = 32;
    palette.dwFlags = DDPF_PALETTEINDEXED8 | DDPF_RGB;
    palette.dwRGBBitCount = 8;
    DDPIXELFORMAT fourCC = R5G6B5;
    fourCC.dwFourCC = 0x31545844;
    // D3DENUMRET_CANCEL ends the enumeration and so means accepted, while D3DENUMRET_OK asks for
    // the next format. A palette request ignores the bit count, taking the 8-bit format although
    // 16 is asked for; without that request the palette format is refused even at a matching 8.
    const struct {
        DDPIXELFORMAT format;
        uint32_t bitCount, wantAlpha, wantPalette;
        HRESULT verdict;
    } cases[] = {
        {luminance, 16, 0, 0, D3DENUMRET_OK},
        {palette, 16, 0, 1, D3DENUMRET_CANCEL},
        {R5G6B5, 16, 0, 1, D3DENUMRET_OK},
        {palette, 8, 0, 0, D3DENUMRET_OK},
        {fourCC, 16, 0, 0, D3DENUMRET_OK},
        {R5G6B5, 32, 0, 0, D3DENUMRET_OK},
        {R5G6B5, 16, 1, 0, D3DENUMRET_OK},
        {A1R5G5B5, 16, 0, 0, D3DENUMRET_OK},
        {A1R5G5B5, 16, 1, 0, D3DENUMRET_CANCEL},
        {A4R4G4B4, 16, 1, 0, D3DENUMRET_OK},
    };
    for (const auto& c : cases) {
        // Starts zeroed, so it can equal the offered format only if the callback copied it there.
        DDPIXELFORMAT chosen {};
        FormatRequest request;
        request.bitCount = c.bitCount;
        request.wantAlpha = c.wantAlpha;
        request.wantPalette = c.wantPalette;
        request.format = &chosen;
        DDPIXELFORMAT offered = c.format;
        EXPECT_EQ(matchTextureFormat(&offered, &request), c.verdict);
        EXPECT_EQ(request.found, c.verdict == D3DENUMRET_CANCEL ? 1u : 0u);
        EXPECT_EQ(sameFormat(chosen, c.format), c.verdict == D3DENUMRET_CANCEL);
    }
    // A null format or request is passed over and the enumeration goes on.
    FormatRequest request;
    EXPECT_EQ(matchTextureFormat(nullptr, &request), D3DENUMRET_OK);
    EXPECT_EQ(matchTextureFormat(&luminance, nullptr), D3DENUMRET_OK);
}

struct AlphaMapCase {
    D3DDEVICEDESC7 caps;
    std::vector<DDPIXELFORMAT> formats;
    int width, height;        // the picture
    int mapWidth, mapHeight;  // the alpha map
};

TEST(TextureAlphaMap, SamplesLandInTheAlphaBitsOnly)
{
    const auto defaults = platform::defaultTextureFormats();
    // A map of another size is still applied, after a message; one extra row, 16x9 against 16x8,
    // is enough for that. The size is compared with the picture and not the surface: the 100x50
    // map is silent although the power-of-two surface is 128x64.
    const AlphaMapCase cases[] = {
        {platform::defaultDeviceCaps(), defaults, 16, 8, 16, 8},
        {platform::defaultDeviceCaps(), defaults, 16, 8, 32, 16},
        {platform::defaultDeviceCaps(), defaults, 16, 8, 8, 4},
        {platform::defaultDeviceCaps(), defaults, 16, 8, 16, 9},
        {capsWith(D3DPTEXTURECAPS_POW2, 0, 0), defaults, 100, 50, 100, 50},
        {platform::defaultDeviceCaps(), {A1R5G5B5}, 16, 8, 16, 8},
    };
    for (const AlphaMapCase& c : cases) {
        Bench bench(c.caps, c.formats);
        writeTestPack("datas.pac", {{"KORVELINS2.JPG", rgbJpeg(c.width, c.height, gradientPicture(c.width, c.height))}});
        const std::vector<uint8_t> map = greyMap(c.mapWidth, c.mapHeight);
        writeFile("map.jpg", map);
        int mw = 0, mh = 0, components = 0;
        const std::vector<uint8_t> samples = decodeJpeg(map, &mw, &mh, &components);
        // The samples are indexed below as one byte a pixel.
        ASSERT_EQ(components, 1);

        Texture texture;
        texture.load(bench.device(), "KORVELINS2.JPG", TEXLOAD_ALPHA);
        ASSERT_NE(texture.surface, nullptr);
        const IDirectDrawSurface7& surface = *texture.surface;
        const std::vector<uint32_t> before = texels(surface);
        testing::internal::CaptureStderr();
        EXPECT_EQ(texture.loadAlphaMap("map.jpg"), 0);
        const bool sameSize = c.mapWidth == c.width && c.mapHeight == c.height;
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  sameSize ? "" : "z: Alpha Maps and Textures must have same sizes\n");

        const DWORD alphaMask = surface.format.dwRGBAlphaBitMask;
        for (DWORD y = 0; y < surface.height; ++y) {
            for (DWORD x = 0; x < surface.width; ++x) {
                // The nearest sample to the left and above, without blending. On the 128-wide
                // surface x = 127 gives 127 * 100 / 128 = 99, the last column of the map, so the
                // index stays in range.
                const size_t mapX = x * static_cast<size_t>(mw) / surface.width;
                const size_t mapY = y * static_cast<size_t>(mh) / surface.height;
                const uint32_t alpha = samples[mapY * mw + mapX];
                // The old alpha is cleared before the new one goes in, and the colour bits must
                // come through unchanged. With A1R5G5B5 just one bit of each sample is left.
                const uint32_t expected = (before[y * surface.width + x] & ~alphaMask) |
                                          platform::narrowChannel(alpha, alphaMask);
                ASSERT_EQ(texel(surface, x, y), expected) << x << "," << y << " map " << c.mapWidth;
            }
        }
    }
}

TEST(TextureAlphaMap, OpensOnlyPlainFileNamesInTheWorkingDirectory)
{
    Bench bench;
    writeTestPack("datas.pac", {{"KORVELINS.JPG", flatJpeg(16, 8, 90, 90, 90)}});
    std::filesystem::create_directory("sub");
    writeFile("sub/map.jpg", greyMap(16, 8));
    writeFile("map.jpg", greyMap(16, 8));
    // Both map.jpg and sub/map.jpg exist and fit the picture, so the names with a separator are
    // refused for their form and not for want of a file. loadAlphaMap still returns 0; only the
    // message tells of the failure.
    const char* names[] = {"sub/map.jpg", "./map.jpg", "sub\\map.jpg", "../map.jpg", "..", ".", "", "sub", "absent.jpg"};
    for (const char* name : names) {
        Texture texture;
        texture.load(bench.device(), "KORVELINS.JPG", TEXLOAD_ALPHA);
        ASSERT_NE(texture.surface, nullptr);
        const std::vector<uint32_t> before = texels(*texture.surface);
        testing::internal::CaptureStderr();
        EXPECT_EQ(texture.loadAlphaMap(name), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "z: error while loading: " + std::string(name) + "\n");
        EXPECT_EQ(texels(*texture.surface), before) << name;
    }
}

TEST(TextureAlphaMap, OversizedPicturesAreRefused)
{
    Bench bench;
    // The wide picture passes the limit of 4096 by 4 pixels; the small one is there to give the
    // map test a surface that works.
    writeTestPack("datas.pac", {{"KORVELINS2.JPG", flatJpeg(4100, 8, 90, 90, 90)},
                                {"KORVELINS.JPG", flatJpeg(16, 8, 90, 90, 90)}});
    writeFile("map.jpg", greyMap(4100, 8));
    Texture large;
    large.load(bench.device(), "KORVELINS2.JPG", TEXLOAD_ALPHA);
    EXPECT_EQ(large.surface, nullptr);
    EXPECT_TRUE(large.packedPixels.empty());

    Texture texture;
    texture.load(bench.device(), "KORVELINS.JPG", TEXLOAD_ALPHA);
    ASSERT_NE(texture.surface, nullptr);
    // A refused map must leave the surface as it was, not partly written.
    const std::vector<uint32_t> before = texels(*texture.surface);
    texture.loadAlphaMap("map.jpg");
    EXPECT_EQ(texels(*texture.surface), before);
}

struct UniformCase {
    float alpha;
    // The scaled value is cut, not rounded: 0.5 * 255 = 127.5 is written as 127.
    uint32_t alphaByte;  // expected afterwards
};

TEST(TextureUniformAlpha, WritesInRangeValuesAndIgnoresOthers)
{
    Bench bench;
    writeTestPack("datas.pac", {{"KORVELINS.JPG", rgbJpeg(12, 6, gradientPicture(12, 6))}});
    Texture texture;
    texture.load(bench.device(), "KORVELINS.JPG", TEXLOAD_ALPHA);
    ASSERT_NE(texture.surface, nullptr);
    const std::vector<uint32_t> colours = texels(*texture.surface);
    // Each step starts from the one before, so an ignored value shows as the previous one.
    const UniformCase steps[] = {{1.0f, 255}, {1.01f, 255}, {0.0f, 0}, {-0.01f, 0}, {0.5f, 127}, {1.01f, 127}, {-0.01f, 127}};
    for (const UniformCase& step : steps) {
        texture.setUniformAlpha(step.alpha);
        const std::vector<uint32_t> now = texels(*texture.surface);
        for (size_t i = 0; i < now.size(); ++i) {
            // The alpha is the top byte because the default formats give A8R8G8B8 to a texture
            // loaded with alpha.
            ASSERT_EQ(now[i] >> 24, step.alphaByte) << step.alpha;
            ASSERT_EQ(now[i] & 0xFFFFFF, colours[i] & 0xFFFFFF) << step.alpha;
        }
    }
}

TEST(TextureUniformAlpha, SixteenBitSurfacesKeepTheirColoursAndBounds)
{
    const struct {
        DDPIXELFORMAT format;
        uint32_t flags;
        // These bits are added to the loaded texels, whose alpha starts at 0; a format without
        // alpha has none to set and must stay untouched.
        uint32_t alphaBits;  // after alpha 1.0
    } cases[] = {{A1R5G5B5, TEXLOAD_ALPHA, 0x8000}, {R5G6B5, 0, 0}};
    for (const auto& c : cases) {
        Bench bench(platform::defaultDeviceCaps(), {c.format});
        writeTestPack("datas.pac", {{"KORVELINS.JPG", rgbJpeg(13, 7, gradientPicture(13, 7))}});
        Texture texture;
        texture.load(bench.device(), "KORVELINS.JPG", c.flags);
        ASSERT_NE(texture.surface, nullptr);
        // The point of the test: bitCount says 32 while a texel takes two bytes. Stepping by four
        // would overwrite neighbouring colours and run past the end of each row.
        ASSERT_EQ(texture.bitCount, 32u);
        const std::vector<uint32_t> colours = texels(*texture.surface);
        texture.setUniformAlpha(1.0f);
        const std::vector<uint32_t> now = texels(*texture.surface);
        for (size_t i = 0; i < now.size(); ++i)
            ASSERT_EQ(now[i], colours[i] | c.alphaBits);
        // Alpha 0 is the state after loading, so the surface must match the first snapshot again.
        texture.setUniformAlpha(0.0f);
        EXPECT_EQ(texels(*texture.surface), colours);
    }
}
