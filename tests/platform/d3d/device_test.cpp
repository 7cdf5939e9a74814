// The device's interface: caps, formats, states and their defaults, references, buffers.
#include "tests/platform/d3d/device_fixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace devicetest {
namespace {

// Neither texture size flag may be set, so a texture may have sides that are not powers of two and
// differ from each other.
TEST(DeviceInterface, CapsAreTheHalDevicesWithoutSizeRules)
{
    Device d;
    D3DDEVICEDESC7 caps {};
    ASSERT_EQ(d.device->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps.deviceGUID == IID_IDirect3DHALDevice);
    EXPECT_EQ(caps.dpcTriCaps.dwTextureCaps & (D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY), 0u);
    EXPECT_EQ(caps.dwMaxTextureWidth, 2048u);
    EXPECT_EQ(caps.dwMaxTextureHeight, 2048u);
}

TEST(DeviceInterface, TestsCanMakeDevicesWithOtherCaps)
{
    D3DDEVICEDESC7 caps = platform::defaultDeviceCaps();
    caps.dpcTriCaps.dwTextureCaps = D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY;
    caps.dwMaxTextureWidth = 0;
    caps.dwMaxTextureHeight = 0;
    // The caps are a global setting that a device takes when it is created. The defaults go back
    // right after `d` is built, before any ASSERT can leave the test early and pass the altered
    // caps on to later tests. The reads below still see the altered ones.
    platform::setDeviceCaps(caps);
    Device d;
    platform::setDeviceCaps(platform::defaultDeviceCaps());
    D3DDEVICEDESC7 read {};
    ASSERT_EQ(d.device->GetCaps(&read), DD_OK);
    EXPECT_EQ(read.dpcTriCaps.dwTextureCaps, D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_SQUAREONLY);
    EXPECT_EQ(read.dwMaxTextureWidth, 0u);
}

// `context` is the caller's vector. The format is copied, so the list does not depend on the
// pointer after the callback returns.
HRESULT collect(DDPIXELFORMAT* format, void* context)
{
    static_cast<std::vector<DDPIXELFORMAT>*>(context)->push_back(*format);
    return D3DENUMRET_OK;
}

// Cancels after storing one format, to show that the enumeration heeds the callback's result.
HRESULT takeFirst(DDPIXELFORMAT* format, void* context)
{
    collect(format, context);
    return D3DENUMRET_CANCEL;
}

TEST(DeviceInterface, EnumTextureFormatsOffersTheSixFormatsInOrder)
{
    Device d;
    std::vector<DDPIXELFORMAT> offered;
    ASSERT_EQ(d.device->EnumTextureFormats(collect, &offered), DD_OK);
    struct Expected {
        DWORD bits, red, green, blue, alpha;
    };
    // The order matters as well as the content, because `layoutOf` finds formats by position. The
    // second and third entries differ just in alpha: the same 5/5/5 masks, without and with bit
    // 15.
    const Expected expected[] = {{16, 0xF800, 0x07E0, 0x001F, 0},      {16, 0x7C00, 0x03E0, 0x001F, 0},
                                 {16, 0x7C00, 0x03E0, 0x001F, 0x8000}, {16, 0x0F00, 0x00F0, 0x000F, 0xF000},
                                 {32, 0xFF0000, 0xFF00, 0xFF, 0},      {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000}};
    ASSERT_EQ(offered.size(), std::size(expected));
    for (size_t i = 0; i < offered.size(); ++i) {
        SCOPED_TRACE(i);
        const DDPIXELFORMAT& f = offered[i];
        EXPECT_EQ(f.dwSize, 32u);
        EXPECT_TRUE(f.dwFlags & DDPF_RGB);
        // The flag has to agree with the mask: set when the alpha mask is non-zero, clear
        // otherwise.
        EXPECT_EQ(f.dwFlags & DDPF_ALPHAPIXELS, expected[i].alpha ? DDPF_ALPHAPIXELS : 0u);
        EXPECT_EQ(f.dwFourCC, 0u);
        EXPECT_EQ(f.dwRGBBitCount, expected[i].bits);
        EXPECT_EQ(f.dwRBitMask, expected[i].red);
        EXPECT_EQ(f.dwGBitMask, expected[i].green);
        EXPECT_EQ(f.dwBBitMask, expected[i].blue);
        EXPECT_EQ(f.dwRGBAlphaBitMask, expected[i].alpha);
    }
    std::vector<DDPIXELFORMAT> first;
    d.device->EnumTextureFormats(takeFirst, &first);
    EXPECT_EQ(first.size(), 1u);
}

TEST(DeviceInterface, TestsCanMakeDevicesOfferingOtherFormats)
{
    // Replaced and restored around the construction of `d`, as with the caps: the device keeps the
    // list it was created with.
    platform::setTextureFormats({rgbPixelFormat(16, 0x7C00, 0x03E0, 0x001F, 0x8000)});
    Device d;
    platform::setTextureFormats(platform::defaultTextureFormats());
    std::vector<DDPIXELFORMAT> offered;
    d.device->EnumTextureFormats(collect, &offered);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].dwRGBAlphaBitMask, 0x8000u);
}

