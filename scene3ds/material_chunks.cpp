// Materials, and the colour and percentage chunks that carry no destination of their own:
// the block around them sets a context saying which field they fill.
#include "scene3ds/chunks.h"

namespace {

// Contexts are compared with the block ids that readColourBlock and readMapBlock store unchanged,
// so these values must equal the ids in the file. The light context is instead set by
// setLightContext.
constexpr uint16_t AMBIENT_CONTEXT = 0xA010;
constexpr uint16_t DIFFUSE_CONTEXT = 0xA020;
constexpr uint16_t SPECULAR_CONTEXT = 0xA030;
constexpr uint16_t SHININESS_CONTEXT = 0xA040;
constexpr uint16_t SHININESS_STRENGTH_CONTEXT = 0xA041;
constexpr uint16_t TRANSPARENCY_CONTEXT = 0xA050;
constexpr uint16_t LIGHT_CONTEXT = 0x4600;
constexpr uint16_t TEXTURE_MAP_CONTEXT = 0xA200;
constexpr uint16_t OPACITY_MAP_CONTEXT = 0xA210;
constexpr uint16_t TWO_SIDED_BLOCK = 0xA081;

// Stores a colour where the context says and clears the context.
void storeColour(LoadState& state, D3DCOLORVALUE colour)
{
    Material* material = currentMaterial(state);
    switch (state.colourContext) {
    case AMBIENT_CONTEXT:
        if (material)
            material->d3dMaterial.dcvAmbient = colour;
        break;
    case DIFFUSE_CONTEXT:
        if (material)
            material->d3dMaterial.dcvDiffuse = colour;
        break;
    case SPECULAR_CONTEXT:
        if (material)
            material->d3dMaterial.dcvSpecular = colour;
        break;
    case LIGHT_CONTEXT:
        if (Light* light = currentLight(state))
            light->d3dLight.dcvDiffuse = colour;
        break;
    default:
        break;
    }
    // Cleared even when nothing was stored, so of two colour chunks in one block the first counts
    // and the second finds no destination.
    state.colourContext = 0;
}

}  // namespace

// The context outlives the call: it holds until a colour or percentage chunk uses it up or another
// block replaces it.
void setLightContext(LoadState& state)
{
    state.colourContext = LIGHT_CONTEXT;
}

void readMaterialName(LoadState& state, uint16_t, uint64_t)
{
    if (startElement(state, MaterialElement)) {
        Material* material = currentMaterial(state);
        readName(state.bytes, material->name, sizeof material->name);
    } else {
        // The counting pass moves past the name as well, so both passes leave the position after
        // it.
        skipString(state.bytes);
    }
}

void readColourBlock(LoadState& state, uint16_t id, uint64_t chunkEnd)
{
    // Must precede the walk, as the colour or percentage chunk inside looks here for its
    // destination.
    state.colourContext = id;
    walkChunks(state, chunkEnd);
}

void readMaterialFlagBlock(LoadState& state, uint16_t id, uint64_t chunkEnd)
{
    // Flags are added to those already set. Every id other than the two-sided one counts as
    // wireframe, so a new flag block needs its own case here.
    if (Material* material = currentMaterial(state))
        material->flags |= id == TWO_SIDED_BLOCK ? MaterialFlags::TwoSided
                                                 : MaterialFlags::Wireframe;
    walkChunks(state, chunkEnd);
}

void readMapBlock(LoadState& state, uint16_t id, uint64_t chunkEnd)
{
    // Nothing clears the map context but a new load: a file name in any later map block
    // goes to whichever of the two maps was named last.
    state.mapContext = id;
    walkChunks(state, chunkEnd);
}

void readFloatColour(LoadState& state, uint16_t, uint64_t)
{
    float rgb[3];
    if (!readFloats(state.bytes, rgb, 3) || state.counting)
        return;
    storeColour(state, {rgb[0], rgb[1], rgb[2], 1.0f});
}

void readByteColour(LoadState& state, uint16_t, uint64_t)
{
    const unsigned char* rgb = takeBytes(state.bytes, 3);
    if (!rgb)
        return;
    if (state.counting) {
        state.colourContext = 0;
        return;
    }
    // Maps bytes to 0..1: 255 gives 1 and 51 gives 0.2.
    constexpr float scale = 1.0f / 255.0f;
    storeColour(state, {rgb[0] * scale, rgb[1] * scale, rgb[2] * scale, 1.0f});
}

void readPercentage(LoadState& state, uint16_t, uint64_t)
{
    uint16_t value;
    if (!readU16(state.bytes, value))
        return;
    Material* material = currentMaterial(state);
    if (material) {
        const float v = value;
        switch (state.colourContext) {
        case SHININESS_CONTEXT:
            material->shininess = v;
            break;
        case SHININESS_STRENGTH_CONTEXT:
            material->shininessStrength = v;
            // The power falls as the percentage rises: 50 gives (1001 - 50) * 0.1 = 95.1 and 100
            // gives 90.1, while 6 or less gives 0.
            material->d3dMaterial.dvPower = value > 6 ? (1001.0f - v) * 0.1f : 0.0f;
            break;
        case TRANSPARENCY_CONTEXT:
            // Transparency becomes opacity on a 0..255 scale: 0 gives 255, 40 gives 153 and 100
            // gives 0. Only a nonzero percentage marks the material transparent.
            material->opacity = (100.0f - v) * 2.55f;
            if (value != 0)
                material->flags |= MaterialFlags::Transparent;
            break;
        default:
            break;
        }
    }
    // Any percentage uses up the context, in both passes and also when the context named a colour,
    // so a colour chunk after it in the same block is dropped.
    state.colourContext = 0;
}

void readMapFileName(LoadState& state, uint16_t, uint64_t)
{
    Material* material = currentMaterial(state);
    if (!material)
        return;
    // The flag is set whatever name follows, and linkScene turns the diffuse colour white on the
    // strength of TextureMap alone. Under any other context the name stays unread.
    if (state.mapContext == TEXTURE_MAP_CONTEXT) {
        material->flags |= MaterialFlags::TextureMap;
        readName(state.bytes, material->textureMapName, sizeof material->textureMapName);
    } else if (state.mapContext == OPACITY_MAP_CONTEXT) {
        material->flags |= MaterialFlags::OpacityMap;
        readName(state.bytes, material->opacityMapName, sizeof material->opacityMapName);
    }
}
