// Lights and cameras, named by the enclosing named-object chunk.
#include "scene3ds/chunks.h"

void readLight(LoadState& state, uint16_t, uint64_t chunkEnd)
{
    float position[3];
    // Returning before startElement keeps a light with a cut position out of both passes alike, so
    // the counts agree.
    if (!readFloats(state.bytes, position, 3))
        return;
    if (startElement(state, LightElement)) {
        Light* light = currentLight(state);
        nameCurrentElement(state, LightElement, light->name, sizeof light->name);
        light->position = convertPoint(position);
        // A light starts as a plain one; a spotlight chunk met in the walk below turns it into a
        // spot.
        light->isSpot = 0;
    }
    // The light's own colour reaches it only through a light context already in force.
    walkChunks(state, chunkEnd);
}

void readSpotlight(LoadState& state, uint16_t, uint64_t)
{
    float spot[5];
    if (!readFloats(state.bytes, spot, 5))
        return;
    // Null in the counting pass, and before any light has been started.
    if (Light* light = currentLight(state)) {
        light->isSpot = 1;
        light->target = convertPoint(spot);
        light->hotspot = spot[3];
        light->falloff = spot[4];
    }
}

void readCamera(LoadState& state, uint16_t, uint64_t)
{
    float values[8];
    // The floats are read first, so a camera cut short is neither counted nor filled.
    if (!readFloats(state.bytes, values, 8) || !startElement(state, CameraElement))
        return;
    Camera* camera = currentCamera(state);
    nameCurrentElement(state, CameraElement, camera->name, sizeof camera->name);
    camera->position = convertPoint(values);
    camera->target = convertPoint(values + 3);
    camera->bank = values[6];
    camera->lens = values[7];
}