TEST(DeviceInterface, RenderStatesStartAtDirect3D7sDefaults)
{
    Device d;
    const std::pair<D3DRENDERSTATETYPE, DWORD> defaults[] = {
        {D3DRENDERSTATE_ALPHABLENDENABLE, FALSE}, {D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE},
        {D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO}, {D3DRENDERSTATE_CULLMODE, D3DCULL_CCW},
        {D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID},  {D3DRENDERSTATE_DITHERENABLE, FALSE},
        {D3DRENDERSTATE_SPECULARENABLE, FALSE},    {D3DRENDERSTATE_LIGHTING, TRUE},
        {D3DRENDERSTATE_ZWRITEENABLE, TRUE},       {D3DRENDERSTATE_AMBIENT, 0},
    };
    for (const auto& [state, value] : defaults) {
        // A value none of the defaults has, so a call that reports success without writing its
        // result is caught.
        DWORD read = 0xDEAD;
        EXPECT_EQ(d.device->GetRenderState(state, &read), DD_OK);
        EXPECT_EQ(read, value) << "state " << state;
    }
}

TEST(DeviceInterface, StatesStoreWhatTheyAreGivenAndUnknownOnesAreAccepted)
{
    Device d;
    EXPECT_EQ(d.device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE), DD_OK);
    // These two need only be accepted; nothing is read back. The second is far outside the range
    // of the named states, so it must not be used as an unchecked index.
    EXPECT_EQ(d.device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(7), 1), DD_OK);
    EXPECT_EQ(d.device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(100000), 1), DD_OK);
    DWORD cull = 0;
    d.device->GetRenderState(D3DRENDERSTATE_CULLMODE, &cull);
    EXPECT_EQ(cull, static_cast<DWORD>(D3DCULL_NONE));

    D3DMATRIX identity {}, read {};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    D3DMATRIX m {};
    // Sixteen different values, so swapped rows and columns would show: i = 6 puts 7 into m[1][2].
    for (int i = 0; i < 16; ++i)
        m.m[i / 4][i % 4] = static_cast<float>(i + 1);
    // Each transform must still be the identity when its turn comes, which fails if setting an
    // earlier one also changed it. The corner element takes the state's own number, making the
    // three stored matrices differ.
    for (D3DTRANSFORMSTATETYPE t : {D3DTRANSFORMSTATE_WORLD, D3DTRANSFORMSTATE_VIEW, D3DTRANSFORMSTATE_PROJECTION}) {
        ASSERT_EQ(d.device->GetTransform(t, &read), DD_OK);
        EXPECT_EQ(std::memcmp(&read, &identity, sizeof read), 0);
        m.m[0][0] = static_cast<float>(t);
        ASSERT_EQ(d.device->SetTransform(t, &m), DD_OK);
        ASSERT_EQ(d.device->GetTransform(t, &read), DD_OK);
        EXPECT_EQ(std::memcmp(&read, &m, sizeof read), 0);
    }

    D3DLIGHT7 light {};
    light.dltType = D3DLIGHT_POINT;
    // Slot 3 is used without filling 0 to 2 first, so lights need not be set in sequence.
    EXPECT_EQ(d.device->SetLight(3, &light), DD_OK);
    EXPECT_EQ(d.device->LightEnable(3, TRUE), DD_OK);
    EXPECT_NE(d.device->SetLight(1u << 30, &light), DD_OK);  // refused, nothing allocated
    D3DMATERIAL7 material {};
    EXPECT_EQ(d.device->SetMaterial(&material), DD_OK);
    EXPECT_EQ(d.device->BeginScene(), DD_OK);
    // The refused second call leaves the first scene open: the next `EndScene` succeeds and the
    // one after it has nothing to close.
    EXPECT_EQ(d.device->BeginScene(), D3DERR_SCENE_IN_SCENE);
    EXPECT_EQ(d.device->EndScene(), DD_OK);
    EXPECT_EQ(d.device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
}

TEST(DeviceInterface, GetRenderTargetAndGetDirect3DHandOutReferences)
{
    Device d;
    IDirectDrawSurface7* target = nullptr;
    ASSERT_EQ(d.device->GetRenderTarget(&target), DD_OK);
    EXPECT_EQ(target, d.backBuffer);
    EXPECT_EQ(target->AddRef(), 4u);  // the chain's, GetAttachedSurface's, GetRenderTarget's, this one
    // Two releases, one for the `AddRef` above and one for the reference `GetRenderTarget` handed
    // out. `target` is the fixture's own back buffer, so its count must return to what it was.
    target->Release();
    target->Release();
    IDirect3D7* direct3D = nullptr;
    ASSERT_EQ(d.device->GetDirect3D(&direct3D), DD_OK);
    EXPECT_EQ(direct3D, d.direct3D);
    direct3D->Release();
}

TEST(DeviceInterface, CreateDeviceWantsTheHalDeviceOnA3DSurface)
{
    Device d;
    IDirect3DDevice7* other = nullptr;
    // A failed creation must also leave the output pointer null, so that callers can test either
    // the result or the pointer.
    EXPECT_NE(d.direct3D->CreateDevice(IID_IDirect3DTnLHalDevice, d.backBuffer, &other), DD_OK);
    EXPECT_EQ(other, nullptr);
    // A texture surface has the right pixel format but lacks the 3D device capability that the
    // fixture asks for in its chain.
    IDirectDrawSurface7* plain = d.makeTexture(4, 4, layoutOf("R5G6B5"), [](int, int) { return 0u; });
    EXPECT_NE(d.direct3D->CreateDevice(IID_IDirect3DHALDevice, plain, &other), DD_OK);
    EXPECT_EQ(other, nullptr);
}

TEST(DeviceInterface, VertexBuffersLockToTheirVertices)
{
    Device d;
    for (DWORD caps : {D3DVBCAPS_WRITEONLY | D3DVBCAPS_SYSTEMMEMORY, D3DVBCAPS_WRITEONLY}) {
        // Each pair is a vertex format and its size in bytes. 0x1C4 is `ScreenVertex`, eight
        // 4-byte fields or 32 bytes, and 0xC4 is the same without the two texture coordinates, 24
        // bytes. Ten vertices of it must therefore lock as 240 bytes.
        for (const auto& [format, size] : {std::pair {0x112u, 32u}, {0x92u, 28u}, {0x1C4u, 32u}, {0xC4u, 24u}}) {
            D3DVERTEXBUFFERDESC desc {sizeof desc, caps, format, 10};
            IDirect3DVertexBuffer7* buffer = nullptr;
            ASSERT_EQ(d.direct3D->CreateVertexBuffer(&desc, &buffer, 0), DD_OK);
            void* data = nullptr;
            DWORD bytes = 0;
            ASSERT_EQ(buffer->Lock(DDLOCK_WAIT, &data, &bytes), DD_OK);
            EXPECT_EQ(bytes, 10 * size);
            std::memset(data, 0x5A, bytes);
            // A buffer holds one lock at a time. The refused call does not add a second, so a
            // single `Unlock` frees it and another reports that nothing is locked.
            EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &data, nullptr), D3DERR_VBUF_LOCKED);
            EXPECT_EQ(buffer->Unlock(), DD_OK);
            EXPECT_EQ(buffer->Unlock(), DDERR_NOTLOCKED);
            D3DVERTEXBUFFERDESC read {};
            buffer->GetVertexBufferDesc(&read);
            EXPECT_EQ(read.dwFVF, format);
            buffer->Release();
        }
    }
    // 0x10000 vertices is one more than 65535, the largest count that fits in 16 bits.
    D3DVERTEXBUFFERDESC huge {16, 0, 0x112, 0x10000};
    IDirect3DVertexBuffer7* buffer = nullptr;
    EXPECT_NE(d.direct3D->CreateVertexBuffer(&huge, &buffer, 0), DD_OK);
    EXPECT_EQ(buffer, nullptr);
}

TEST(DeviceInterface, ClearFillsTheRectanglesWithTheColoursTopBits)
{
    for (auto format : {platform::ScreenFormat::RGB565, platform::ScreenFormat::RGB555}) {
        Device d(format);
        const uint16_t white = d.is565() ? 0xFFFF : 0x7FFF;
        // The two colours differ just in alpha, which a 16-bit screen without alpha bits must
        // ignore: both give the same white.
        for (D3DCOLOR colour : {0xFFFFFFFFu, 0x00FFFFFFu}) {
            d.fillFrame(0);
            D3DRECT whole {0, 0, 320, 240};
            ASSERT_EQ(d.device->Clear(1, &whole, D3DCLEAR_TARGET, colour, 1.0f, 0), DD_OK);
            EXPECT_EQ(d.pixel(0, 0), white);
            EXPECT_EQ(d.pixel(319, 239), white);
        }
        // Right and bottom edges are exclusive, so the first rectangle covers x 10 to 29 and y 20
        // to 39. The second reaches past the screen and must be cut to x 300 to 319 and y 230 to
        // 239 rather than refused or written beyond the surface.
        D3DRECT part[] = {{10, 20, 30, 40}, {300, 230, 400, 300}};
        d.fillFrame(0);
        d.device->Clear(2, part, D3DCLEAR_TARGET, 0x00FF8040, 1.0f, 0);
        const uint16_t colour = d.packTop(0xFF, 0x80, 0x40);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const bool inside = (x >= 10 && x < 30 && y >= 20 && y < 40) || (x >= 300 && y >= 230);
                // Checks the whole frame, so pixels written outside the rectangles are found too.
                // ASSERT stops at the first wrong one instead of reporting up to 76800 failures.
                ASSERT_EQ(d.pixel(x, y), inside ? colour : 0) << x << "," << y;
            }
    }
}

}  // namespace
}  // namespace devicetest
